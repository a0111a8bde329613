/*
 * Lays out an invitation poster in a scroll view and slides a share panel over its lower edge,
 * then shares a picture of the page itself. The init methods run in a fixed order, since each
 * builds on widgets the earlier ones made. On appearance the page queues a grab of itself into
 * m_snapImg and starts the panel's slide; a tap on a share button sends that stored image to the
 * chosen target. Which buttons exist depends on the configuration and on the apps installed.
 */
#include "personal/MyInvigationCodeCtrl.h"

#include "personal/PersonalKit.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "services/ShareInstance.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

using namespace clawplay;

namespace {

// The strings are literals, so copying a Target into a list copies only pointers that stay valid.
// The icon name also serves as the key from which initShareCtrlView derives a button's tag, so
// renaming an icon means changing that code too.
struct Target
{
    const char *icon;
    const char *caption;
    const char *event;
};
const Target kWeChat{"WeChat.png", "微信", "微信分享"};
const Target kMoments{"WeComent.png", "朋友圈", "朋友圈分享"};
const Target kWeibo{"SinaWeibo.png", "微博", "微博分享"};
const Target kQQ{"QQChat.png", "QQ", "QQ分享"};
const Target kQZone{"QQZone.png", "QQ空间", "QQ空间分享"};

// Only numbers and strings are converted; null, undefined, booleans, arrays and objects count as
// 0, as does text that is not an integer. Callers read 0 as "not offered".
int integerOf(const QJsonValue &value)
{
    return value.isDouble() || value.isString() ? textForm(value).toInt() : 0;
}

// Asks for the picture at the frame's size. The parent may be null, in which case the caller has
// to give the label an owner.
QLabel *pictureLabel(QWidget *parent, const QString &name, const QRect &frame)
{
    auto *label = new QLabel(parent);
    label->setGeometry(frame);
    label->setPixmap(NamedImage::pixmap(name, frame.size()));
    return label;
}

} // namespace

MyInvigationCodeCtrl::MyInvigationCodeCtrl(QWidget *parent) : ViewController(parent) {}

MyInvigationCodeCtrl::~MyInvigationCodeCtrl() = default;

void MyInvigationCodeCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyInvigationCodeCtrl"));
    setBackgroundColor(PersonalKit::background());
    // The share panel's "取消" leaves the page; the back key does the same.
    if (NavigationController *navigation = navigationController())
        navigation->setBackAction(this, [this] { cancelShareAction(); });
    // The order is binding: the background is made first, the scroll view then adopts it, the
    // white card is placed on it, the logo is positioned from the card's top, and the share panel
    // finally enlarges the scroll content.
    initNavigationBar();
    initScrollview();
    creatContentView();
    initViews();
    initShareCtrlView();
}

void MyInvigationCodeCtrl::initNavigationBar()
{
    // Created without a parent, because the scroll content that will own it does not exist yet;
    // initScrollview adopts it.
    m_bgImgView = pictureLabel(nullptr, QStringLiteral("MyInvigationBgImg.png"),
                               QRect(0, 0, PersonalKit::screenWidth(), PersonalKit::screenHeight()));
    m_navigationBarView = new QWidget(m_bgImgView);
    m_navigationBarView->setGeometry(0, 0, PersonalKit::screenWidth(), 64);
}

void MyInvigationCodeCtrl::initScrollview()
{
    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setGeometry(0, 0, PersonalKit::screenWidth(), PersonalKit::screenHeight());
    auto *content = new QWidget;
    content->resize(PersonalKit::screenWidth(), PersonalKit::screenHeight());
    m_bgImgView->setParent(content);
    // The scroll area takes ownership of the content widget, and with it the background and
    // everything placed on that.
    m_scrollView->setWidget(content);
}

void MyInvigationCodeCtrl::creatContentView()
{
    const int screenW = PersonalKit::screenWidth();
    const int w = screenW - 24;
    // The card keeps a 330 to 360 ratio in integer arithmetic. On a 375 by 667 screen w is 351, h
    // is 351 * 360 / 330 = 382, and the card's top is 667 - 382 - 12 = 273.
    const int h = w * 360 / 330;
    m_contentView = new QWidget(m_bgImgView);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->setGeometry(12, PersonalKit::screenHeight() - h - 12, w, h);
    m_contentView->setStyleSheet(QStringLiteral("#contentView { background: #f9f2f3; border-radius: 5px; }"));
    // The code picture is a square with 130 pixels on either side, 91 wide for a card of 351. Each
    // item below starts from the bottom of the one above: the code text at 123, the line at 155
    // and the slogan at 184.
    const int qrSide = w - 260;
    auto *qr = pictureLabel(m_contentView, QStringLiteral("QRCode.png"), QRect(130, 20, qrSide, qrSide));
    m_codeLabel = PersonalKit::label(m_contentView, QRect(0, qr->geometry().bottom() + 1 + 12, w, 13),
                                     boldSystemFont(12), QStringLiteral("#000000"), Qt::AlignCenter,
                                     QStringLiteral("我的邀请码:%1").arg(DataUtil::invitationCode()));
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    auto *line = new QWidget(m_contentView);
    line->setStyleSheet(QStringLiteral("background: rgba(24, 11, 10, 77);"));
    line->setGeometry(0, m_codeLabel->geometry().bottom() + 1 + 19, w, 1);
    const int sloganY = line->geometry().bottom() + 1 + 28;
    auto *slogan =
        PersonalKit::label(m_contentView, QRect((w - 160) / 2, sloganY, 160, 16), boldSystemFont(15),
                           QStringLiteral("#f85f6c"), Qt::AlignCenter, QStringLiteral("免费送币  全国包邮"));
    pictureLabel(m_contentView, QStringLiteral("MyInvigationTag.png"),
                 QRect(slogan->x() - 32, sloganY, 32, 16));
    pictureLabel(m_contentView, QStringLiteral("MyInvigationTag.png"),
                 QRect(slogan->geometry().right() + 1, sloganY, 32, 16));

    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    const QJsonValue invitationReward = other ? other->invitationReward() : QJsonValue();
    const int loginReward = other ? integerOf(other->loginReward()) : 0;
    QList<QPair<QString, QString>> rows;
    // A reward of 0, or one that is missing, drops its row, so the list holds two to four rows and
    // the later ones move up to close the gap.
    if (integerOf(invitationReward) != 0)
        rows.append({QStringLiteral("MyInvigationTap3.png"),
                     QStringLiteral("邀请好友，您和好友各得%1娃娃币").arg(textForm(invitationReward))});
    if (loginReward != 0)
        rows.append({QStringLiteral("MyInvigationTap2.png"),
                     QStringLiteral("每天登录就送%1娃娃币").arg(loginReward)});
    rows.append({QStringLiteral("MyInvigationTap1.png"), QStringLiteral("超值爆款网红娃娃，萌又多，上新快")});
    rows.append({QStringLiteral("MyInvigationTap4.png"), QStringLiteral("呼朋唤友，围观吐槽，乐趣多")});
    const int sloganBottom = sloganY + 16;
    // The icon side is worked out for four rows whatever the actual number: 36 is the three gaps
    // of 12 between them, and 40 is kept as margin above and below. With h 382 and the slogan
    // ending at 200, n is (382 - 200 - 76) / 4 = 26, so rows start at 215, 253, 291 and 329. The
    // minimum of 1 stops a very small card from giving a zero or negative size.
    const int n = qMax(1, (h - sloganBottom - 40 - 36) / 4);
    for (int i = 0; i < rows.size(); ++i) {
        const int y = sloganBottom + 15 + (n + 12) * i;
        pictureLabel(m_contentView, rows.at(i).first, QRect(30, y, n, n));
        auto *text = PersonalKit::label(m_contentView, QRect(30 + n + 5, y, screenW - 80, n),
                                        boldSystemFont(11), QStringLiteral("#292929"),
                                        Qt::AlignLeft | Qt::AlignVCenter, rows.at(i).second);
        text->setWordWrap(true);
        m_rewardLabels.append(text);
    }
}

// Returns the texts in display order, top row first; the list is empty until the card has been
// built.
QStringList MyInvigationCodeCtrl::rewardTexts() const
{
    QStringList texts;
    for (QLabel *label : m_rewardLabels)
        texts.append(label->text());
    return texts;
}

void MyInvigationCodeCtrl::initViews()
{
    const int w = PersonalKit::screenWidth() - 40;
    const int h = w * 320 / 968;
    // The logo stands directly on the card's upper edge. On a 375 wide screen it is 335 by 110, so
    // its top is 110 above the card.
    pictureLabel(m_bgImgView, QStringLiteral("MyInvigationLogo.png"),
                 QRect(20, m_contentView->y() - h, w, h));
}

void MyInvigationCodeCtrl::initShareCtrlView()
{
    const int width = PersonalKit::screenWidth();
    QList<Target> targets{kWeChat, kMoments};
    auto sdk = ShareInstance::shareInstance().sdk();
    // An app's button needs both a configured id and the app itself on the device. The SDK pointer
    // is tested before it is asked, so without an SDK only the two WeChat targets remain.
    if (!RavaveTools::isBlankString(DataUtil::sinaAppId()) && sdk && sdk->isInstalled(ShareSdk::SinaWeibo))
        targets.append(kWeibo);
    if (!RavaveTools::isBlankString(DataUtil::qqAppID()) && sdk && sdk->isInstalled(ShareSdk::QQ)) {
        targets.append(kQQ);
        targets.append(kQZone);
    }
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    // WeChat must be installed for any button to appear, because its two targets are in the list
    // unconditionally. Otherwise the panel shrinks to 80 and shows a notice in place of the
    // buttons.
    const bool withButtons = other && integerOf(other->myShare()) != 0 && WeChatApi::instance().isInstalled();
    const int height = withButtons ? 152 : 80;
    m_shareCtrlView = new QWidget(this);
    m_shareCtrlView->setObjectName(QStringLiteral("shareCtrlView"));
    m_shareCtrlView->setStyleSheet(QStringLiteral("#shareCtrlView { background: #ffffff; }"));
    m_shareCtrlView->setAttribute(Qt::WA_StyledBackground);
    // The panel starts just below the visible page, and showShareCtrlView moves it up. It is a
    // child of the page, not of the scroll content, so it stays put while the poster scrolls;
    // being created later, it lies above the scroll view.
    m_shareCtrlView->setGeometry(0, PersonalKit::screenHeight(), width, height);
    if (withButtons) {
        const int n = int(targets.size());
        // Spreads n items evenly with equal gaps at the edges and in between. Icons are 40 wide
        // and captions 50, so each needs its own gap: for five targets on 375 they are 29 and 20,
        // which puts the second icon at 98 and its caption at 90, nearly centred on each other.
        const int g = (width - n * 40) / (n + 1);
        const int hGap = (width - n * 50) / (n + 1);
        for (int i = 0; i < n; ++i) {
            const Target &target = targets.at(i);
            const QString icon = QString::fromLatin1(target.icon);
            auto *button = new QPushButton(m_shareCtrlView);
            button->setGeometry(g + (g + 40) * i, 30, 40, 40);
            button->setIcon(NamedImage::icon(icon, QSize(40, 40)));
            button->setIconSize(QSize(40, 40));
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("border: none;"));
            // The tag names the target, not the position. WeChat and Moments are the first two
            // entries, so 30000 + i gives them 30000 and 30001. The others are matched by icon,
            // since their index varies: without Weibo, QQ sits at index 2 but must still get 30003
            // for shareBtnAction.
            const int tag = icon == QLatin1String("SinaWeibo.png") ? 30002
                            : icon == QLatin1String("QQChat.png")  ? 30003
                            : icon == QLatin1String("QQZone.png")  ? 30004
                                                                   : 30000 + i;
            button->setProperty("tag", tag);
            connect(button, &QPushButton::clicked, this, [this, tag] { shareBtnAction(tag); });
            m_shareButtons.append(button);
            PersonalKit::label(m_shareCtrlView, QRect(hGap + (hGap + 50) * i, 75, 50, 18), systemFont(14),
                               QStringLiteral("#000000"), Qt::AlignCenter, QString::fromUtf8(target.caption));
        }
    } else {
        PersonalKit::label(m_shareCtrlView, QRect(0, 0, width, 40), systemFont(14), QStringLiteral("#aaaaaa"),
                           Qt::AlignCenter, QStringLiteral("暂未开放，敬请期待"));
    }
    m_cancelButton = new QPushButton(QStringLiteral("取消"), m_shareCtrlView);
    m_cancelButton->setObjectName(QStringLiteral("cancelShareButton"));
    // The button reaches one pixel past the panel on the left, right and bottom. The panel clips
    // those borders, so only the top one shows, as a dividing line.
    m_cancelButton->setGeometry(-1, height - 38, width + 2, 39);
    m_cancelButton->setFont(systemFont(16));
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #2f2f2f; border: 1px solid #d3d3d3; background: #ffffff; }"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelShareAction(); });
    // Adds the panel's height to the content, so the lower part of the poster can be scrolled
    // clear of the panel that covers it.
    m_scrollView->widget()->resize(width, PersonalKit::screenHeight() + height);
}

void MyInvigationCodeCtrl::viewDidAppear(bool animated)
{
    Q_UNUSED(animated);
    // The snapshot is queued first, the slide started next: the picture is drawn after the page is on show.
    snapshotScreenInView(this);
    showShareCtrlView();
}

void MyInvigationCodeCtrl::snapshotScreenInView(QWidget *view)
{
    // The page and the view are guarded separately, as the view passed in could be destroyed
    // before the queued grab runs.
    QPointer<MyInvigationCodeCtrl> guard(this);
    QPointer<QWidget> target(view);
    // A later turn of the event loop: the page is drawn on screen first.
    QTimer::singleShot(0, this, [guard, target] {
        if (!guard || !target)
            return;
        // The image is stored before the signal goes out, so a receiver finds the new picture in
        // place. Each appearance of the page replaces the previous one.
        guard->m_snapImg = target->grab().toImage();
        Q_EMIT guard->snapshotTaken();
    });
}

void MyInvigationCodeCtrl::showShareCtrlView()
{
    // viewDidAppear also runs when the user comes back to the page; the flag limits the slide to
    // the first time, so the panel does not move again.
    if (m_panelShown)
        return;
    m_panelShown = true;
    // The end position puts the panel's lower edge on the bottom of the screen: a panel of 152 on
    // a screen of 667 stops at 515.
    const QPoint to(0, PersonalKit::screenHeight() - m_shareCtrlView->height());
    Animations::slide(m_shareCtrlView, m_shareCtrlView->pos(), to, 500);
}

void MyInvigationCodeCtrl::hideShareCtrlView()
{
    m_shareCtrlView->hide();
}

void MyInvigationCodeCtrl::cancelShareAction()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// Maps a button's tag to its target, records the event and hands over the stored snapshot. The
// result callback does nothing, so the page does not react to how the share ended. An unknown tag
// is ignored.
void MyInvigationCodeCtrl::shareBtnAction(int tag)
{
    ShareInstance &share = ShareInstance::shareInstance();
    auto event = [](const Target &target) {
        TalkingDataManager::shareInstance().sendBaseMessage(QString::fromUtf8(target.event));
    };
    // Takes the image as it stands at the tap; until the first queued grab has run it is a null
    // image.
    const QVariant picture = QVariant::fromValue(m_snapImg);
    const auto ignore = [](ShareInstance::State) {};
    switch (tag) {
    case 30000:
        event(kWeChat);
        share.shareWxFriend(std::nullopt, picture, std::nullopt, std::nullopt, ignore);
        break;
    case 30001:
        event(kMoments);
        share.shareWxMoment(std::nullopt, picture, std::nullopt, std::nullopt, ignore);
        break;
    case 30002:
        event(kWeibo);
        share.shareSinaWeibo(std::nullopt, picture, std::nullopt, std::nullopt, ignore);
        break;
    case 30003:
        event(kQQ);
        share.shareQQFirend(std::nullopt, picture, std::nullopt, std::nullopt, ignore);
        break;
    case 30004:
        event(kQZone);
        // Unlike the other targets, this one is also given the app's display name as its first
        // argument.
        share.shareQQZone(RavaveTools::getBundleDisplayName(), picture, std::nullopt, std::nullopt, false,
                          ignore);
        break;
    default:
        break;
    }
}
