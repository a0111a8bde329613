/*
 * Builds the personal page as a fixed table under a picture header and routes each row tap to a
 * new screen. Loading the view creates the labels, the red dot and the notification observers;
 * each appearance then fills the labels from DataUtil's cache and starts requests whose replies
 * update cache and labels. The table keeps the layout chosen at load, while taps and badge lookups
 * read the configuration afresh, so the label lookups check a row's text before using it. Replies
 * can come after the page is gone, hence the QPointer guards in the callbacks.
 */
#include "personal/MyCtrl.h"

#include "dolls/MyDollCtrl.h"
#include "lobby/HomeCtrl.h"
#include "personal/CustomerServiceChatCtrl.h"
#include "personal/FeedBackCtrl.h"
#include "personal/MessageCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalKit.h"
#include "personal/RoundImageLabel.h"
#include "personal/SCLoginManager.h"
#include "personal/StaticTableView.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/SaleHistoryCtrl.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/TapArea.h"
#include "widgets/ZPTBadge.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

namespace {

const QString kNewMessage = QStringLiteral("EASEMOBNewMessage");
const QString kRemoveBadge = QStringLiteral("EASEMOBRemoveBadge");
constexpr int kHeaderHeight = 222;
// Positions inside the last section. They have to agree with the row list in viewDidLoad and with
// eventsLast and the switch in didSelectRow; moving a row means changing all of these.
constexpr int kMessageRow = 0;
constexpr int kServiceRow = 2;

// A label that paints a picture scaled to its size (the header's background).
class PictureView final : public QWidget
{
public:
    PictureView(const QString &name, QWidget *parent) : QWidget(parent), m_name(name) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The picture is requested at the widget's current size on each paint, so a resize needs
        // no extra handling.
        painter.drawPixmap(rect(), NamedImage::pixmap(m_name, size()));
    }

private:
    QString m_name;
};

} // namespace

MyCtrl::MyCtrl(QWidget *parent) : ViewController(parent) {}

MyCtrl::~MyCtrl() = default;

// Gives 0 when the configuration has not been loaded or its value does not read as an integer,
// which selects the layout without the invitation row.
int MyCtrl::shareEnable()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return other ? textForm(other->shareEnable()).toInt() : 0;
}

// Section 0 holds the balances. With sharing on, the invitation section takes index 1 and pushes
// the messages section to 2; otherwise the messages section is 1. The answer follows the current
// configuration, not the layout the table was built with.
int MyCtrl::messageSection()
{
    return shareEnable() != 0 ? 2 : 1;
}

QJsonObject MyCtrl::visitorInfo() const
{
    return {{QStringLiteral("name"), DataUtil::nickName()},
            {QStringLiteral("desc"), QStringLiteral("IOS用户:%1").arg(DataUtil::userID())}};
}

void MyCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyCtrl"));
    setTitle(QStringLiteral("我的"));
    setBackgroundColor(PersonalKit::background());
    // The header's back arrow is the page's back action, which the back key runs too.
    if (NavigationController *navigation = navigationController())
        navigation->setBackAction(this, [this] { backButtonAction(); });
    // The scene follows the configuration the page was opened under; the taps follow it at each tap.
    m_sharingLayout = shareEnable() == 1;
    m_tableView = new StaticTableView(this);
    m_tableView->setGeometry(0, 0, PersonalKit::screenWidth(), PersonalKit::screenHeight());
    // Row order matters here: the value labels of rows 0 and 2 become the coin and score labels
    // below, and didSelectRow picks its screen by the same indexes. viewWillAppear uses both
    // labels without a null check, so these rows must exist.
    QList<QList<StaticTableView::Row>> sections{{{QStringLiteral("我的娃娃币")},
                                                 {QStringLiteral("娃娃币账单")},
                                                 {QStringLiteral("我的积分")},
                                                 {QStringLiteral("我的娃娃")}}};
    if (m_sharingLayout)
        sections.append({{QStringLiteral("我的邀请码")}});
    sections.append({{QStringLiteral("消息")},
                     {QStringLiteral("设置")},
                     {QStringLiteral("客服")},
                     {QStringLiteral("反馈")}});
    m_tableView->setContent(buildHeader(), sections);
    m_tableView->setSelectHandler([this](int section, int row) { didSelectRow(section, row); });
    m_coinAmountLabel = m_tableView->valueLabel(0, 0);
    m_scoresAmountLabel = m_tableView->valueLabel(0, 2);
    // Taken from the stored layout, because the row view must come from the table just built.
    const int serviceSection = m_sharingLayout ? 2 : 1;
    if (QLabel *label = msgLabel())
        label->setProperty("tag", 2001);
    if (QLabel *label = serviceLabel()) {
        label->setProperty("tag", 1001);
        QWidget *row = m_tableView->rowView(serviceSection, kServiceRow);
        // The dot is a child of the row, so it scrolls along with it. It sits 4 pixels past the
        // title's right edge, and a radius of 3 on a 6 by 6 square makes it a circle. It stays
        // hidden until addNewMessage shows it.
        m_redDot = new QWidget(row);
        m_redDot->setObjectName(QStringLiteral("redDot"));
        m_redDot->setStyleSheet(QStringLiteral("background: #ff3b30; border-radius: 3px;"));
        m_redDot->setGeometry(label->geometry().right() + 4, 16, 6, 6);
        m_redDot->hide();
    }

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Both observers are registered under this page, which is the key backButtonAction later uses
    // to remove them together.
    center.addObserver(kNewMessage, this, [this](const Notification &) { addNewMessage(); });
    center.addObserver(kRemoveBadge, this, [this](const Notification &) { removeBadge(); });
}

// Builds the header without a parent and returns it for viewDidLoad to hand to the table. It sets
// the avatar, name and id members, so it has to run before the first viewWillAppear.
QWidget *MyCtrl::buildHeader()
{
    const int width = PersonalKit::screenWidth();
    auto *header = new PictureView(QStringLiteral("MyCtrl_BgImg.png"), nullptr);
    header->setObjectName(QStringLiteral("headerView"));
    header->resize(width, kHeaderHeight);
    m_avatarImgView = new RoundImageLabel(34, header);
    m_avatarImgView->setObjectName(QStringLiteral("avatarImgView"));
    // Positions chain downwards from here. QRect::bottom() is the last row inside the rectangle,
    // so the + 1 gives the first row below it: the avatar spans 79 to 147, the name starts at 148
    // + 11 = 159, and the id at 176 + 8 = 184. On a 375 wide screen the avatar's x is 153.
    m_avatarImgView->setGeometry((width - 69) / 2, 79, 69, 69);
    auto *avatarTap = new TapArea(m_avatarImgView, [this] { setNickNameAction(); });
    avatarTap->setGeometry(m_avatarImgView->rect());
    m_nameLabel =
        PersonalKit::label(header, QRect(0, m_avatarImgView->geometry().bottom() + 1 + 11, width, 17),
                           boldSystemFont(16), QStringLiteral("#4d4c4c"), Qt::AlignCenter);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setText(DataUtil::nickName());
    m_idLabel = PersonalKit::label(header, QRect(0, m_nameLabel->geometry().bottom() + 1 + 8, width, 14),
                                   boldSystemFont(13), QStringLiteral("#727272"), Qt::AlignCenter,
                                   QStringLiteral("ID:%1").arg(DataUtil::userID()));
    m_idLabel->setObjectName(QStringLiteral("idLabel"));
    auto *backArea = new TapArea(header, [this] {
        if (NavigationController *navigation = navigationController())
            navigation->popViewControllerAnimated(true);
    });
    // A 64 by 64 corner gives the finger a larger target than the 15 pixel arrow drawn inside it.
    backArea->setGeometry(0, 0, 64, 64);
    auto *backButton = new QPushButton(header);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setGeometry(16, 35, 15, 15);
    backButton->setFlat(true);
    backButton->setIcon(NamedImage::icon(QStringLiteral("edit_profile_back.png"), QSize(15, 15)));
    backButton->setIconSize(QSize(15, 15));
    backButton->setStyleSheet(QStringLiteral("border: none;"));
    connect(backButton, &QPushButton::clicked, this, [this] { backButtonAction(); });
    auto *title = PersonalKit::label(header, QRect(0, 35, width, 17), boldSystemFont(16),
                                     QStringLiteral("#ffffff"), Qt::AlignCenter, QStringLiteral("我的"));
    // The title spans the full width and lies over the back area and the arrow, so it must let
    // mouse events through. Raising the button afterwards puts it on top of both.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    backButton->raise();
    return header;
}

void MyCtrl::viewWillAppear(bool animated)
{
    Q_UNUSED(animated);
    const QPixmap placeholder = NamedImage::pixmap(QStringLiteral("AvatarImgDefault.png"), QSize(69, 69));
    ImageLoader::instance()->setImage(m_avatarImgView, QUrl(PersonalKit::avatarAddress(DataUtil::avatar())),
                                      placeholder);
    // Name and balances are set from the cache at once, so the page is not blank while the two
    // balance requests run. The name is read again because it may have changed on a screen opened
    // from here.
    m_nameLabel->setText(DataUtil::nickName());
    m_scoresAmountLabel->setText(DataUtil::scores());
    m_coinAmountLabel->setText(DataUtil::remainCoins());
    getCoinsReq();
    getScoreReq();
    // A customer-service message that arrived while the page was not there shows on every appearance,
    // until the chat screen clears the lobby's flag.
    if (HomeCtrl::instanceCount())
        addNewMessage();
    // The flag works once: it is cleared as it is used, and that appearance shows the badge
    // without asking the server. With the flag unset the server's unread count decides.
    if (m_hasUnreadMsg) {
        m_hasUnreadMsg = false;
        addBadgeOnMsgLabel(true);
    } else {
        checkUnreadMsgCount();
    }
}

// Fetches one balance by POST; coins chooses which cache entry and label the reply goes to. The
// guard is tested before anything else, so a reply for a destroyed page changes neither. A status
// other than OK or FAIL is ignored, and a transport error shows the network message while the
// cached figure stays.
void MyCtrl::balanceReq(const QString &path, bool coins)
{
    QPointer<MyCtrl> guard(this);
    PersonalKit::post(
        path, {}, std::nullopt,
        [guard, coins](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            if (status == QLatin1String("OK")) {
                const QJsonValue data = reply.value(QStringLiteral("data"));
                // Only a figure is a balance; anything else leaves the cached one.
                if (!data.isDouble() && !(data.isString() && !data.toString().isEmpty()))
                    return;
                // A reply of 120 or "120" gets here, while null, an empty string or an object does
                // not. The label is filled by reading the cache back, so it shows exactly what the
                // next appearance will show.
                if (coins) {
                    DataUtil::setRemainCoins(textForm(data));
                    guard->m_coinAmountLabel->setText(DataUtil::remainCoins());
                } else {
                    DataUtil::setScores(textForm(data));
                    guard->m_scoresAmountLabel->setText(DataUtil::scores());
                }
            } else if (status == QLatin1String("FAIL")) {
                // FAIL hands the first error message of the reply to the login redirect and leaves
                // both cache and label untouched.
                RavaveTools::goToSelectLoginCtrl(guard, MyDataService::firstErrorMessage(reply), false);
            }
        },
        [](const HttpError &) { PersonalKit::showNetworkFail(); });
}

void MyCtrl::getCoinsReq()
{
    balanceReq(QStringLiteral("wallet/coin/get"), true);
}

void MyCtrl::getScoreReq()
{
    balanceReq(QStringLiteral("wallet/score/get"), false);
}

// Runs in the background: a failed request or a status other than OK is silently dropped. It can
// only turn the badge on; a count of 0 leaves a badge that is already showing as it is.
void MyCtrl::checkUnreadMsgCount()
{
    QPointer<MyCtrl> guard(this);
    PersonalKit::post(
        QStringLiteral("userMessage/getUnReadCount"), {}, std::nullopt,
        [guard](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            if (!guard || PersonalKit::status(reply) != QLatin1String("OK"))
                return;
            const QJsonValue count =
                reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("unReadCount"));
            if (textForm(count).toInt() > 0)
                guard->addBadgeOnMsgLabel(true);
        },
        [](const HttpError &) {});
}

// Finds the label by position, then confirms it by its text. If the page was opened with sharing
// on and the configuration has since turned it off, messageSection gives 1, where row 0 is the
// invitation row; the text differs, so the result is null and no badge lands on the wrong row. It
// is also null before the table exists.
QLabel *MyCtrl::msgLabel() const
{
    QLabel *label = m_tableView ? m_tableView->titleLabel(messageSection(), kMessageRow) : nullptr;
    return label && label->text() == QStringLiteral("消息") ? label : nullptr;
}

// Uses the same text check as msgLabel, so callers must accept null here too.
QLabel *MyCtrl::serviceLabel() const
{
    QLabel *label = m_tableView ? m_tableView->titleLabel(messageSection(), kServiceRow) : nullptr;
    return label && label->text() == QStringLiteral("客服") ? label : nullptr;
}

void MyCtrl::addBadgeOnMsgLabel(bool show)
{
    QLabel *label = msgLabel();
    if (!label)
        return;
    if (show)
        ZPTBadge::showBadge(label);
    else
        ZPTBadge::hidenBadge(label);
}

// Brings the customer-service row into view and then shows its red dot. It needs the table, so it
// must not run before viewDidLoad.
void MyCtrl::addNewMessage()
{
    const int section = messageSection();
    if (m_tableView->isRowVisible(section, kServiceRow)) {
        if (serviceLabel()) {
            const QRect row = m_tableView->rowRect(section, kServiceRow);
            // Row positions are in content coordinates, so the scroll offset is subtracted to get
            // the place on screen. With a row at 600, height 50, offset 0 and a screen height of
            // 640, the bottom is 650, and the new offset becomes 650 - 640 = 10, which just
            // uncovers the row.
            const int bottom = row.top() - m_tableView->contentOffset() + row.height();
            if (bottom > PersonalKit::screenHeight())
                m_tableView->setContentOffset(row.top() + row.height() - PersonalKit::screenHeight(), true);
        }
    } else {
        // With the row out of sight the table scrolls to its end, which is where the last section
        // lies.
        m_tableView->setContentOffset(m_tableView->contentHeight() - m_tableView->height(), true);
    }
    QPointer<MyCtrl> guard(this);
    // The dot appears on a delayed call, after the scroll above has been started. By then the page
    // may be gone, and the dot exists only if the service row was found at load, so both are
    // checked.
    after(100, this, [guard] {
        if (guard && guard->m_redDot)
            guard->m_redDot->show();
    });
}

void MyCtrl::removeBadge()
{
    if (m_redDot)
        m_redDot->hide();
}

// Takes over the screen it is given: it goes to the navigation controller, or is deleted when
// there is none, so callers must not use the pointer afterwards. Null is accepted, which lets the
// result of a registry lookup be passed straight in.
void MyCtrl::push(ViewController *screen)
{
    if (!screen)
        return;
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
}

void MyCtrl::setNickNameAction()
{
    push(ScreenRegistry::instance().create(QStringLiteral("SetContainerCtrl")));
}

// Removes the observers before the pop, so a notification that comes in while the page slides away
// no longer scrolls the table or shows the dot.
void MyCtrl::backButtonAction()
{
    NotificationCenter::defaultCenter().removeObservers(this);
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void MyCtrl::didSelectRow(int section, int row)
{
    // Read once, so the whole tap is judged by a single value even though the table may have been
    // built under another.
    const int layout = shareEnable();
    static const QStringList events0{QStringLiteral("我的娃娃币"), QStringLiteral("娃娃币账单"),
                                     QStringLiteral("我的积分"), QStringLiteral("我的娃娃")};
    // Names for the usage statistics, matched to the rows by index. They differ from the row
    // titles in places, so they cannot be taken from the table.
    static const QStringList eventsLast{QStringLiteral("消息/预约"), QStringLiteral("设置"),
                                        QStringLiteral("客服中心"), QStringLiteral("反馈中心")};
    auto send = [](const QString &event) { TalkingDataManager::shareInstance().sendBaseMessage(event); };
    auto &registry = ScreenRegistry::instance();
    if (section == 0 && row >= 0 && row < events0.size()) {
        send(events0.at(row));
        if (row == 0) {
            auto *coins = new MyCoinCtrl;
            coins->setIsVRJump(false);
            coins->setHidesBottomBarWhenPushed(true);
            push(coins);
        } else if (row == 1) {
            auto *bills = new SaleHistoryCtrl;
            bills->setTypeStr(SaleHistoryCtrl::SaleHistory);
            push(bills);
        } else if (row == 2) {
            push(new MyScoreCtrl);
        } else {
            auto *dolls = new MyDollCtrl;
            dolls->setIsOther(false);
            push(dolls);
        }
        return;
    }
    // From here on only the values 0 and 1 have a defined layout; under another value the rows
    // below the first section do nothing.
    if (layout != 0 && layout != 1)
        return;
    const bool sharing = layout == 1;
    if (sharing && section == 1 && row == 0) {
        send(QStringLiteral("我的邀请码"));
        push(new MyInvigationCodeCtrl);
        return;
    }
    if (section != (sharing ? 2 : 1) || row < 0 || row >= eventsLast.size())
        return;
    send(eventsLast.at(row));
    switch (row) {
    case 0:
        if (sharing)
            addBadgeOnMsgLabel(false);
        push(new MessageCtrl);
        break;
    case 1:
        // The variant without the update entry is picked only when sharing is on and the update
        // flag is not "1". Without sharing the flag has no effect.
        push(registry.create(sharing && DataUtil::isShowVersionUpdate() != QLatin1String("1")
                                 ? QStringLiteral("PersonalContainerCtrl_NoUpdate")
                                 : QStringLiteral("PersonalContainerCtrl")));
        break;
    case 2:
        openServiceCenter();
        if (sharing)
            removeBadge();
        break;
    default:
        push(new FeedBackCtrl);
        break;
    }
}

// Signs in to the customer-service account first and opens the chat only from the success
// callback. The loading view covers the wait, and on failure it is reused to show the error text
// before being taken down.
void MyCtrl::openServiceCenter()
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("Contacting...")));
    QPointer<MyCtrl> guard(this);
    SCLoginManager::shareLoginManager()->loginKefuSDK(this, [guard](bool ok) {
        if (!guard)
            return;
        if (!ok) {
            LoadViewAccess::shareInstance()->showLoadingUI(nullptr,
                                                           localizedString(QStringLiteral("loginFail")));
            after(1000, guard, [] { LoadViewAccess::shareInstance()->removeLoadingUI(); });
            return;
        }
        LoadViewAccess::shareInstance()->removeLoadingUI();
        // The account name is read inside the callback, after the sign-in has succeeded. The
        // visitor record is set before the push, so the chat screen has it when it loads.
        auto *chat = new CustomerServiceChatCtrl(SCLoginManager::shareLoginManager()->cname());
        chat->setVisitorInfo(guard->visitorInfo());
        guard->push(chat);
    });
}
