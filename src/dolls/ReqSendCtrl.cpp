/*
 * Lets the user pick stored dolls, choose how the postage is paid and request the shipment. The
 * address and the doll list are requested side by side; the table, postage row and bottom bar are
 * built once an address arrives, and dolls that came earlier wait in m_dataArr until then. A
 * change of selection asks the back-end for a new postage, and that reply, kept in DataUtil,
 * updates the shortage flags, the count and the price. The payment sheet changes just the choice
 * between coins and points, which the final request sends along with the selected ids.
 */
#include "dolls/ReqSendCtrl.h"

#include "dolls/DollListArea.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/ReqSendCell.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/ListEndLabel.h"
#include "platform/ui/list/ListPaging.h"
#include "platform/ui/list/PullToRefreshControl.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "wallet/MyCoinCtrl.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/PlainLabel.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/TapArea.h"
#include "widgets/Toast.h"

#include <QJsonArray>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include <limits>

using namespace clawplay;

namespace {

constexpr int kTopGap = 5;
// The table's section header above the first row.
constexpr int kListTop = 1;
// The page size the shipping request asks for: every stored doll at once (a reply still adds no more than
// the paging rule's cap).
constexpr int kEveryDoll = std::numeric_limits<int>::max();
const QString kOrange = QStringLiteral("#ff8064");
const QString kGrey = QStringLiteral("#595959");
const QString kLine = QStringLiteral("#e4e4e3");

QWidget *plainView(QWidget *parent, const QString &colour, const QString &name)
{
    auto *view = new QWidget(parent);
    view->setObjectName(name);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, colour));
    return view;
}

// The checked state picks the picture, so callers only set setChecked. Being checkable, the button
// flips itself before its clicked handlers run; handlers that decide the state on their own have
// to flip it back first.
QPushButton *selectButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    QIcon icon;
    icon.addPixmap(NamedImage::pixmap(QStringLiteral("ReqSendUnSelected.png"), QSize(18, 18)), QIcon::Normal,
                   QIcon::Off);
    icon.addPixmap(NamedImage::pixmap(QStringLiteral("ReqSendSelected.png"), QSize(18, 18)), QIcon::Normal,
                   QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    return button;
}

// A whole number of a stored text; an empty or unreadable text counts as 0.
qint64 storedNumber(const QString &text)
{
    return DollsReply::wholeNumber(QJsonValue(text));
}

// The parts are joined without separators, from the largest area down to the detailed address. A
// missing part adds nothing.
QString addressText(const QJsonObject &address)
{
    QString text;
    for (const char *key : {"province", "city", "county", "detailedAddress"})
        text += MyDollModel::shown(address.value(QLatin1String(key)));
    return text;
}

QString receiverText(const QJsonObject &address)
{
    return QStringLiteral("%1  %2").arg(MyDollModel::shown(address.value(QStringLiteral("realName"))),
                                        MyDollModel::shown(address.value(QStringLiteral("phoneNumber"))));
}

// The loading overlay goes over the whole key window when there is one, otherwise over the given
// widget.
QWidget *overlayParent(QWidget *fallback)
{
    QWidget *key = Window::keyWindow();
    return key ? key : fallback;
}

} // namespace

ReqSendCtrl::ReqSendCtrl(QWidget *parent) : ViewController(parent) {}

ReqSendCtrl::~ReqSendCtrl() = default;

// The table exists only once an address has arrived; until then the list of cells is empty.
QList<ReqSendCell *> ReqSendCtrl::cells() const
{
    return m_tabView ? m_tabView->rowViewsAs<ReqSendCell>() : QList<ReqSendCell *>();
}

// Writes to DataUtil alone. The shortage flags and the labels are derived from these values and
// stay as they were until updateShortage and reloadCurSelectedCount run, in the order
// getPostFeeReq uses.
void ReqSendCtrl::storePostage(const QJsonObject &data)
{
    // Stored as shown: a missing or null value becomes the empty text (0), never "<null>".
    DataUtil::setCurUserNeedPostFeeCoins(MyDollModel::shown(data.value(QStringLiteral("needCoin"))));
    DataUtil::setCurUserNeedPostFeeScores(MyDollModel::shown(data.value(QStringLiteral("needScore"))));
    DataUtil::setScores(MyDollModel::shown(data.value(QStringLiteral("userScore"))));
    DataUtil::setRemainCoins(MyDollModel::shown(data.value(QStringLiteral("userCoin"))));
}

void ReqSendCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("ReqSendCtrl"));
    m_currentPage = 1;
    m_curSelectCount = 0;
    // Works from the values DataUtil already holds, so the flags are set before an address reply
    // makes initHasAddViews choose the first payment from them.
    updateShortage();
    setBackgroundColor(QColor(0xf0, 0xf1, 0xf2));
    initNavigationBar();
    // The two replies can come in either order. Dolls that arrive first are kept without a table,
    // and initTabView shows them once it has built one.
    getCurUserAddress();
    getMydollReq(false);
}

void ReqSendCtrl::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Back from the recharge screen the balances may have changed.
    updateShortage();
    // The address form opened from here may have changed the address. Asking again is harmless to
    // the layout, as handleAddressReply refills an existing card instead of building a second one.
    getCurUserAddress();
}

// A balance equal to the price is enough: 10 coins against a price of 10 give false, 9 give true.
// Unreadable values count as 0, so an empty price is not reported as a shortage. Run this after
// each change of the stored values, because the payment sheet and its choices read the flags, not
// the balances.
void ReqSendCtrl::updateShortage()
{
    m_scoreNotEnough = storedNumber(DataUtil::scores()) < storedNumber(DataUtil::curUserNeedPostFeeScores());
    m_coinsNotEnough =
        storedNumber(DataUtil::remainCoins()) < storedNumber(DataUtil::curUserNeedPostFeeCoins());
}

void ReqSendCtrl::initNavigationBar()
{
    // The bar belongs to this particular navigation controller; under another one, or none, the
    // screen goes without a title and back button.
    auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController());
    if (!navigation)
        return;
    navigation->initVCNavigationBar(QStringLiteral("请求发货"));
    navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
}

void ReqSendCtrl::getCurUserAddress()
{
    // The reply may arrive after the screen is gone, so the callbacks hold a QPointer instead of
    // this and test it before use.
    QPointer<ReqSendCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("address/get"), QStringLiteral("POST"), QJsonObject(),
        std::nullopt,
        [guard](const QJsonValue &value) {
            if (guard)
                guard->handleAddressReply(value.toObject());
        },
        [guard](const HttpError &) {
            DollsReply::showNetworkFail();
            if (guard)
                emit guard->addressReplied();
        });
}

// Moves the screen between its states. The first address replaces the tip and the add bar with the
// full form, later ones refill the card, and a reply without an address object builds the tip and
// bar if neither they nor the card exist. With a card already shown, such a reply leaves it as it
// is. The signal at the end goes out whatever the result was.
void ReqSendCtrl::handleAddressReply(const QJsonObject &reply)
{
    if (DollsReply::isOk(reply)) {
        const QJsonValue data = reply.value(QStringLiteral("data"));
        if (data.isObject()) {
            m_curUserAddressInfo = data.toObject();
            if (m_addressCard) {
                fillAddress(m_curUserAddressInfo);
                // The new text may wrap to another number of lines, which moves the card's lower
                // edge and with it the top of the table.
                updateFrames();
            } else {
                delete m_tipLabel;
                // Cleared because the test further down reads this pointer to see whether the tip
                // is showing.
                m_tipLabel = nullptr;
                delete m_addBar;
                m_addBar = nullptr;
                // The card comes first: the table is placed under it, and updateFrames does
                // nothing while there is no card.
                initHasAddViews(m_curUserAddressInfo);
                initTabView();
            }
        } else if (!m_tipLabel && !m_addressCard) {
            initNoAddViews();
        }
    } else if (DollsReply::isFail(reply)) {
        DollsReply::handleFail(this, reply, DollsReply::tipTitle());
    }
    emit addressReplied();
}

void ReqSendCtrl::initNoAddViews()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int barBottom = ScreenRotationViewController::kBarHeight;
    m_tipLabel =
        PlainLabel::create(this, boldSystemFont(14), QStringLiteral("#646363"), QStringLiteral("tipLabel"));
    m_tipLabel->setText(QStringLiteral("您尚未添加收货地址。"));
    m_tipLabel->setAlignment(Qt::AlignCenter);
    m_tipLabel->setGeometry(0, barBottom + 40, screen.width, 15);
    m_tipLabel->show();

    m_addBar = plainView(this, QStringLiteral("white"), QStringLiteral("addBar"));
    m_addBar->setGeometry(0, screen.height - kBottomBar, screen.width, kBottomBar);
    // The title is centred and the icon hangs 7 to its left. With a width of 375 the title starts
    // at (375 - 70) / 2 = 152 and the icon at 152 - 7 - 17 = 128.
    const int titleX = (screen.width - 70) / 2;
    auto *icon = new QLabel(m_addBar);
    icon->setPixmap(NamedImage::pixmap(QStringLiteral("Add_Add.png"), QSize(17, 17)));
    icon->setGeometry(titleX - 7 - 17, (kBottomBar - 17) / 2, 17, 17);
    auto *title = PlainLabel::create(m_addBar, boldSystemFont(16), kOrange);
    title->setText(QStringLiteral("新增地址"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(titleX, (kBottomBar - 17) / 2, 70, 17);
    QPointer<ReqSendCtrl> guard(this);
    auto *tap = new TapArea(m_addBar, [guard] {
        if (guard)
            guard->openAddressForm(false);
    });
    tap->setGeometry(m_addBar->rect());
    m_addBar->show();
}

// Builds the card, the postage row and the bottom bar, once per screen. The postage row and bar
// have fixed places, but the card gets its geometry from updateFrames because its height depends
// on the address text.
void ReqSendCtrl::initHasAddViews(const QJsonObject &address)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int w = screen.width;
    QPointer<ReqSendCtrl> guard(this);

    m_addressCard = plainView(this, QStringLiteral("white"), QStringLiteral("addressCard"));
    // Created before the other parts, so it lies beneath them. The labels and stripes let the
    // mouse through to it, while the edit button keeps its own clicks.
    auto *cardTap = new TapArea(m_addressCard, [guard] {
        if (guard)
            guard->openAddressForm(true);
    });
    cardTap->setObjectName(QStringLiteral("cardTap"));
    m_topStripe = new QLabel(m_addressCard);
    m_addressLabel = PlainLabel::create(m_addressCard, boldSystemFont(14), QStringLiteral("#545353"),
                                        QStringLiteral("addressLabel"));
    m_addressLabel->setWordWrap(true);
    m_addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_nameLabel = PlainLabel::create(m_addressCard, systemFont(12), QStringLiteral("#545353"),
                                     QStringLiteral("nameLabel"));
    m_editButton = new QPushButton(m_addressCard);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setFlat(true);
    m_editButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_editButton->setIcon(NamedImage::icon(QStringLiteral("Edit_Add.png"), QSize(20, 20)));
    m_editButton->setIconSize(QSize(20, 20));
    connect(m_editButton, &QPushButton::clicked, this, [this] { openAddressForm(true); });
    m_bottomStripe = new QLabel(m_addressCard);
    for (QLabel *stripe : {m_topStripe, m_bottomStripe})
        stripe->setPixmap(NamedImage::pixmap(QStringLiteral("Msg_BgView.png"), QSize(w, 4)));
    for (QWidget *part : {static_cast<QWidget *>(m_topStripe), static_cast<QWidget *>(m_addressLabel),
                          static_cast<QWidget *>(m_nameLabel), static_cast<QWidget *>(m_bottomStripe)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    fillAddress(address);

    // The postage row, right above the bottom bar.
    m_postageRow = plainView(this, QStringLiteral("white"), QStringLiteral("postageRow"));
    m_postageRow->setGeometry(0, screen.height - kBottomBar - kPostageRow, w, kPostageRow);
    auto *rowTap = new TapArea(m_postageRow, [guard] {
        if (guard)
            guard->selectPayTypeTap();
    });
    rowTap->setGeometry(m_postageRow->rect());
    auto *postage = PlainLabel::create(m_postageRow, boldSystemFont(14), kGrey);
    postage->setText(QStringLiteral("邮费"));
    postage->setGeometry(12, (kPostageRow - 15) / 2, 30, 15);
    m_priceLabel = PlainLabel::create(m_postageRow, boldSystemFont(14), kGrey, QStringLiteral("priceLabel"));
    m_priceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_priceLabel->setGeometry(60, (kPostageRow - 15) / 2, w - 25 - 60, 15);
    m_arrowView = new QLabel(m_postageRow);
    m_arrowView->setObjectName(QStringLiteral("arrowView"));
    m_arrowView->setPixmap(NamedImage::pixmap(QStringLiteral("CellDetail_Arrow.png"), QSize(7, 12)));
    m_arrowView->setGeometry(w - 11 - 7, (kPostageRow - 12) / 2, 7, 12);
    auto *line = plainView(m_postageRow, kLine, QStringLiteral("postageLine"));
    line->setGeometry(0, kPostageRow - 1, w, 1);
    // Without this the labels lying over the tap area would take the taps meant for the row.
    for (QWidget *part : {static_cast<QWidget *>(postage), static_cast<QWidget *>(m_priceLabel),
                          static_cast<QWidget *>(m_arrowView), line})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The bottom bar: select-all, the count and the send button.
    m_bottomBar = plainView(this, QStringLiteral("white"), QStringLiteral("bottomBar"));
    m_bottomBar->setGeometry(0, screen.height - kBottomBar, w, kBottomBar);
    // Covers the button and its caption together: 18 for the button, 3 between them and 34 for the
    // caption make the width of 55, starting at the button's left edge of 12.
    auto *allTap = new TapArea(m_bottomBar, [guard] {
        if (guard)
            guard->selectAllBtnAction();
    });
    allTap->setObjectName(QStringLiteral("selectAllArea"));
    allTap->setGeometry(12, 0, 55, kBottomBar);
    m_selectAllButton = selectButton(m_bottomBar, QStringLiteral("selectAllButton"));
    m_selectAllButton->setGeometry(12, (kBottomBar - 18) / 2, 18, 18);
    connect(m_selectAllButton, &QPushButton::clicked, this, [this] {
        // The click flipped the button; the action flips it from its state before.
        m_selectAllButton->setChecked(!m_selectAllButton->isChecked());
        selectAllBtnAction();
    });
    auto *all = PlainLabel::create(m_bottomBar, boldSystemFont(14), kGrey);
    all->setText(QStringLiteral("全选"));
    all->setGeometry(12 + 18 + 3, (kBottomBar - 15) / 2, 34, 15);
    all->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sendButton = new QPushButton(QStringLiteral("确认发货"), m_bottomBar);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setFont(boldSystemFont(16));
    m_sendButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(kOrange));
    m_sendButton->setGeometry(w - 129, 0, 129, kBottomBar);
    connect(m_sendButton, &QPushButton::clicked, this, &ReqSendCtrl::sendBtnAction);
    m_countLabel = PlainLabel::create(m_bottomBar, boldSystemFont(16), kGrey, QStringLiteral("countLabel"));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countLabel->setGeometry(80, 0, w - 129 - 15 - 80, kBottomBar);
    m_countLabel->setText(QStringLiteral("合计：0个"));
    m_countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The first payment choice: points only when coins fall short and points do not.
    m_isSelectCoinsPay = !(m_coinsNotEnough && !m_scoreNotEnough);
    showPrice();
    // Overrides what showPrice has just set: here the arrow follows the coin price, the value
    // selectPayTypeTap tests before opening the sheet, even when points are the first choice.
    m_arrowView->setVisible(storedNumber(DataUtil::curUserNeedPostFeeCoins()) != 0);

    // Widgets added to a parent that is already visible stay hidden until they are shown, and this
    // code runs from a network reply.
    m_addressCard->show();
    m_postageRow->show();
    m_bottomBar->show();
    updateFrames();
}

void ReqSendCtrl::fillAddress(const QJsonObject &address)
{
    m_addressLabel->setText(addressText(address));
    m_nameLabel->setText(receiverText(address));
}

// Stacks the card's parts from top to bottom, then fits the table between the card and the postage
// row. Call it after a change of the address text and after the table is created; without a card
// it does nothing.
void ReqSendCtrl::updateFrames()
{
    if (!m_addressCard)
        return;
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int w = screen.width;
    m_topStripe->setGeometry(0, 0, w, 4);
    const int textWidth = w - 50;
    // The wrapped text sets the height, with 17 as the minimum so that an empty address still
    // leaves a line. When the label gives no height for the width, its size hint is used.
    const int addressHeight =
        std::max(17, m_addressLabel->heightForWidth(textWidth) > 0 ? m_addressLabel->heightForWidth(textWidth)
                                                                   : m_addressLabel->sizeHint().height());
    m_addressLabel->setGeometry(11, 4 + 10, textWidth, addressHeight);
    // QRect::bottom() is the last pixel inside, so + 1 gives the edge below. An address height of
    // 17 starts at 14 and ends at 31, the name then starts at 41, the lower stripe at 64, and the
    // card is 72 high.
    m_nameLabel->setGeometry(11, m_addressLabel->geometry().bottom() + 1 + 10, textWidth, 13);
    m_editButton->setGeometry(w - 12 - 20, 4 + 8, 20, 20);
    m_bottomStripe->setGeometry(0, m_nameLabel->geometry().bottom() + 1 + 10, w, 4);
    const int cardHeight = m_bottomStripe->geometry().bottom() + 1 + 4;
    m_addressCard->setGeometry(0, ScreenRotationViewController::kBarHeight + kTopGap, w, cardHeight);
    // The tap area is found by its object name, as no member holds it; renaming it would leave the
    // area at its old size.
    if (auto *tap = m_addressCard->findChild<TapArea *>(QStringLiteral("cardTap")))
        tap->setGeometry(m_addressCard->rect());
    // Keeps the button above the tap area, which now covers the whole card.
    m_editButton->raise();
    if (m_tabView) {
        const int top = m_addressCard->geometry().bottom() + 1;
        // A longer address makes the card taller and takes the same height from the table, so the
        // last row still ends above the postage row.
        m_tabView->setGeometry(0, top, w, screen.height - top - kBottomBar - kPostageRow);
    }
}

// Gives the table three functions: where a row lies, how a row view is made and how it is filled
// for an index. The rows read m_dataArr when they are filled, so a change of the list has to be
// followed by reloadData.
void ReqSendCtrl::initTabView()
{
    m_tabView = new DollListArea(QStringLiteral("#f2f2f2"), this);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->setRowSource(
        [this](int index) {
            // Rows follow each other without a gap below the section header: with a row height of
            // 69, row 2 starts at 1 + 2 * 69 = 139.
            return QRect(0, kListTop + index * ReqSendCell::kHeight, m_tabView->width(),
                         ReqSendCell::kHeight);
        },
        [this]() -> QWidget * {
            auto *cell = new ReqSendCell(m_tabView->content());
            cell->setObjectName(QStringLiteral("ReqSendCell"));
            return cell;
        },
        [this](QWidget *view, int index) {
            auto *cell = static_cast<ReqSendCell *>(view);
            // The block holds the row's index, so it is set at each fill; a view filled for
            // another row would otherwise still toggle the earlier doll.
            cell->setSelectBlock([this, index] { toggleRow(index); });
            // value() gives null for an index outside the list, which the test below and the cell
            // both accept.
            MyDollModel *doll = m_dataArr.value(index);
            // A doll's selection changes in place: the button shows the one it was drawn with.
            if (cell->model() != doll ||
                (doll && cell->selectButton()->property("selected").toBool() != doll->isSelected()))
                cell->setModel(doll);
        });
    QPointer<ReqSendCtrl> guard(this);
    m_refresh = new PullToRefreshControl(m_tabView, [guard] {
        if (!guard)
            return;
        // Starts over from page 1. The list owns its dolls and deletes them here; cells still on
        // screen hold QPointers, which turn null. The rows are dropped by reloadData before the
        // request goes out, and the selection is lost with the dolls.
        guard->m_currentPage = 1;
        qDeleteAll(guard->m_dataArr);
        guard->m_dataArr.clear();
        guard->m_curSelectCount = 0;
        guard->reloadData();
        guard->getMydollReq(false);
    });
    // The order matters: updateFooter counts the rows that fit into the table's height, and
    // reloadData uses the footer decision to work out the content height. Dolls received before
    // the table existed appear with this reload.
    updateFrames();
    m_tabView->show();
    updateFooter();
    reloadData();
}

// Requests the page in m_currentPage, so callers set that first. Refreshing and loading more both
// go through here and share one tag.
void ReqSendCtrl::getMydollReq(bool showLoading)
{
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("page"), QString::number(m_currentPage)},
                             {QStringLiteral("shippingStatus"), QStringLiteral("1")},
                             {QStringLiteral("pageSize"), kEveryDoll}};
    if (showLoading)
        LoadViewAccess::shareInstance()->showLoadingUI(overlayParent(this),
                                                       localizedString(QStringLiteral("loading")));
    // Makes this the newest request. A reply with an older tag is dropped whole, so a page still
    // under way when the user refreshes is not mixed into the fresh list.
    const int tag = m_listTag.next();
    QPointer<ReqSendCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("doll/list/mine"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard, tag, showLoading](const QJsonValue &value) {
            if (!guard || !guard->m_listTag.isLatest(tag))
                return;
            if (guard->m_refresh)
                guard->m_refresh->endRefreshing();
            // Both controls are stopped before the reply is handled, because updateFooter, called
            // from there, may delete the load-more control.
            if (guard->m_loadMore)
                guard->m_loadMore->endRefreshing();
            if (showLoading)
                LoadViewAccess::shareInstance()->removeLoadingUI();
            guard->handleListReply(value.toObject());
        },
        [guard, tag](const HttpError &) {
            if (!guard || !guard->m_listTag.isLatest(tag))
                return;
            if (guard->m_refresh)
                guard->m_refresh->endRefreshing();
            if (guard->m_loadMore)
                guard->m_loadMore->endRefreshing();
            LoadViewAccess::shareInstance()->removeLoadingUI();
            DollsReply::showNetworkFail();
            // Listeners hear that the request ended even when it failed; the dolls already held
            // stay.
            emit guard->listReplied();
        });
}

// A failed reply shows its message and leaves the list untouched. A good one adds its dolls, then
// recounts the selection before asking for the postage, since that request sends the count.
void ReqSendCtrl::handleListReply(const QJsonObject &reply)
{
    if (DollsReply::isFail(reply)) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), DollsReply::errorMessage(reply));
    } else if (DollsReply::isOk(reply)) {
        if (m_currentPage == 1) {
            // The page count is taken from the first page and kept for the later ones;
            // updateFooter tests it to see whether more can be loaded.
            m_totalPage = DollsReply::wholeNumber(reply.value(QStringLiteral("totalPage")));
            // A first page replaces whatever the list held.
            qDeleteAll(m_dataArr);
            m_dataArr.clear();
        }
        const qint64 total = DollsReply::wholeNumber(reply.value(QStringLiteral("iTotalDisplayRecords")));
        const QJsonValue list =
            reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("dollList"));
        for (MyDollModel *doll : MyDollModel::modelsFrom(list, this, kEveryDoll)) {
            doll->setIsSelected(false);
            m_dataArr.append(doll);
        }
        // The dolls just added are unselected, so the button goes back to unchecked at once; the
        // postage reply later sets it from the real count.
        if (m_selectAllButton)
            m_selectAllButton->setChecked(false);
        m_listTotal = total;
        updateFooter();
        // Dolls of earlier pages keep their selection; the count follows what is selected.
        m_curSelectCount = 0;
        for (const MyDollModel *doll : std::as_const(m_dataArr))
            m_curSelectCount += doll->isSelected() ? 1 : 0;
        // Asked even when nothing is selected, because the reply is what brings the count label
        // and the price up to date.
        getPostFeeReq();
        reloadData();
    }
    emit listReplied();
}

// Decides what stands below the last row: the end label, the load-more control or nothing. A next
// page rules out the label, and an empty list has none. It changes no row, so reloadData has to
// follow to show or hide the label.
void ReqSendCtrl::updateFooter()
{
    // The rows that fit into the table; before the table exists (no address yet), the room it will have.
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int tableHeight = m_tabView ? m_tabView->height()
                                      : screen.height - ScreenRotationViewController::kBarHeight - kTopGap -
                                            kBottomBar - kPostageRow;
    m_footerShown = !m_dataArr.isEmpty() && ListPaging::showsEndLabel(m_currentPage, m_totalPage, m_listTotal,
                                                                      tableHeight / ReqSendCell::kHeight);
    // Once the end label is due there is no further page to pull, so the control goes.
    if (m_footerShown)
        delete m_loadMore;
    // The control needs a table to sit on. If the list came before the address, initTabView calls
    // this method again and the control is made then.
    if (ListPaging::hasNextPage(m_currentPage, m_totalPage) && m_tabView) {
        m_footerShown = false;
        if (!m_loadMore) {
            QPointer<ReqSendCtrl> guard(this);
            m_loadMore = new LoadMoreControl(m_tabView, [guard] {
                if (!guard)
                    return;
                // Raised before the request, which reads the page number from this member.
                guard->m_currentPage += 1;
                guard->getMydollReq(false);
            });
        }
    }
}

// Brings the table in line with m_dataArr and m_footerShown. Without a table it returns, and
// initTabView calls it again later.
void ReqSendCtrl::reloadData()
{
    if (!m_tabView)
        return;
    const int w = m_tabView->width();
    // Only the dolls within a screen of the visible part have rows.
    m_tabView->setRowCount(int(m_dataArr.size()));
    // The height is the header, the rows and one closing pixel: three dolls give 1 + 3 * 69 + 1 =
    // 209, where the end label starts if it is shown.
    int bottom = kListTop + int(m_dataArr.size()) * ReqSendCell::kHeight + 1;
    if (m_footerShown && !m_footerLabel) {
        m_footerLabel = new ListEndLabel(w, m_tabView->content());
        m_footerLabel->setObjectName(QStringLiteral("footerLabel"));
    }
    // Once made, the label is kept and just hidden when it is not due. It is moved at each reload
    // because the number of rows may have changed.
    if (m_footerLabel) {
        m_footerLabel->setVisible(m_footerShown);
        m_footerLabel->setGeometry(0, bottom, w, ListEndLabel::kHeight);
        if (m_footerShown)
            bottom += ListEndLabel::kHeight;
    }
    m_tabView->setContentHeight(bottom);
}

void ReqSendCtrl::toggleRow(int index)
{
    // The index comes from a block set when the row was filled; the list may have become shorter
    // since.
    if (index < 0 || index >= m_dataArr.size())
        return;
    MyDollModel *doll = m_dataArr.at(index);
    doll->setIsSelected(!doll->isSelected());
    // Follows the single change instead of recounting: selecting adds one, deselecting takes one
    // away. The count on screen moves later, with the postage reply.
    m_curSelectCount += doll->isSelected() ? 1 : -1;
    getPostFeeReq();
    // A row outside the drawn part has no view; it gets the new state when it is filled.
    if (QWidget *row = m_tabView ? m_tabView->viewOfRow(index) : nullptr)
        static_cast<ReqSendCell *>(row)->setModel(doll);
}

// Flips the state the button has on entry and gives it to all loaded dolls. A caller reacting to a
// click on the button itself must undo the automatic flip first, or the action would restore the
// old state.
void ReqSendCtrl::selectAllBtnAction()
{
    if (!m_selectAllButton)
        return;
    const bool on = !m_selectAllButton->isChecked();
    m_selectAllButton->setChecked(on);
    for (MyDollModel *doll : std::as_const(m_dataArr))
        doll->setIsSelected(on);
    m_curSelectCount = on ? m_dataArr.size() : 0;
    getPostFeeReq();
    // Refills the rows; cells whose drawn state differs from their doll's flag are then redrawn.
    reloadData();
}

// Sends the number of selected dolls and applies the price that comes back. Quick taps can leave
// several requests under way, so each takes a new tag: after selecting a second and a third doll,
// the reply for two is ignored even if it arrives last.
void ReqSendCtrl::getPostFeeReq()
{
    const int tag = m_postFeeTag.next();
    QPointer<ReqSendCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("doll/postage/fee"), QStringLiteral("POST"),
        QJsonObject{{QStringLiteral("dollCount"), QString::number(m_curSelectCount)}}, std::nullopt,
        [guard, tag](const QJsonValue &value) {
            // Only the reply to the newest selection counts; an older one would price another selection.
            if (!guard || !guard->m_postFeeTag.isLatest(tag))
                return;
            const QJsonObject reply = value.toObject();
            if (DollsReply::isOk(reply)) {
                // Store first, then derive the flags, then draw; in another order the screen would
                // show the price of the previous selection.
                storePostage(reply.value(QStringLiteral("data")).toObject());
                guard->updateShortage();
                guard->reloadCurSelectedCount();
            } else if (DollsReply::isFail(reply)) {
                DollsReply::handleFail(guard, reply, DollsReply::tipTitle());
            }
            emit guard->postFeeReplied();
        },
        [guard, tag](const HttpError &) {
            if (!guard || !guard->m_postFeeTag.isLatest(tag))
                return;
            DollsReply::showNetworkFail();
            emit guard->postFeeReplied();
        });
}

// Draws the selection and the price after a postage reply. Before an address has arrived there is
// no bottom bar, and the values wait in m_curSelectCount and DataUtil.
void ReqSendCtrl::reloadCurSelectedCount()
{
    if (!m_countLabel)
        return;
    // An empty list would satisfy 0 == 0, so it is excluded and leaves the button unchecked.
    // setChecked does not emit clicked, so this does not start selectAllBtnAction.
    m_selectAllButton->setChecked(!m_dataArr.isEmpty() && m_curSelectCount == m_dataArr.size());
    m_countLabel->setText(QStringLiteral("合计：%1").arg(m_curSelectCount));
    showPrice();
}

void ReqSendCtrl::showPrice()
{
    if (!m_priceLabel)
        return;
    const QString stored =
        m_isSelectCoinsPay ? DataUtil::curUserNeedPostFeeCoins() : DataUtil::curUserNeedPostFeeScores();
    // An empty or unreadable price counts as 0 and therefore shows as free. Otherwise the stored
    // text itself is shown: "12" becomes "12币" with coins chosen and "12积分" with points.
    const bool free = storedNumber(stored) == 0;
    m_arrowView->setVisible(!free);
    if (free)
        m_priceLabel->setText(QStringLiteral("免邮"));
    else
        m_priceLabel->setText(m_isSelectCoinsPay ? QStringLiteral("%1币").arg(stored)
                                                 : QStringLiteral("%1积分").arg(stored));
}

// With a coin price of 0 there is nothing to choose. The second test keeps repeated taps from
// stacking another sheet on the one already open.
void ReqSendCtrl::selectPayTypeTap()
{
    if (storedNumber(DataUtil::curUserNeedPostFeeCoins()) == 0 || m_paySheet)
        return;
    creatPaySelectTypeView();
    showPayView();
}

// Builds the mask and the sheet anew for each opening, so the option texts show the prices and
// balances of that moment. Both start out of sight, the mask hidden and the sheet below the screen
// edge, and showPayView brings them in.
void ReqSendCtrl::creatPaySelectTypeView()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const int w = screen.width;
    QPointer<ReqSendCtrl> guard(this);
    auto close = [guard] {
        if (guard)
            guard->removeSelectPayView();
    };
    m_payMask = new TapArea(this, close);
    m_payMask->setObjectName(QStringLiteral("payMask"));
    m_payMask->setAttribute(Qt::WA_StyledBackground);
    m_payMask->setStyleSheet(QStringLiteral("#payMask { background: rgba(0, 0, 0, 178); }"));
    m_payMask->setGeometry(0, 0, w, screen.height);
    m_payMask->hide();

    m_paySheet = plainView(this, QStringLiteral("white"), QStringLiteral("paySheet"));
    m_paySheet->setGeometry(0, screen.height, w, kSheetHeight);
    auto *title = PlainLabel::create(m_paySheet, boldSystemFont(15), QStringLiteral("#333333"));
    title->setText(QStringLiteral("选择付款方式"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 0, w, 40);
    m_closeArea = new TapArea(m_paySheet, close);
    m_closeArea->setObjectName(QStringLiteral("closeArea"));
    m_closeArea->setGeometry(0, 0, 40, 40);
    auto *closeIcon = new QLabel(m_closeArea);
    closeIcon->setPixmap(NamedImage::pixmap(QStringLiteral("CloseBtn.png"), QSize(11, 11)));
    closeIcon->setGeometry((40 - 11) / 2, (40 - 11) / 2, 11, 11);
    // Lets a tap on the icon reach the larger close area around it.
    closeIcon->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Kept as a fraction because the space is halved. A row height of 60.5, for instance, gives
    // tops of 40 and 100 and rows 61 high, so rounding leaves no gap between the two.
    const qreal rowHeight = (kSheetHeight - 40) / 2.0;
    // What the two choices differ in, so that one loop can build both rows. A short balance adds a
    // second line to the row but does not disable it; the action decides what a tap does then.
    struct Option
    {
        QString main;
        QString shortText;
        bool isShort;
        std::function<void()> action;
    };
    const Option options[2] = {
        {QStringLiteral("%1币 (余额%2币)").arg(DataUtil::curUserNeedPostFeeCoins(), DataUtil::remainCoins()),
         QStringLiteral("娃娃币余额不足，请充值"), m_coinsNotEnough,
         [guard] {
             if (guard)
                 guard->selectCoinsPay();
         }},
        {QStringLiteral("%1积分 (余额%2积分)").arg(DataUtil::curUserNeedPostFeeScores(), DataUtil::scores()),
         QStringLiteral("积分余额不足"), m_scoreNotEnough,
         [guard] {
             if (guard)
                 guard->selectScorePay();
         }},
    };
    for (int i = 0; i < 2; ++i) {
        const Option &option = options[i];
        const int top = int(40 + i * rowHeight);
        auto *row = new TapArea(m_paySheet, option.action);
        row->setObjectName(i == 0 ? QStringLiteral("coinsRow") : QStringLiteral("scoresRow"));
        row->setGeometry(0, top, w, int(rowHeight + 0.5));
        auto *line = plainView(row, kLine, QStringLiteral("optionLine"));
        line->setGeometry(0, 0, w, 1);
        auto *main = PlainLabel::create(row, systemFont(14), kGrey, QStringLiteral("mainText"));
        main->setText(option.main);
        // Splits the space left by a line of 15 and one of 12 into three equal gaps. With a row
        // height of 60 that is (60 - 27) / 3 = 11, so the lines start at 11 and 37. A row without
        // the second line centres its text instead.
        const int gap = int((rowHeight - 15 - 12) / 3);
        main->setGeometry(17, option.isShort ? gap : int((rowHeight - 15) / 2), w - 17 - 50, 15);
        if (option.isShort) {
            auto *second = PlainLabel::create(row, systemFont(11), kOrange, QStringLiteral("shortText"));
            second->setText(option.shortText);
            second->setGeometry(17, gap + 15 + gap, w - 17 - 50, 12);
        }
        auto *button =
            selectButton(row, i == 0 ? QStringLiteral("coinsButton") : QStringLiteral("scoresButton"));
        button->setGeometry(w - 17 - 18, int((rowHeight - 18) / 2), 18, 18);
        // The action is copied into the lambda because the options array ends with this function.
        connect(button, &QPushButton::clicked, this, [button, action = option.action] {
            button->setChecked(!button->isChecked()); // the choice below decides the state
            action();
        });
        (i == 0 ? m_coinsRow : m_scoresRow) = row;
        (i == 0 ? m_coinsButton : m_scoresButton) = button;
    }
    showPayChoice();
}

// The two buttons are independent widgets, so their opposite states are set here from the single
// flag.
void ReqSendCtrl::showPayChoice()
{
    if (!m_paySheet)
        return;
    m_coinsButton->setChecked(m_isSelectCoinsPay);
    m_scoresButton->setChecked(!m_isSelectCoinsPay);
}

void ReqSendCtrl::showPayView()
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_payMask->show();
    // The mask is raised before the sheet; the other way round it would cover the sheet and take
    // its taps.
    m_payMask->raise();
    m_paySheet->show();
    m_paySheet->raise();
    Animations::fadeIn(m_payMask, 500);
    Animations::slide(m_paySheet, QPoint(0, screen.height), QPoint(0, screen.height - kSheetHeight), 500);
}

// With too few coins the tap leads to the recharge screen and the choice stays as it was;
// viewDidAppear works out the shortage again on return. Otherwise coins become the choice, and the
// sheet stays open until it is closed.
void ReqSendCtrl::selectCoinsPay()
{
    if (m_coinsNotEnough) {
        auto *recharge = new MyCoinCtrl;
        recharge->setIsVRJump(false);
        recharge->setHidesBottomBarWhenPushed(true);
        if (NavigationController *navigation = navigationController())
            navigation->pushViewController(recharge, true);
        else
            delete recharge;
        return;
    }
    m_isSelectCoinsPay = true;
    showPayChoice();
}

void ReqSendCtrl::selectScorePay()
{
    if (m_scoreNotEnough) {
        // Points that fall short cannot be chosen; this sets both buttons back to the choice still
        // in force.
        showPayChoice();
        return;
    }
    m_isSelectCoinsPay = false;
    showPayChoice();
}

// Closes the sheet and brings the choice to the postage row, which keeps showing the earlier
// payment while the sheet is open.
void ReqSendCtrl::removeSelectPayView()
{
    delete m_payMask;
    delete m_paySheet;
    // The rows, buttons and close area are children of the sheet and were deleted with it, so
    // their pointers must not be kept.
    m_coinsRow = m_scoresRow = nullptr;
    m_coinsButton = m_scoresButton = nullptr;
    m_closeArea = nullptr;
    // The price of the chosen payment as the back-end last gave it ("免邮" only when it is free).
    showPrice();
}

void ReqSendCtrl::sendBtnAction()
{
    reqSendReq();
}

void ReqSendCtrl::reqSendReq()
{
    // Checked before the dialog, so the user is not asked to confirm an empty shipment.
    if (m_curSelectCount <= 0) {
        Toast::toastWithMessage(QStringLiteral("亲,至少要选择一个娃娃哦。"))->showOnView(this);
        return;
    }
    QPointer<ReqSendCtrl> guard(this);
    DollsReply::confirm(QStringLiteral("确认发货"), QStringLiteral("我们将会以邮寄的方式发送给您"),
                        QStringLiteral("确定"), [guard] {
                            if (guard)
                                guard->sendReq();
                        });
}

// Collects the ids from the dolls' own flags at the moment of confirmation, in list order, rather
// than from a selection remembered when the dialog opened.
void ReqSendCtrl::sendReq()
{
    QJsonArray dollIds;
    for (const MyDollModel *doll : std::as_const(m_dataArr)) {
        if (doll->isSelected())
            dollIds.append(MyDollModel::shown(doll->dollId()));
    }
    // "2" is sent only when points are chosen and the coin price is not 0. With points chosen, a
    // coin price of 5 sends "2" and a coin price of 0 sends "1"; with coins chosen it is "1" at
    // either price.
    QString payType = QStringLiteral("1");
    if (storedNumber(DataUtil::curUserNeedPostFeeCoins()) != 0 && !m_isSelectCoinsPay)
        payType = QStringLiteral("2");
    QPointer<ReqSendCtrl> guard(this);
    DollsReply::postThenReturnToGrid(
        this, QStringLiteral("doll/request/delivery/batch"),
        QJsonObject{{QStringLiteral("dollIds"), dollIds}, {QStringLiteral("payType"), payType}},
        QStringLiteral("正在加载"), QStringLiteral("请求发货成功，我们将尽快为您发货"), [guard] {
            if (guard)
                emit guard->sendReplied();
        });
}

void ReqSendCtrl::openAddressForm(bool withAddress)
{
    // The form is created by name and gets no arguments; the address reaches it through DataUtil.
    // It is written before the form exists, so the form finds the right text whenever it loads.
    DataUtil::setCurUserAddressInfo(withAddress ? RavaveTools::jsonStringFromDictionary(m_curUserAddressInfo)
                                                : QString());
    ViewController *form = ScreenRegistry::instance().create(QStringLiteral("NewAddContainerCtrl"));
    NavigationController *navigation = navigationController();
    if (!form)
        return;
    // Without a navigation controller the form cannot be shown and has no owner, so it is deleted.
    if (!navigation) {
        delete form;
        return;
    }
    navigation->pushViewController(form, true);
}
