// Buying coins on the recharge screen against the local back-end: the products (the tapped tile's product
// is the one ordered), the custom amount and its limits, and a coin order through each payment stand-in
// (paid, cancelled, failed), credited only by the back-end.
#include "WalletFlow.h"

#include "platform/ui/Keyboard.h"

#include "Screenshots.h"

#include "platform/sdk/AlipayApi.h"
#include "platform/sdk/AlipayDesktop.h"
#include "platform/sdk/AlipayFake.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/TwoColourLabel.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/ProductTileGrid.h"
#include "widgets/LoadViewAccess.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace clawplay;

class TestE2eWalletRecharge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }

    void init()
    {
        m_harness.resetAll();
        auto wechat = std::make_unique<WeChatFake>();
        m_wechat = wechat.get();
        WeChatApi::setInstance(std::move(wechat));
        auto alipay = std::make_unique<AlipayFake>();
        m_alipay = alipay.get();
        AlipayApi::setInstance(std::move(alipay));
        QVERIFY(walletflow::launchSignedIn(m_harness));
    }
    void cleanup()
    {
        LaunchHarness::closeAlerts();
        walletflow::closeCustomAlerts();
        m_harness.quit();
        AlipayApi::setInstance(nullptr);
    }

    void screenShowsBalanceBannerAndProducts()
    {
        MyCoinCtrl *screen = openRecharge();
        QTRY_COMPARE(screen->balanceLabel()->text(), QStringLiteral("100 币"));
        ProductTileGrid *grid = screen->tileGrid();
        // The reply's last product first, two a row; the first tile chosen.
        QCOMPARE(grid->count(), 6);
        QCOMPARE(grid->tile(0)->findChildren<QLabel *>().at(0)->text(), QStringLiteral("3280 币"));
        QCOMPARE(grid->tile(0)->findChildren<QLabel *>().at(1)->text(), QStringLiteral("¥ 328.00"));
        QCOMPARE(grid->tile(5)->findChildren<QLabel *>().at(0)->text(), QStringLiteral("60 币"));
        QCOMPARE(grid->highlighted(), 0);
        // The chosen tile's price is held in fen: ¥ 328.00 is "32800". The first tile is chosen
        // without a tap, so there is a price to pay from the start.
        QCOMPARE(screen->lastPrice(), QStringLiteral("32800"));
        // Equal heights put tiles 0 and 1 on one row, and tile 2 further down starts the next,
        // which makes two a row.
        QCOMPARE(grid->tile(1)->mapTo(screen, QPoint()).y(), grid->tile(0)->mapTo(screen, QPoint()).y());
        QVERIFY(grid->tile(2)->mapTo(screen, QPoint()).y() > grid->tile(0)->mapTo(screen, QPoint()).y());
        // The banner under the balance block, the product area under the banner.
        QTRY_VERIFY(screen->bannerView() && screen->bannerView()->isVisible());
        QCOMPARE(screen->bannerView()->geometry(), QRect(10, 104, 375 - 20, 90));
        // The products start 13 below the banner: 104 + 90 + 13 = 207 in the scrolled page.
        // Without a banner they move up to 104, as failedAdvertStillShowsTheProducts checks.
        QCOMPARE(grid->mapTo(screen->scrollView()->widget(), QPoint()).y(), 104 + 90 + 13);
        // With WeChat there: both pay buttons on one line, inside the window.
        QVERIFY(screen->wxPayButton());
        QCOMPARE(screen->wxPayButton()->y(), screen->aliPayButton()->y());
        QVERIFY(screen->window()->rect().contains(
            screen->wxPayButton()->mapTo(screen->window(), screen->wxPayButton()->rect().bottomRight())));
        QVERIFY(walletflow::tap(grid->tile(3)));
        QCOMPARE(grid->highlighted(), 3);
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_recharge")).isEmpty());
    }

    void payThroughEachStandIn_data()
    {
        QTest::addColumn<bool>("alipay");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("coins");
        QTest::addColumn<int>("orderStatus");
        QTest::newRow("WeChat Pay, paid") << false << "0"
                                          << "提示|支付成功！" << 160 << 2;
        QTest::newRow("WeChat Pay, cancelled") << false << "-2"
                                               << "提示|用户退出支付" << 100 << 4;
        QTest::newRow("WeChat Pay, failed") << false << "-1"
                                            << "提示|支付失败" << 100 << 1;
        QTest::newRow("Alipay, paid") << true << "9000"
                                      << "提示|支付成功！" << 160 << 2;
        QTest::newRow("Alipay, cancelled") << true << "6001"
                                           << "提示|用户取消支付" << 100 << 4;
        QTest::newRow("Alipay, failed") << true << "4000"
                                        << "提示|支付失败" << 100 << 1;
    }
    void payThroughEachStandIn()
    {
        QFETCH(bool, alipay);
        QFETCH(QString, answer);
        QFETCH(QString, alert);
        QFETCH(int, coins);
        QFETCH(int, orderStatus);
        MyCoinCtrl *screen = openRecharge();
        QTRY_COMPARE(screen->balanceLabel()->text(), QStringLiteral("100 币"));
        // The six-yuan tile: 60 coins, 600 fen.
        QVERIFY(walletflow::tap(screen->tileGrid()->tile(5)));
        QVERIFY(walletflow::tap(alipay ? screen->aliPayButton() : screen->wxPayButton()));
        if (alipay)
            QTRY_VERIFY(m_alipay->hasOpenPayment());
        else
            QTRY_COMPARE(m_wechat->payRequests().size(), 1);

        const QJsonObject order = lastBody(QStringLiteral("/api/coin/order/create"));
        QCOMPARE(order.value("coinNumber").toString(), QStringLiteral("60"));
        QCOMPARE(order.value("amount").toString(), QStringLiteral("600"));
        QCOMPARE(order.value("orderChannel").toString(),
                 alipay ? QStringLiteral("ALI_APP") : QStringLiteral("WX_APP"));
        // The titles differ between the channels in the case of the x before the number, and the
        // comparison is exact.
        QCOMPARE(order.value("title").toString(),
                 alipay ? QStringLiteral("Zendoro_娃娃币x60") : QStringLiteral("Zendoro_娃娃币X60"));
        const QJsonObject payServer = lastBody(QStringLiteral("/pay/pay/create/order"));
        // The fee sent to the pay server must equal the order's amount, 600 fen, or the buyer
        // would be charged another sum than the one ordered.
        QCOMPARE(payServer.value("totalFee").toString(), QStringLiteral("600"));
        QCOMPARE(payServer.value("channel").toString(), order.value("orderChannel").toString());
        // The bill number is the coin order's id; orderStatusOf uses it below to find this order
        // in the back-end's state.
        QVERIFY(!payServer.value("billNo").toString().isEmpty());
        // Nothing is credited before the payment's result.
        QCOMPARE(walletflow::backendCoins(m_harness), 100);

        if (alipay)
            m_alipay->answer(answer);
        else
            m_wechat->answerPay(answer.toInt());
        QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{alert});
        // Polled because the credit can reach the back-end after the alert is up.
        QTRY_COMPARE(walletflow::backendCoins(m_harness), coins);
        QCOMPARE(orderStatusOf(payServer.value("billNo").toString()), orderStatus);
        // Back from the payment app, the screen shows the balance the back-end holds now.
        QTRY_COMPARE(screen->balanceLabel()->text(), QStringLiteral("%1 币").arg(coins));
    }

    // The price is a QJsonValue so that a row can give a string, a number, null or no value at
    // all.
    void rechargeOrdersTheTappedProduct_data()
    {
        // The reply's products: the one under test, then a 30-yuan one; the screen shows them last first,
        // so the product under test is tile 1.
        QTest::addColumn<QJsonValue>("price");
        QTest::addColumn<QString>("tile");   // its tile's two lines; "" when it is left out
        QTest::addColumn<QString>("amount"); // in fen
        QTest::newRow("whole yuan") << QJsonValue("6") << "65 币|¥ 6.00"
                                    << "600";
        // One decimal is filled up to two on the tile, and the amount is the same price in fen:
        // "6.5" is shown as ¥ 6.50 and ordered as 650.
        QTest::newRow("a price with a fraction") << QJsonValue("6.5") << "65 币|¥ 6.50"
                                                 << "650";
        QTest::newRow("two decimals") << QJsonValue("6.05") << "65 币|¥ 6.05"
                                      << "605";
        QTest::newRow("a number with a fraction") << QJsonValue(6.5) << "65 币|¥ 6.50"
                                                  << "650";
        // Prices that must not be offered. Several start with a readable number, such as "6abc",
        // "1e3" and "6.", so a parser that stops at the first odd character would let them
        // through.
        const QList<std::pair<const char *, QJsonValue>> invalid{
            {"letters after the digits", QJsonValue("6abc")},
            {"an exponent", QJsonValue("1e3")},
            {"negative", QJsonValue("-6")},
            {"zero", QJsonValue("0")},
            {"three decimals", QJsonValue("6.123")},
            {"a point without decimals", QJsonValue("6.")},
            {"empty", QJsonValue("")},
            {"null", QJsonValue(QJsonValue::Null)},
            {"missing", QJsonValue(QJsonValue::Undefined)},
            {"a boolean", QJsonValue(true)},
            {"a negative number", QJsonValue(-6)},
        };
        // The empty tile text is what marks the row as left out for the test below.
        for (const auto &[name, price] : invalid)
            QTest::addRow("left out: %s", name) << price << QString() << QString();
    }
    void rechargeOrdersTheTappedProduct()
    {
        QFETCH(QJsonValue, price);
        QFETCH(QString, tile);
        QFETCH(QString, amount);
        // Set before the screen is opened, because the screen asks for its products then; init()
        // has already reset the back-end, so the other tests keep the usual six.
        m_harness.backend().setState(
            {{"walletProducts", QJsonObject{{"2", QJsonArray{walletflow::product(price, "65"),
                                                             walletflow::product("30", "300")}}}}});
        // No waiting in openRecharge, which expects six products; here one or two come, so the
        // next line waits for the first tile itself.
        MyCoinCtrl *screen = openRecharge(false);
        QTRY_VERIFY(screen->tileGrid() && screen->tileGrid()->count() > 0);
        if (tile.isEmpty()) {
            // Never offered, so never ordered: only the other product is there, and chosen.
            QCOMPARE(walletflow::tileTexts(screen->tileGrid()),
                     QStringList{QStringLiteral("300 币|¥ 30.00")});
            // With the invalid product gone, the 30-yuan one is the first tile and so chosen: 30
            // yuan is 3000 fen.
            QCOMPARE(screen->lastPrice(), QStringLiteral("3000"));
            return;
        }
        QCOMPARE(walletflow::tileTexts(screen->tileGrid()),
                 QStringList({QStringLiteral("300 币|¥ 30.00"), tile}));
        QVERIFY(walletflow::tap(screen->tileGrid()->tile(1)));
        QCOMPARE(screen->tileGrid()->highlighted(), 1);
        QVERIFY(walletflow::tap(screen->wxPayButton()));
        QTRY_COMPARE(m_wechat->payRequests().size(), 1);
        const QJsonObject order = lastBody(QStringLiteral("/api/coin/order/create"));
        QCOMPARE(order.value("amount").toString(), amount);
        // The coins ordered follow from the amount, ten a yuan, and not from the 65 in the
        // product: 600 fen gives 60, 650 gives 65, and 605 gives 60 because the division drops the
        // rest.
        QCOMPARE(order.value("coinNumber").toString(), QString::number(amount.toLongLong() / 10));
        QCOMPARE(lastBody(QStringLiteral("/pay/pay/create/order")).value("totalFee").toString(), amount);
    }

    // `typed` goes in as key presses and `pasted` in one piece through insert(). The expected text
    // includes the yuan sign the field adds; the label is the yuan times 10 and the price the yuan
    // times 100, so 25 gives 250 coins and 2500 fen.
    void customAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("lastPrice");
        QTest::newRow("2 and 5") << "25"
                                 << ""
                                 << "¥25"
                                 << "250币"
                                 << "2500";
        // The yuan sign counts as one of the seven characters, which leaves six digits: the 7 is
        // dropped and 123456 yuan makes 1234560 coins.
        QTest::newRow("seven characters at most") << "1234567"
                                                  << ""
                                                  << "¥123456"
                                                  << "1234560币"
                                                  << "12345600";
        QTest::newRow("letters refused") << "2a5"
                                         << ""
                                         << "¥25"
                                         << "250币"
                                         << "2500";
        // Leading zeros stay in the text, but the value is the number they make, so "00" is worth
        // nothing.
        QTest::newRow("only zeros") << "00"
                                    << ""
                                    << "¥00"
                                    << "0币"
                                    << "0";
        QTest::newRow("paste that fits") << ""
                                         << "12"
                                         << "¥12"
                                         << "120币"
                                         << "1200";
        // A paste that does not fit is refused whole, not cut to length: the field keeps ¥1 and
        // its 100 fen.
        QTest::newRow("paste too long") << "1"
                                        << "1234567"
                                        << "¥1"
                                        << "10币"
                                        << "100";
        // One letter refuses the whole paste, its digit too. The field stays empty, without even
        // the yuan sign.
        QTest::newRow("paste with a letter") << ""
                                             << "1x"
                                             << ""
                                             << "0币"
                                             << "0";
    }
    void customAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, lastPrice);
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->customField()));
        QTRY_VERIFY(screen->customField()->hasFocus());
        // Entering the custom field takes the choice off the tiles, so a tile and a typed amount
        // are never both chosen here.
        QCOMPARE(screen->tileGrid()->highlighted(), -1);
        QTest::keyClicks(screen->customField(), typed);
        if (!pasted.isEmpty())
            screen->customField()->insert(pasted);
        QCOMPARE(screen->customField()->text(), text);
        QCOMPARE(screen->customValueLabel()->text(), label);
        QCOMPARE(screen->lastPrice(), lastPrice);
    }

    // The yuan sign stays behind when the digits are deleted, so the field is not empty then; the
    // value must still fall to zero and not keep the last price, 2500 or 200.
    void deletingTheDigitsLeavesNothingToPay()
    {
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->customField()));
        QTest::keyClicks(screen->customField(), QStringLiteral("25"));
        QTest::keyClick(screen->customField(), Qt::Key_Backspace);
        QTest::keyClick(screen->customField(), Qt::Key_Backspace);
        QCOMPARE(screen->customField()->text(), QStringLiteral("¥"));
        QCOMPARE(screen->customValueLabel()->text(), QStringLiteral("0币"));
        QCOMPARE(screen->lastPrice(), QStringLiteral("0"));
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_recharge_custom")).isEmpty());
    }

    // Both an untouched field and a typed zero must be refused; one yuan makes exactly the 10
    // coins of the minimum and shows that the limit itself is allowed.
    void amountsBelowTheMinimumAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ordered");
        // The configured minimum is 10 coins (one yuan).
        QTest::newRow("nothing typed") << "" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("one yuan") << "1" << true;
    }
    void amountsBelowTheMinimumAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ordered);
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->customField()));
        QTest::keyClicks(screen->customField(), typed);
        m_harness.backend().requests(true);
        // Straight from the typing: the page keeps the pay buttons above the keyboard.
        QVERIFY(walletflow::fingerTap(screen->wxPayButton()));
        if (ordered) {
            QTRY_COMPARE(m_wechat->payRequests().size(), 1);
            QCOMPARE(lastBody(QStringLiteral("/api/coin/order/create")).value("amount").toString(),
                     QStringLiteral("100"));
            return;
        }
        // The alert is waited for first: it shows that the tap has been dealt with, so a count of
        // zero orders afterwards is not just a count taken too early.
        QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|至少购买10娃娃币")});
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/coin/order/create")), 0);
    }

    void keyboardLeavesTheFieldAndPayButtonsInView()
    {
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->customField()));
        QTRY_VERIFY(Keyboard::instance()->isVisible());
        QTest::keyClicks(screen->customField(), QStringLiteral("25"));
        const QRect keyboard = Keyboard::instance()->frame();
        // The window is 667 high and the keyboard stands at its bottom edge, so its top is that
        // height less its own.
        QCOMPARE(keyboard.top(), 667 - Keyboard::kPhoneHeight);
        // The field, the minimum line and both pay buttons stand whole between the bar and the keyboard.
        for (QWidget *widget :
             {screen->customField()->parentWidget(), static_cast<QWidget *>(screen->aliPayButton()),
              static_cast<QWidget *>(screen->wxPayButton())}) {
            // Polled because the page may still be moving up after the keyboard has appeared. The
            // other two checks in the loop follow once the widget is clear of the keyboard.
            QTRY_VERIFY2(LaunchHarness::rectInWindow(widget).bottom() < keyboard.top(),
                         widget->objectName().toLatin1());
            QVERIFY2(LaunchHarness::rectInWindow(widget).top() >= 64, widget->objectName().toLatin1());
            QVERIFY(walletflow::reaches(widget));
        }
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_recharge_keyboard")).isEmpty());
        // A tap on a pay button with the keyboard up orders the typed amount.
        QVERIFY(walletflow::fingerTap(screen->aliPayButton()));
        // The payment is open only after the order has been sent, so the body read next is this
        // tap's: 25 yuan is 2500 fen.
        QTRY_VERIFY(m_alipay->hasOpenPayment());
        QCOMPARE(lastBody(QStringLiteral("/api/coin/order/create")).value("amount").toString(),
                 QStringLiteral("2500"));
        // The keyboard goes, and the page returns.
        Keyboard::endEditing(screen);
        QTRY_COMPARE(screen->scrollView()->verticalScrollBar()->value(), 0);
    }

    void minimumLineFollowsTheConfiguration()
    {
        // The configuration of this launch had not arrived when the screen was built.
        const QJsonValue configuration = RavaveTools::dicFromjsonStr(DataUtil::configMsg());
        ConfigModel::shareInstance()->clear();
        MyCoinCtrl *screen = openRecharge();
        auto *line = screen->findChild<QLabel *>(QStringLiteral("payLimitLabel"));
        QVERIFY(line && walletflow::reaches(line));
        QCOMPARE(line->text(), QStringLiteral("10娃娃币=1元 最低充值0娃娃币"));
        // The label found before is read again without reopening the screen: the screen must
        // follow the configuration while it is shown, from a minimum of 0 to 10.
        ConfigModel::shareInstance()->initWithData(configuration);
        QCOMPARE(line->text(), QStringLiteral("10娃娃币=1元 最低充值10娃娃币"));
    }

    void oneOrderAtATime()
    {
        // A slow order: the overlay is up and the pay button pressed again (by a key, a second tap that
        // got through): one order, one payment.
        m_harness.backend().setFault(QStringLiteral("/api/coin/order/create"), {{"delayMs", 800}}, 1);
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->wxPayButton()));
        // The overlay shows that the first order is under way. Pressing again before that would
        // not test the lock that holds during the order.
        QTRY_VERIFY(LoadViewAccess::shareInstance()->loadingView());
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : screen->window();
        QTest::keyClick(focused, Qt::Key_Space);
        QTest::keyClick(focused, Qt::Key_Return);
        // click() acts on the button directly and does not pass through the overlay as a tap
        // would, so the screen itself must turn the second order away. The Alipay button is tried
        // too, since the lock has to cover both.
        screen->wxPayButton()->click();
        screen->aliPayButton()->click();
        QTRY_COMPARE(m_wechat->payRequests().size(), 1);
        QTRY_VERIFY(!LoadViewAccess::shareInstance()->loadingView());
        // Any second order would have left with the first one, long before the payment came back.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/coin/order/create")), 1);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/pay/pay/create/order")), 1);
        QVERIFY(!m_alipay->hasOpenPayment());
        // Once the payment is handed over, the next order goes.
        QVERIFY(walletflow::tap(screen->wxPayButton()));
        // A second payment request shows that the lock was released; had it stayed on after the
        // first order, the buyer could not pay again on this screen.
        QTRY_COMPARE(m_wechat->payRequests().size(), 2);
    }

    void payServerReplyWithoutThePaymentStartsNone_data()
    {
        QTest::addColumn<bool>("alipay");
        QTest::addColumn<QJsonObject>("reply"); // the pay server's reply
        // A complete reply, from which each WeChat row takes or blanks one field. That way a row
        // can fail for that field alone.
        const QJsonObject wechat{{"partnerId", "1900000109"},   {"prepayId", "wx0123"},
                                 {"packageInfo", "Sign=WXPay"}, {"nonceStr", "ab12"},
                                 {"timestamp", "1700000000"},   {"paySign", "ABCDEF"}};
        for (const char *key : {"prepayId", "partnerId", "paySign"}) {
            QJsonObject without = wechat;
            without.remove(QLatin1String(key));
            QTest::addRow("WeChat Pay without %s", key) << false << without;
            // A null value leaves the key in place, so a check that merely looks for the key would
            // accept it; the reply has to be refused all the same.
            QJsonObject blank = wechat;
            blank.insert(QLatin1String(key), QJsonValue::Null);
            QTest::addRow("WeChat Pay with a null %s", key) << false << blank;
        }
        QTest::newRow("Alipay without an order string") << true << QJsonObject{};
        QTest::newRow("Alipay with an empty order string") << true << QJsonObject{{"orderString", ""}};
        // A value of the wrong type counts as no order string, just like a missing or empty one.
        QTest::newRow("Alipay with a number for the order string") << true << QJsonObject{{"orderString", 5}};
    }
    void payServerReplyWithoutThePaymentStartsNone()
    {
        QFETCH(bool, alipay);
        QFETCH(QJsonObject, reply);
        m_harness.backend().setFault(QStringLiteral("/pay/pay/create/order"), {{"body", reply}});
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(alipay ? screen->aliPayButton() : screen->wxPayButton()));
        // The alert comes where the payment would have been handed over.
        QTRY_COMPARE(LaunchHarness::alertTexts(),
                     QStringList{QStringLiteral("提示|支付订单创建失败，请稍后再试")});
        QVERIFY(m_wechat->payRequests().isEmpty());
        QVERIFY(!m_alipay->hasOpenPayment());
    }

    // A refusal by the back-end ends the purchase at its first step: its own message is shown, the
    // recharge screen stays on top, and the pay server is not asked for a payment.
    void refusedOrderShowsItsMessageAndStops()
    {
        m_harness.backend().setFault(
            QStringLiteral("/api/coin/order/create"),
            {{"body", QJsonObject{{"status", "FAIL"},
                                  {"error", QJsonArray{QJsonObject{{"errorCode", "01-006-002"},
                                                                   {"errorMessage", "登录已失效"}}}}}}});
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(walletflow::tap(screen->aliPayButton()));
        QTRY_COMPARE(LaunchHarness::alertTexts(), QStringList{QStringLiteral("提示|登录已失效")});
        QCOMPARE(m_harness.topScreen(), screen);
        QCOMPARE(m_harness.requestCount(QStringLiteral("/pay/pay/create/order")), 0);
        QVERIFY(!m_alipay->hasOpenPayment());
    }

    void payServerRefusalStartsNoPayment()
    {
        m_harness.backend().setFault(QStringLiteral("/pay/pay/create/order"),
                                     {{"body", QJsonObject{{"errDetail", "签名错误"}}}});
        MyCoinCtrl *screen = openRecharge();
        // Cleared just before the tap, so the events checked below come from this purchase and not
        // from the launch or from opening the screen.
        m_harness.analytics().clear();
        QVERIFY(walletflow::tap(screen->wxPayButton()));
        QTRY_COMPARE(LaunchHarness::alertTexts().size(), 1);
        QVERIFY(m_wechat->payRequests().isEmpty());
        QTRY_VERIFY(
            m_harness.eventNames().contains(QStringLiteral("wechatCreatePayServerOrderServerFail|10001")));
        // The events must not carry the session or the request's signature, which would otherwise
        // leave the app with the analytics. An event without parameters is read as an empty object
        // and passes.
        for (const auto &event : m_harness.analytics().events()) {
            const QJsonObject parameters = event.parameters.value_or(QJsonObject());
            QVERIFY2(!parameters.contains("uuid") && !parameters.contains("appSign"), qPrintable(event.name));
        }
    }

    void withoutThePaymentAppsTheScreenSaysSo()
    {
        WeChatApi::setInstance(nullptr);
        AlipayApi::setInstance(nullptr);
        QVERIFY(walletflow::launchSignedIn(m_harness));
        MyCoinCtrl *screen = openRecharge();
        QVERIFY(!screen->wxPayButton());
        // Without WeChat its button is not built and the Alipay button moves to the middle of the
        // 375-wide window, at 187.
        QCOMPARE(screen->aliPayButton()->geometry().center().x(), 375 / 2);
        QVERIFY(walletflow::tap(screen->aliPayButton()));
        QTRY_COMPARE(LaunchHarness::alertTexts(),
                     QStringList{QStringLiteral("提示|本机没有支付宝，无法使用支付宝支付")});
        // The missing app is noticed before anything is sent, so no unpaid order is left on the
        // back-end.
        QCOMPARE(m_harness.requestCount(QStringLiteral("/api/coin/order/create")), 0);
        QVERIFY(!saveScreenshot(screen->window(), QStringLiteral("wallet_recharge_no_wechat")).isEmpty());
    }

    void failedAdvertStillShowsTheProducts()
    {
        m_harness.backend().setFault(QStringLiteral("/api/coin/order/ad"), {{"drop", true}});
        // The wait is done on the next line instead, because the point is that the products come
        // although the advert's request is dropped.
        MyCoinCtrl *screen = openRecharge(false);
        QTRY_COMPARE(screen->tileGrid() ? screen->tileGrid()->count() : 0, 6);
        QVERIFY(!screen->bannerView());
        QCOMPARE(screen->tileGrid()->mapTo(screen->scrollView()->widget(), QPoint()).y(), 104);
    }

private:
    // Opens a new recharge screen on top of the launched app. Pass false when the back-end offers
    // other than six products, or when the test does its own waiting.
    MyCoinCtrl *openRecharge(bool waitForProducts = true)
    {
        auto *screen = new MyCoinCtrl;
        walletflow::push(m_harness, screen);
        if (waitForProducts)
            [&] {
                // The comparison macro leaves its function with a plain return on failure, which
                // would not compile in a function returning a pointer; hence the lambda. After a
                // failure the screen is still returned.
                QTRY_COMPARE_WITH_TIMEOUT(screen->tileGrid() ? screen->tileGrid()->count() : 0, 6, 10000);
            }();
        return screen;
    }
    // Gives the body of the latest request to the path. With no such request it is an empty
    // object, whose fields read as empty texts, so the callers' comparisons fail instead of
    // crashing.
    QJsonObject lastBody(const QString &path)
    {
        const QJsonArray requests = m_harness.backend().requestsTo(path);
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject().value("body").toObject();
    }
    // An order the back-end does not know gives -1, which none of the expected statuses equals.
    int orderStatusOf(const QString &orderId)
    {
        for (const QJsonValue &order : m_harness.backend().state().value("coinOrders").toArray()) {
            if (order.toObject().value("orderId").toString() == orderId)
                return order.toObject().value("status").toInt();
        }
        return -1;
    }

    LaunchHarness m_harness;
    WeChatFake *m_wechat = nullptr;
    AlipayFake *m_alipay = nullptr;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eWalletRecharge)
#include "tst_e2e_wallet_recharge.moc"
