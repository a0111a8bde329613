/*
 * Lets the player exchange points for coins by picking a product tile or typing an amount. Loading
 * the screen builds the score header and requests the products; the reply then builds the tiles,
 * the input field and the confirm button. Tiles and field both write to m_lastPrice, which holds a
 * number of coins as text despite its name, and the confirm steps read the amount from there.
 * After a successful exchange the stored points are lowered at once, both balances are read back
 * from the server, and a notice leads out of the screen.
 */
#include "wallet/ChangeCoinsCtrl.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/ProductModel.h"
#include "wallet/ProductTileGrid.h"
#include "wallet/WalletReplies.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"
#include "widgets/OverlayRequest.h"
#include "widgets/ScreenRotationViewController.h"

#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace clawplay;

namespace {

constexpr int kScoreBlockHeight = 104;
constexpr int kProductAreaHeight = 110;
// Used for the cost line, the question and the local subtraction. The request itself carries only
// the coins, so 7 coins are shown as 70 points but sent as 7.
constexpr int kPointsPerCoin = 10;

// Shows the shared two-button alert, centred, 285 x 174; `ok` runs on "确定" before it closes.
void showQuestion(const QString &content, std::function<void()> ok)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    const QRect frame((screen.width - 285) / 2, (screen.height - 174) / 2, 285, 174);
    auto *alert = new CustomAlert(frame,
                                  QJsonObject{{QStringLiteral("title"), QStringLiteral("提示")},
                                              {QStringLiteral("content"), content},
                                              {QStringLiteral("cancel_btn_name"), QStringLiteral("取消")},
                                              {QStringLiteral("ok_btn_name"), QStringLiteral("确定")}},
                                  QStringLiteral("Normal"));
    // The blocks are stored in the alert itself, so they hold a guarded pointer that turns null
    // once the alert is gone.
    QPointer<CustomAlert> guard(alert);
    alert->setNormalCancelBlock([guard] {
        if (guard)
            guard->hideCustomAlert();
    });
    // The alert is told to hide first, and ok runs after that. With an empty ok, as for the
    // minimum-amount hint, both buttons merely dismiss the alert.
    alert->setNormalOkBlock([guard, ok] {
        if (guard)
            guard->hideCustomAlert();
        if (ok)
            ok();
    });
    alert->showCustomAlert();
}

} // namespace

ChangeCoinsCtrl::ChangeCoinsCtrl(QWidget *parent) : ViewController(parent) {}

ChangeCoinsCtrl::~ChangeCoinsCtrl() = default;

void ChangeCoinsCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("ChangeCoinsCtrl"));
    setBackgroundColor(RavaveTools::colorForHex(QStringLiteral("#eeeeee")));
    // Under another kind of navigation controller, or none, the screen simply gets no title and no
    // back handler.
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("兑换娃娃币"));
        // The navigation controller keeps this handler and can outlive the screen, so the screen
        // is reached through a guard.
        QPointer<ChangeCoinsCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backButtonAction();
        });
    }
    initViews();
    // The field, the cost line and the confirm button do not exist until this request succeeds;
    // code that runs earlier must expect them to be null.
    getavailableRechargeReq(false);
}

void ChangeCoinsCtrl::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The stored points may have changed while another screen was in front.
    showScores();
}

void ChangeCoinsCtrl::mousePressEvent(QMouseEvent *event)
{
    // A press beside the field closes the keyboard.
    Keyboard::endEditing(this);
    ViewController::mousePressEvent(event);
}

bool ChangeCoinsCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // QLineEdit has no signal for gaining focus, so it is caught here. The event is still passed
    // on, or the field would not react to it.
    if (watched == m_field && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing();
    return ViewController::eventFilter(watched, event);
}

void ChangeCoinsCtrl::initViews()
{
    const int width = ScreenMetrics::current().width;
    auto *caption = new QLabel(QStringLiteral("可兑换积分"), this);
    caption->setFont(boldSystemFont(13));
    caption->setStyleSheet(QStringLiteral("color: #666666;"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, ScreenRotationViewController::kBarHeight + 21, width, 14);
    m_scoreLabel = new TwoColourLabel(this);
    m_scoreLabel->setObjectName(QStringLiteral("scoreLabel"));
    m_scoreLabel->setAlignment(Qt::AlignCenter);
    m_scoreLabel->setBaseFont(boldSystemFont(34));
    m_scoreLabel->setBaseColour(RavaveTools::colorForHex(QStringLiteral("#ff7043")));
    // QRect::bottom() is top + height - 1, hence the + 1. The caption starts 21 below the bar and
    // is 14 high, so the score starts at 21 + 14 + 13 = 48 below the bar.
    m_scoreLabel->setGeometry(0, caption->geometry().bottom() + 1 + 13, width, 35);
    showScores();
}

void ChangeCoinsCtrl::showScores()
{
    // Without a stored balance the label shows "0" instead of staying blank.
    if (m_scoreLabel)
        m_scoreLabel->setText(DataUtil::scores().isEmpty() ? QStringLiteral("0") : DataUtil::scores());
}

void ChangeCoinsCtrl::getavailableRechargeReq(bool isHaveActivity)
{
    Q_UNUSED(isHaveActivity);
    QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                       {QStringLiteral("uuid"), DataUtil::uuid()},
                       {QStringLiteral("type"), 4}};
    // The reply can arrive after the screen has been closed; the guard then makes it a no-op.
    QPointer<ChangeCoinsCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("coin/order/product/info"), QStringLiteral("POST"),
        params, std::nullopt,
        [guard](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            if (!wallet::isOk(reply)) {
                if (wallet::isFail(reply))
                    wallet::showFail(guard, reply);
                return;
            }
            qDeleteAll(guard->m_productArray);
            guard->m_productArray.clear();
            // A missing "data" reads as an empty array and entries that are not objects are
            // skipped. With no products left, the field and button are still built, so an amount
            // can be typed.
            for (const QJsonValue &item : reply.value(QStringLiteral("data")).toArray()) {
                if (item.isObject())
                    guard->m_productArray.append(BaseModel::create<ProductModel>(item, guard));
            }
            guard->creatSaleView(guard->m_productArray);
        },
        [](const HttpError &) { wallet::showNetworkFail(); });
}

// Can run again for a later product list: the tiles are refilled each time, while the grid and the
// input controls are created only once.
void ChangeCoinsCtrl::creatSaleView(const QList<ProductModel *> &products)
{
    const int width = ScreenMetrics::current().width;
    const int productTop = ScreenRotationViewController::kBarHeight + kScoreBlockHeight;
    if (!m_grid) {
        m_grid = new ProductTileGrid(this);
        connect(m_grid, &ProductTileGrid::tileTapped, this, &ChangeCoinsCtrl::selectMoneyAction);
    }
    // The caption shows the product's own price as points; it is not worked out from
    // kPointsPerCoin.
    m_grid->showProducts(products, width, productTop, kProductAreaHeight, [](const ProductModel *p) {
        return QStringLiteral("消耗%1积分").arg(wallet::displayText(p->price()));
    });
    // The first product is selected in advance, so confirming works without touching a tile.
    // m_lastPrice takes its coins, not its price.
    if (!products.isEmpty()) {
        m_selectProductModel = products.first();
        m_lastPrice = wallet::displayText(m_selectProductModel->coins());
    }
    // From here on everything is built once; returning early keeps what the player has typed.
    if (m_field)
        return;
    auto *pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("coinAmountPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the rule to the pill, so the line edit inside does not inherit its
    // background and corners.
    pill->setStyleSheet(QStringLiteral("#coinAmountPill { background: #ffffff; border-radius: 21px; }"));
    pill->setGeometry(23, productTop + kProductAreaHeight + 10, width - 46, 42);
    m_field = new QLineEdit(pill);
    m_field->setObjectName(QStringLiteral("coinAmountField"));
    m_field->setFrame(false);
    m_field->setFont(systemFont(14));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: #686868; background: transparent; }"));
    m_field->setPlaceholderText(QStringLiteral("请输入想要兑换娃娃币的数量"));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The number pad types digits only; the limit keeps a pasted text a number the exchange can take.
    m_field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_field));
    m_field->setGeometry(18, 11, pill->width() - 38, 20);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { textFieldDidChange(); });
    // Widgets added to a parent that is already visible stay hidden until shown, and this code
    // runs from a network reply. The same goes for the label and button below.
    pill->show();

    m_costLabel = new QLabel(this);
    m_costLabel->setObjectName(QStringLiteral("costLabel"));
    m_costLabel->setTextFormat(Qt::PlainText);
    m_costLabel->setFont(systemFont(14));
    m_costLabel->setStyleSheet(QStringLiteral("color: #686868;"));
    m_costLabel->setGeometry(43, pill->geometry().bottom() + 1 + 8, width, 15);
    m_costLabel->show();

    m_okButton = new QPushButton(QStringLiteral("确认兑换"), this);
    m_okButton->setObjectName(QStringLiteral("okChangeButton"));
    m_okButton->setFont(boldSystemFont(17));
    m_okButton->setCursor(Qt::PointingHandCursor);
    m_okButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; border: none; border-radius: 22px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0.35,"
                       " stop:0 #FF8E6E, stop:0.55 #FF7A65, stop:1 #FF6B53); }"));
    m_okButton->setGeometry((width - 238) / 2, m_costLabel->geometry().bottom() + 1 + 45, 238, 45);
    connect(m_okButton, &QPushButton::clicked, this, &ChangeCoinsCtrl::okChangeBtnAction);
    m_okButton->show();
}

void ChangeCoinsCtrl::selectMoneyAction(int tileIndex)
{
    // Tapping the tile that is already highlighted leaves the field and the selection alone.
    if (tileIndex != m_grid->highlighted()) {
        Keyboard::endEditing(this);
        m_grid->setHighlighted(tileIndex);
        // A tile without a product leaves the earlier selection in place.
        if (ProductModel *product = m_grid->productOf(tileIndex))
            m_selectProductModel = product;
        // Clearing the field would otherwise emit textChanged, and textFieldDidChange() would
        // treat it as typing: m_lastPrice would become empty and the cost line would be rewritten.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    // Sits outside the branch above so that a repeated tap also sets the amount back to the
    // selected product's coins.
    if (m_selectProductModel)
        m_lastPrice = wallet::displayText(m_selectProductModel->coins());
}

void ChangeCoinsCtrl::textFieldDidBeginEditing()
{
    // Once the field has focus its text is the amount, even before a digit is typed; the tile's
    // coins no longer count.
    m_lastPrice = m_field->text();
    // With no tile highlighted, the next tap on a tile counts as a change, including a tap on the
    // one chosen before.
    m_grid->setHighlighted(-1);
}

void ChangeCoinsCtrl::textFieldDidChange()
{
    m_lastPrice = m_field->text();
    m_costLabel->setText(
        QStringLiteral("消耗 %1积分").arg(wallet::leadingInteger(m_lastPrice) * kPointsPerCoin));
}

void ChangeCoinsCtrl::okChangeBtnAction()
{
    Keyboard::endEditing(this);
    const qint64 coins = wallet::leadingInteger(m_lastPrice);
    // Stops an empty or zero amount here, before the question is asked. The hint gets no action,
    // so nothing is sent.
    if (coins <= 0) {
        showQuestion(QStringLiteral("至少兑换1娃娃币"), {});
        return;
    }
    QPointer<ChangeCoinsCtrl> guard(this);
    // The points come first and the coins second: an amount of 5 asks about 50 points for 5 coins.
    showQuestion(QStringLiteral("确认将 %1 积分兑换成 %2 娃娃币？").arg(coins * kPointsPerCoin).arg(coins),
                 [guard] {
                     if (guard)
                         guard->scoreChangeToCoinReq();
                 });
}

void ChangeCoinsCtrl::scoreChangeToCoinReq()
{
    // The amount is read from m_lastPrice again, not handed over by the question, so code that
    // changes it while the question is open changes what is sent.
    const qint64 coins = wallet::leadingInteger(m_lastPrice);
    if (coins <= 0)
        return;
    // Remembers the amount sent for the subtraction in readBalancesBack(), since m_lastPrice may
    // have moved on by the time the reply arrives.
    m_pendingCoins = coins;
    // The number the player confirmed, not the text as typed ("007" asks for 7).
    QPointer<ChangeCoinsCtrl> guard(this);
    OverlayRequest::post(
        QStringLiteral("wallet/score/to/coin"), {{QStringLiteral("coin"), QString::number(coins)}},
        QStringLiteral("加载中.."), this,
        [guard](const QJsonObject &reply) {
            if (wallet::isOk(reply)) {
                guard->readBalancesBack();
                return;
            }
            if (wallet::isFail(reply)) {
                wallet::showFail(guard, reply);
                return;
            }
            // A reply that is neither a success nor a reported failure is shown to the player like
            // a lost connection.
            wallet::showNetworkFail();
        },
        [] { wallet::showNetworkFail(); });
}

void ChangeCoinsCtrl::readBalancesBack()
{
    // The exchange is made: the balances shown from now on are the server's, not a local subtraction.
    // Until both are read back the stored points are lowered by what was spent.
    DataUtil::setScores(
        QString::number(wallet::leadingInteger(DataUtil::scores()) - m_pendingCoins * kPointsPerCoin));
    // With 500 points stored and 7 coins exchanged, the label now shows 430 while the server's
    // figure is on its way.
    showScores();
    QPointer<ChangeCoinsCtrl> guard(this);
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()}};
    // Fetches one balance and hands it to `store` as integer text, but only from a successful
    // reply holding a number or a string. Other outcomes are ignored without an alert, because the
    // exchange itself has succeeded; the locally stored value then stays.
    auto read = [params](const QString &path, std::function<void(const QString &)> store) {
        MyDataService::requestAFURL(
            RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), params, std::nullopt,
            [store](const QJsonValue &value) {
                const QJsonObject reply = value.toObject();
                const QJsonValue data = reply.value(QStringLiteral("data"));
                if (wallet::isOk(reply) && (data.isDouble() || data.isString()))
                    store(QString::number(wallet::leadingInteger(data)));
            },
            [](const HttpError &) {});
    };
    // The balance is stored even if the screen has closed meanwhile; only the label needs the
    // screen.
    read(QStringLiteral("wallet/score/get"), [guard](const QString &scores) {
        DataUtil::setScores(scores);
        if (guard)
            guard->showScores();
    });
    read(QStringLiteral("wallet/coin/get"), [](const QString &coins) { DataUtil::setRemainCoins(coins); });
    // Sent without waiting for the two reads, so a listener should not count on the server's
    // balances being stored yet.
    NotificationCenter::defaultCenter().post(MyScoreCtrl::ChangeCoinSuccessed);
    showSuccess();
}

void ChangeCoinsCtrl::showSuccess()
{
    QPointer<ChangeCoinsCtrl> guard(this);
    // Confirming the notice leaves the screen, provided it still exists by then.
    CustomAlert::showNotice(QSize(285, 174), QStringLiteral("提示"), QStringLiteral("兑换成功"),
                            QStringLiteral("确定"), [guard] {
                                if (guard)
                                    guard->backButtonAction();
                            });
}

void ChangeCoinsCtrl::backButtonAction()
{
    Keyboard::endEditing(this);
    // Without a navigation controller there is nothing to return to, and the screen stays.
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}
