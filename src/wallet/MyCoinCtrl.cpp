/*
 * Builds the recharge page and turns either a tapped product tile or a typed number of yuan into
 * one amount in fen, m_lastPrice, from which startPay derives the coins and starts Alipay or
 * WeChat. Products and banner come from stored replies if both are usable, else from the banner
 * request followed by the product request, since the banner decides how far down the tiles and the
 * pay views sit. creatSaleView needs the content made by initViews and ends by placing the pay
 * views. The balance is read again when the page appears and when UpdateFinanceNoty is posted.
 */
#include "wallet/MyCoinCtrl.h"

#include "lobby/WebCtrl.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "wallet/AliPayManager.h"
#include "wallet/PayCtrl.h"
#include "wallet/PayRuleCtrl.h"
#include "wallet/ProductModel.h"
#include "wallet/ProductTileGrid.h"
#include "wallet/RoundedPictureView.h"
#include "wallet/SaleHistoryCtrl.h"
#include "wallet/WXPayManager.h"
#include "wallet/WalletReplies.h"
#include "widgets/ScreenRotationViewController.h"

#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QValidator>

#include <algorithm>

using namespace clawplay;

namespace {

constexpr int kBalanceBlockHeight = 104;
constexpr int kBannerHeight = 90;
constexpr int kProductAreaHeight = 170;

// The custom amount: "¥" followed by digits, at most kFieldMaxLength characters in all. Whatever is typed
// or pasted must keep the field so; a change that would not is refused as a whole.
class AmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // One leading "¥" is taken off before the digits are checked, so a second one, as in "¥5¥3",
    // is refused. An empty field is acceptable, which lets the amount be deleted.
    State validate(QString &input, int &) const override
    {
        QString digits = input;
        if (digits.startsWith(QStringLiteral("¥")))
            digits.remove(0, 1);
        for (const QChar c : std::as_const(digits)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        // The "¥" is counted even if it is not there yet, so that textFieldDidChange can put it in
        // front without passing the limit.
        return digits.size() + 1 <= MyCoinCtrl::kFieldMaxLength ? Acceptable : Invalid;
    }
};

QColor hexColour(const char *hex)
{
    return RavaveTools::colorForHex(QString::fromLatin1(hex));
}

// The configured minimum in coins, or 0 while no configuration is there. The caption shows this
// value as it is; startPay raises it to at least 1.
qint64 payLimit()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return other ? wallet::leadingInteger(other->payLimit()) : 0;
}

} // namespace

MyCoinCtrl::MyCoinCtrl(QWidget *parent) : ViewController(parent) {}

MyCoinCtrl::~MyCoinCtrl() = default;

int MyCoinCtrl::screenWidth() const
{
    return ScreenMetrics::current().width;
}

QWidget *MyCoinCtrl::bannerView() const
{
    return m_banner;
}

// The views must exist before loadFromCache, which may place the banner and the tiles on m_content
// at once.
void MyCoinCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyCoinCtrl"));
    setBackgroundColor(hexColour("#eeeeee"));
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("充值娃娃币"), nullptr, QStringLiteral("充值账单"));
        // The navigation controller keeps these blocks, so they reach the screen through a guard
        // and do nothing once it has been deleted.
        QPointer<MyCoinCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
        navigation->setRightBtnEventBlock([guard] {
            if (guard)
                guard->payHisBtnAction();
        });
    }
    initViews();
    if (!loadFromCache())
        getPayActivityAdReq();

    NotificationCenter::defaultCenter().addObserver(UpdateFinanceNoty, this,
                                                    [this](const Notification &) { updateFinacy(); });
    connect(Keyboard::instance(), &Keyboard::keyboardWillShow, this,
            [this](const QRect &frame, int) { notifyShowKeyboard(frame); });
    connect(Keyboard::instance(), &Keyboard::keyboardWillHide, this, [this] { notifyHideKeyboard(); });
    // The minimum may arrive after the screen is built.
    connect(ConfigModel::shareInstance(), &ConfigModel::configurationChanged, this,
            [this] { showPayLimit(); });
}

// Runs when the configuration changes and when the pay views are placed. The label is made with
// the pay views, so a configuration that arrives earlier finds none and is picked up by the later
// call.
void MyCoinCtrl::showPayLimit()
{
    if (m_limitLabel)
        m_limitLabel->setText(QStringLiteral("10娃娃币=1元 最低充值%1娃娃币").arg(payLimit()));
}

void MyCoinCtrl::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    getCoinsReq();
}

void MyCoinCtrl::mousePressEvent(QMouseEvent *event)
{
    Keyboard::endEditing(this);
    ViewController::mousePressEvent(event);
}

// The events are watched and then passed on to the base class, so the field still gets its focus
// event after the tiles have been deselected.
bool MyCoinCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::MouseButtonPress)
        Keyboard::endEditing(this);
    else if (watched == m_field && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing();
    return ViewController::eventFilter(watched, event);
}

void MyCoinCtrl::initViews()
{
    const int width = screenWidth();
    const int height = ScreenMetrics::current().height;
    const int top = ScreenRotationViewController::kBarHeight;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("rechargeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tap on the page never takes the focus from the amount being typed (a phone's scroll view does
    // not): the page and its buttons take no focus, and only a tap beside them ends the typing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setGeometry(0, top, width, height - top);
    {
        QPalette palette = m_scroll->palette();
        palette.setColor(QPalette::Window, QColor(QStringLiteral("#eeeeee")));
        palette.setColor(QPalette::Base, QColor(QStringLiteral("#eeeeee")));
        m_scroll->setPalette(palette);
        m_scroll->viewport()->setAutoFillBackground(true);
    }
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    m_content = new QWidget;
    m_content->resize(width, height);
    m_scroll->setWidget(m_content);
    // Has to follow setWidget, which switches the background filling of its widget on; off again,
    // the page colour of the viewport shows through.
    m_content->setAutoFillBackground(false);
    // Taps on the content end editing as taps on the screen do.
    m_content->installEventFilter(this);

    auto *caption = new QLabel(localizedString(QStringLiteral("balance")), m_content);
    caption->setObjectName(QStringLiteral("balanceCaption"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(boldSystemFont(13));
    caption->setStyleSheet(QStringLiteral("color: #666666;"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 21, width, 14);

    m_balanceLabel = new TwoColourLabel(m_content);
    m_balanceLabel->setObjectName(QStringLiteral("balanceLabel"));
    m_balanceLabel->setAlignment(Qt::AlignCenter);
    m_balanceLabel->setBaseFont(boldSystemFont(34));
    m_balanceLabel->setBaseColour(hexColour("#ff7043"));
    m_balanceLabel->setGeometry(0, 21 + 14 + 13, width, 35);
    // The stored balance bridges the time until getCoinsReq is answered.
    showBalance(DataUtil::remainCoins().isEmpty() ? QStringLiteral("0") : DataUtil::remainCoins());
}

// Both parts are filled in by one arg call, so a percent sign in the coin text would not be taken
// for a placeholder.
void MyCoinCtrl::showBalance(const QString &coins)
{
    const QString text = QStringLiteral("%1 %2").arg(coins, QStringLiteral("币"));
    m_balanceLabel->setText(text);
    // The unit is the last character and gets the small font: "120 币" has five characters, so the
    // range starts at 4 and covers one.
    m_balanceLabel->addStyledRange(static_cast<int>(text.size()) - 1, 1, hexColour("#ff7043"),
                                   boldSystemFont(12));
}

// Needs both stored replies, since the advert decides where the products go. If either is empty,
// unreadable or a refusal, nothing is built and false sends viewDidLoad to the server. A usable
// advert without a picture is no failure: the page is then built without a banner.
bool MyCoinCtrl::loadFromCache()
{
    const QJsonObject products = RavaveTools::dicFromjsonStr(DataUtil::availableRecharge()).toObject();
    const QJsonObject advert = RavaveTools::dicFromjsonStr(DataUtil::rechargeActivity()).toObject();
    if (products.isEmpty() || advert.isEmpty() || wallet::isFail(products) || wallet::isFail(advert))
        return false;
    const QJsonObject data = advert.value(QStringLiteral("data")).toObject();
    m_isShowActivity = !RavaveTools::isBlankString(data.value(QStringLiteral("pic")));
    if (m_isShowActivity)
        creatAdImgView(data);
    setProducts(products.value(QStringLiteral("data")));
    creatSaleView(m_productArray, m_isShowActivity);
    return true;
}

// Asks for the banner first and for the products from within its answer, because the product area
// starts lower when there is a banner. A failure also leads on to the products, so the page does
// not depend on the advert.
void MyCoinCtrl::getPayActivityAdReq()
{
    QPointer<MyCoinCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("coin/order/ad"), QStringLiteral("POST"), QJsonObject(),
        std::nullopt,
        [guard](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject data = value.toObject().value(QStringLiteral("data")).toObject();
            const bool banner = !RavaveTools::isBlankString(data.value(QStringLiteral("pic")));
            if (banner)
                guard->creatAdImgView(data);
            guard->getavailableRechargeReq(banner);
        },
        [guard](const HttpError &) {
            wallet::showNetworkFail();
            // The products do not depend on the banner: without it the product area starts under the
            // balance block.
            if (guard)
                guard->getavailableRechargeReq(false);
        });
}

// The view is made once and later calls load another picture into it. The address is replaced each
// time, and turnAdPage reads it at the moment of the tap, so the tap follows the latest advert.
void MyCoinCtrl::creatAdImgView(const QJsonObject &data)
{
    m_activityUrl = wallet::displayText(data.value(QStringLiteral("url")));
    if (!m_banner) {
        m_banner = new RoundedPictureView(45, m_content);
        m_banner->setObjectName(QStringLiteral("rechargeBanner"));
        m_banner->setGeometry(10, kBalanceBlockHeight, screenWidth() - 20, kBannerHeight);
        QPointer<MyCoinCtrl> guard(this);
        m_banner->setTapAction([guard] {
            if (guard)
                guard->turnAdPage();
        });
        m_banner->show();
    }
    m_banner->load(RavaveTools::getAvatarPrexifURl() + wallet::displayText(data.value(QStringLiteral("pic"))),
                   QStringLiteral("big_head_default.png"));
}

// The flag is carried through to the answer, where it sets the top of the product area. On a
// network failure creatSaleView is not reached, so this call adds no tiles or pay views.
void MyCoinCtrl::getavailableRechargeReq(bool isHaveActivity)
{
    qDeleteAll(m_productArray);
    m_productArray.clear();
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("type"), 2}};
    QPointer<MyCoinCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("coin/order/product/info"), QStringLiteral("POST"),
        params, std::nullopt,
        [guard, isHaveActivity](const QJsonValue &value) {
            if (!guard)
                return;
            guard->setProducts(value.toObject().value(QStringLiteral("data")));
            guard->creatSaleView(guard->m_productArray, isHaveActivity);
        },
        [](const HttpError &) { wallet::showNetworkFail(); });
}

// Replaces the whole list and deletes the models of the previous one, so pointers to them must not
// be used after this call. Entries that are not objects are skipped; a reply whose data is not an
// array leaves the list empty.
void MyCoinCtrl::setProducts(const QJsonValue &data)
{
    qDeleteAll(m_productArray);
    m_productArray.clear();
    const QJsonArray list = data.toArray();
    // The reply's last product is shown first.
    for (auto it = list.end(); it != list.begin();) {
        // The end iterator is one past the last element, so it steps back before it is read; an
        // empty list does not enter the loop.
        --it;
        if (!(*it).isObject())
            continue;
        // A tile shows and orders its price exactly; a product without a price it could charge is not
        // offered at all.
        const QJsonObject product = (*it).toObject();
        if (!wallet::priceInFen(product.value(QStringLiteral("price")))) {
            qInfo("Recharge product %s left out: its price is not an amount of money",
                  qPrintable(textForm(product.value(QStringLiteral("productId"))).left(64)));
            continue;
        }
        m_productArray.append(BaseModel::create<ProductModel>(product, this));
    }
}

// The price in fen as decimal text, the form m_lastPrice holds. No product, or a price that is not
// an amount, gives an empty text, which callers converting it to a number read as 0.
QString MyCoinCtrl::priceOf(const ProductModel *product)
{
    const std::optional<qint64> fen = product ? wallet::priceInFen(product->price()) : std::nullopt;
    return fen ? QString::number(*fen) : QString();
}

void MyCoinCtrl::creatSaleView(const QList<ProductModel *> &products, bool isHaveActivity)
{
    const int width = screenWidth();
    // With a banner the tiles start at 104 + 90 + 13 = 207, without one at 104. The pay views
    // follow 170 lower, at 377 or 274.
    const int productTop = isHaveActivity ? kBalanceBlockHeight + kBannerHeight + 13 : kBalanceBlockHeight;
    if (!m_grid) {
        m_grid = new ProductTileGrid(m_content);
        connect(m_grid, &ProductTileGrid::tileTapped, this, &MyCoinCtrl::selectMoneyAction);
    }
    m_grid->showProducts(products, width, productTop, kProductAreaHeight, [](const ProductModel *p) {
        return QStringLiteral("¥ %1").arg(wallet::yuanText(priceOf(p).toLongLong()));
    });
    // The first product, the last one of the reply, becomes the amount to pay without a tap. With
    // an empty list the earlier choice is left alone.
    if (!products.isEmpty()) {
        m_selectProductModel = products.first();
        m_lastPrice = priceOf(m_selectProductModel);
    }
    // Placed after the choice above because it calls reloadTipLabel(0), which sets the amount to
    // "0" unless the grid has a highlighted tile.
    creatPayViews(productTop + kProductAreaHeight);
    m_productsShown = true;
}

// Makes the widgets on the first call and works out their places on each one, so a second list of
// products moves them without doubling them or their connections.
void MyCoinCtrl::creatPayViews(int top)
{
    const int width = screenWidth();
    if (!m_pill) {
        m_pill = new QWidget(m_content);
        m_pill->setObjectName(QStringLiteral("customAmountPill"));
        m_pill->setAttribute(Qt::WA_StyledBackground);
        m_pill->setStyleSheet(
            QStringLiteral("#customAmountPill { background: #ffffff; border-radius: 21px; }"));
        m_field = new QLineEdit(m_pill);
        m_field->setObjectName(QStringLiteral("customAmountField"));
        m_field->setFrame(false);
        m_field->setFont(systemFont(14));
        m_field->setStyleSheet(QStringLiteral("QLineEdit { color: #ff7043; background: transparent; }"));
        m_field->setPlaceholderText(QStringLiteral("其他金额请点击这里输入"));
        m_field->setInputMethodHints(Qt::ImhDigitsOnly);
        m_field->setValidator(new AmountValidator(m_field));
        m_valueLabel = new QLabel(m_pill);
        m_valueLabel->setObjectName(QStringLiteral("customValueLabel"));
        m_valueLabel->setTextFormat(Qt::PlainText);
        m_valueLabel->setFont(systemFont(14));
        m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // This label lies over the field with the same geometry and was created after it; without
        // this attribute it would take the taps meant for the field.
        m_valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_limitLabel = new QLabel(m_content);
        m_limitLabel->setObjectName(QStringLiteral("payLimitLabel"));
        m_limitLabel->setTextFormat(Qt::PlainText);
        m_limitLabel->setFont(systemFont(11));
        m_limitLabel->setStyleSheet(QStringLiteral("color: #999999;"));
        connect(m_field, &QLineEdit::textChanged, this, [this] { textFieldDidChange(); });
        m_field->installEventFilter(this);

        // Integer arithmetic: on a screen 375 wide each button gets (375 - 69) / 2 = 153, and its
        // height keeps the ratio of 132 to 464, giving 43.
        const int buttonWidth = (width - 3 * 23) / 2;
        const QSize buttonSize(buttonWidth, buttonWidth * 132 / 464);
        auto makeButton = [this, buttonSize](const QString &name, const QString &picture) {
            auto *button = new QPushButton(m_content);
            button->setObjectName(name);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            // As on a phone, a tap on a pay button leaves the keyboard up: taking the focus would hide it
            // and move the page back down under the finger before the tap ends.
            button->setFocusPolicy(Qt::NoFocus);
            button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
            button->setIcon(NamedImage::icon(picture, buttonSize));
            button->setIconSize(buttonSize);
            button->resize(buttonSize);
            return button;
        };
        m_aliButton = makeButton(QStringLiteral("aliPayButton"), QStringLiteral("ZfbPayBtn.png"));
        connect(m_aliButton, &QPushButton::clicked, this, &MyCoinCtrl::zfbPayBtnAction);
        // Decided once, when the pay views are first made. Without WeChat m_wxButton is not
        // created, and the Alipay button is centred below.
        if (WeChatApi::instance().isInstalled()) {
            m_wxButton = makeButton(QStringLiteral("wxPayButton"), QStringLiteral("WxPayBtn.png"));
            connect(m_wxButton, &QPushButton::clicked, this, &MyCoinCtrl::wxPayBtnAction);
        }
    }
    // A QRect's bottom and right lie one pixel inside its edge, hence the + 1 in the places below.
    // With top at 377 the pill covers 387 to 428, the caption starts at 437 and the buttons at
    // 467.
    m_pill->setGeometry(23, top + 10, width - 46, 42);
    m_field->setGeometry(18, (42 - 20) / 2, m_pill->width() - 38, 20);
    m_valueLabel->setGeometry(m_field->geometry());
    reloadTipLabel(0);
    showPayLimit();
    m_limitLabel->setGeometry(m_pill->x() + 10, m_pill->geometry().bottom() + 1 + 8, width - 66, 13);
    const int buttonTop = m_pill->geometry().bottom() + 1 + 38;
    if (m_wxButton) {
        m_aliButton->move(m_pill->x(), buttonTop);
        m_wxButton->move(m_aliButton->geometry().right() + 1 + 18, buttonTop);
        m_wxButton->show();
    } else {
        m_aliButton->move((width - m_aliButton->width()) / 2, buttonTop);
    }
    // Children added to a parent that is already visible stay hidden until they are shown, which
    // is the case when the products arrive from the server. The field and its label appear with
    // the pill.
    for (QWidget *widget :
         {m_pill, static_cast<QWidget *>(m_limitLabel), static_cast<QWidget *>(m_aliButton)})
        widget->show();
    // Kept as the normal length of the page, to which notifyHideKeyboard returns. A button 43 high
    // that starts at 467 has its bottom at 509, so the content is 549 high unless the screen is
    // higher.
    m_contentHeight = std::max(ScreenMetrics::current().height, m_aliButton->geometry().bottom() + 40);
    m_content->resize(width, m_contentHeight);
}

// Switches from a typed amount back to a tile. The price is set last, because reloadTipLabel(0)
// may have put "0" there while no tile was highlighted.
void MyCoinCtrl::selectMoneyAction(int tileIndex)
{
    Keyboard::endEditing(this);
    {
        // Clearing the field would otherwise run textFieldDidChange; the labels are reset once, by
        // the call below.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    reloadTipLabel(0);
    // Typing removes the highlight, so the first tap on a tile after it comes through here. A tap
    // on the tile already highlighted keeps the product and just sets its price again.
    if (tileIndex != m_grid->highlighted()) {
        m_grid->setHighlighted(tileIndex);
        if (ProductModel *product = m_grid->productOf(tileIndex))
            m_selectProductModel = product;
    }
    if (m_selectProductModel)
        m_lastPrice = priceOf(m_selectProductModel);
}

// The highlight must go first: reloadTipLabel resets the amount only when no tile is highlighted,
// so in the other order an empty field would leave the tile's price ready to be paid.
void MyCoinCtrl::textFieldDidBeginEditing()
{
    m_grid->setHighlighted(-1);
    textFieldDidChange();
}

// Keeps the "¥" in front of any digits. Typing 5 gives "¥5", and deleting the sign from "¥5" puts
// it back. An empty field stays empty, so the placeholder can show again.
void MyCoinCtrl::textFieldDidChange()
{
    QString text = m_field->text();
    if (!text.isEmpty() && !text.startsWith(QStringLiteral("¥"))) {
        // Without the blocker, setText would emit textChanged and run this method again inside
        // itself.
        const QSignalBlocker blocker(m_field);
        text.prepend(QStringLiteral("¥"));
        m_field->setText(text);
    }
    reloadTipLabel(text.isEmpty() ? 0 : wallet::leadingInteger(text.mid(1)));
}

// Takes whole yuan. One yuan is 10 coins and 100 fen, so 25 shows "250币" and makes the amount
// "2500".
void MyCoinCtrl::reloadTipLabel(qint64 value)
{
    if (value > 0) {
        m_valueLabel->setText(QStringLiteral("%1币").arg(value * 10));
        m_valueLabel->setStyleSheet(QStringLiteral("color: #ff7043;"));
        m_lastPrice = QString::number(value * 100);
        return;
    }
    m_valueLabel->setText(QStringLiteral("0币"));
    m_valueLabel->setStyleSheet(QStringLiteral("color: #999999;"));
    // Only the field's own amount is reset; a chosen tile keeps its amount until the field is edited.
    if (m_grid && m_grid->highlighted() < 0)
        m_lastPrice = QStringLiteral("0");
}

void MyCoinCtrl::zfbPayBtnAction()
{
    startPay(true);
}

void MyCoinCtrl::wxPayBtnAction()
{
    startPay(false);
}

// Both buttons end here. The amount comes from m_lastPrice, so it does not matter whether a tile
// or the field set it; "2500" gives 250 coins, and both numbers go to the payment manager as text.
void MyCoinCtrl::startPay(bool alipay)
{
    const qint64 amount = wallet::leadingInteger(m_lastPrice);
    const qint64 coins = amount / 10;
    // Nothing to pay is never an order, whatever the configured minimum says.
    const qint64 minimum = std::max<qint64>(payLimit(), 1);
    // The minimum is compared in coins. With no configured minimum it is 1, so an amount below 10
    // fen comes out as 0 coins and is refused.
    if (coins < minimum) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("至少购买%1娃娃币").arg(minimum));
        return;
    }
    TalkingDataManager::shareInstance().sendBaseMessage(alipay ? QStringLiteral("支付欲宝支付")
                                                               : QStringLiteral("微信欲支付"));
    const QString coinText = QString::number(coins);
    const QString amountText = QString::number(amount);
    if (alipay)
        AliPayManager::shareInstance()->startAliPayCoinNumber(coinText, amountText,
                                                              QStringLiteral("Zendoro_娃娃币x%1").arg(coins));
    else
        WXPayManager::shareInstance()->startWxPayCoinNumber(coinText, amountText,
                                                            QStringLiteral("Zendoro_娃娃币X%1").arg(coins));
}

void MyCoinCtrl::updateFinacy()
{
    getCoinsReq();
}

// Stores and shows the balance. The answer is dropped if the screen has gone, a refusal goes to
// showFail, and a reply that is neither success nor refusal changes nothing.
void MyCoinCtrl::getCoinsReq()
{
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()}};
    QPointer<MyCoinCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("wallet/coin/get"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            if (wallet::isOk(reply)) {
                const QJsonValue data = reply.value(QStringLiteral("data"));
                if (!data.isDouble() && !data.isString())
                    return; // no balance to show: the last known one stays
                const QString coins = textForm(data);
                // Stored before it is shown, so the next recharge page starts with this balance.
                DataUtil::setRemainCoins(coins);
                if (guard->m_balanceLabel)
                    guard->showBalance(coins);
            } else if (wallet::isFail(reply)) {
                wallet::showFail(guard, reply);
            }
        },
        [](const HttpError &) { wallet::showNetworkFail(); });
}

// Without an address, or outside a navigation controller, a tap on the banner does nothing.
void MyCoinCtrl::turnAdPage()
{
    if (m_activityUrl.isEmpty() || !navigationController())
        return;
    auto *web = new WebCtrl;
    web->setUrl(m_activityUrl);
    web->setIsVrJump(false);
    web->setTitleStr(QStringLiteral("充值活动详情"));
    navigationController()->pushViewController(web, true);
}

void MyCoinCtrl::payHisBtnAction()
{
    if (!navigationController())
        return;
    auto *bills = new SaleHistoryCtrl;
    bills->setTypeStr(QStringLiteral("PayHistory"));
    navigationController()->pushViewController(bills, true);
}

// Works from the chosen product and not from m_lastPrice, so an amount typed into the field plays
// no part here.
void MyCoinCtrl::payBtnAction()
{
    if (!m_selectProductModel || priceOf(m_selectProductModel).toLongLong() < 100) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("至少购买100Vemli币"));
        return;
    }
    if (!navigationController())
        return;
    auto *pay = new PayCtrl;
    pay->setProdouctModel(m_selectProductModel);
    navigationController()->pushViewController(pay, true);
}

void MyCoinCtrl::helpAction()
{
    if (navigationController())
        navigationController()->pushViewController(new PayRuleCtrl, true);
}

// Editing ends first, while the screen is still in place. A screen marked m_isVRJump is dismissed
// together with its navigation; otherwise it is popped off the stack.
void MyCoinCtrl::backButtonAction()
{
    Keyboard::endEditing(this);
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    if (m_isVRJump)
        navigation->dismissViewControllerAnimated(true);
    else
        navigation->popViewControllerAnimated(true);
}

// Acts only while this screen shows and its amount field has the focus, so a keyboard opened for
// another field does not move the page.
void MyCoinCtrl::notifyShowKeyboard(const QRect &frame)
{
    if (!m_aliButton || !isOnScreen() || !m_field || !m_field->hasFocus())
        return;
    const int buttonBottom = m_aliButton->geometry().bottom() + 1;
    const int scrollTop = m_scroll->geometry().top();
    if (frame.top() >= buttonBottom + scrollTop)
        return;
    // The button's place is measured within the content and does not change with scrolling, so a
    // repeated notification gives the same offset. With the button's lower edge at 510, the scroll
    // area starting at 60 and the keyboard at 400, the page moves up by 170 and the button ends
    // right above the keyboard.
    const int offset = buttonBottom - frame.top() + scrollTop;
    // The page must be long enough to move that far, as a phone's scroll view would be with the keyboard
    // as its bottom inset.
    m_content->resize(m_content->width(), std::max(m_contentHeight, offset + m_scroll->viewport()->height()));
    // Set after the resize, because a scroll bar limits its value to the range that the content's
    // height allows.
    m_scroll->verticalScrollBar()->setValue(offset);
}

// Undoes both changes of notifyShowKeyboard. Before the pay views are placed m_contentHeight may
// still be 0, and the content then keeps its size.
void MyCoinCtrl::notifyHideKeyboard()
{
    if (!m_scroll)
        return;
    m_scroll->verticalScrollBar()->setValue(0);
    if (m_content && m_contentHeight > 0)
        m_content->resize(m_content->width(), m_contentHeight);
}
