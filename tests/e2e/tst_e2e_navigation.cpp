// Every screen a player can reach, there and back: from the lobby, each screen the lobby opens by name and
// each row of the personal page, one level deeper (or two) where the screen leads on, then back to the
// screen below with the back arrow or with the back key (Esc), screen after screen down to the lobby. Each
// step is checked on the window: the screen expected is the one drawn there, in its place.
#include "LaunchHarness.h"
#include "SignInFlow.h"
#include "WalletFlow.h"

#include "lobby/HomeCtrl.h"
#include "personal/MessageCtrl.h"
#include "personal/MessageListView.h"
#include "personal/MyCtrl.h"
#include "personal/StaticTableView.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "wallet/ChangeCoinsCtrl.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/PagedList.h"
#include "wallet/RowListView.h"
#include "wallet/SaleHistoryCtrl.h"
#include "widgets/LoadViewAccess.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QtTest>

using namespace clawplay;

namespace {

// The stacked screen drawn at `point` of the window (a screen embedded in another counts as that one),
// or nullptr when something else lies on top there.
ViewController *screenAt(QPoint point)
{
    QWidget *window = Window::current();
    for (QWidget *widget = window ? window->childAt(point) : nullptr; widget;
         widget = widget->parentWidget()) {
        auto *screen = qobject_cast<ViewController *>(widget);
        if (screen && qobject_cast<NavigationController *>(screen->parentViewController()))
            return screen;
    }
    return nullptr;
}

// `screen` is the one the player sees: it fills the window, and its top, middle and bottom are its own.
bool shownOnWindow(const ViewController *screen)
{
    if (!screen || !screen->isVisible() || screen->mapTo(Window::current(), QPoint()) != QPoint() ||
        screen->size() != Window::current()->size())
        return false;
    for (const QPoint point : {QPoint(187, 10), QPoint(187, 333), QPoint(187, 650)}) {
        if (screenAt(point) != screen)
            return false;
    }
    return true;
}

// Nothing covers the screens: no loading overlay, no alert.
bool uncovered()
{
    return !LoadViewAccess::shareInstance()->loadingView() && LaunchHarness::alertTexts().isEmpty() &&
           walletflow::customAlerts().isEmpty();
}

QJsonArray coinOrders()
{
    QJsonArray list;
    for (int i = 0; i < 3; ++i)
        list.append(QJsonObject{{"orderId", QStringLiteral("CO2612%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {"userId", "10001"},
                                {"channel", "WX_APP"},
                                {"amount", 600},
                                {"coinNumber", 60},
                                {"status", 2},
                                {"createTime", "2026-12-16 10:00:00"}});
    return list;
}

} // namespace

class TestE2eNavigation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_harness.startBackend());
        m_harness.resetAll();
        m_harness.backend().setState({{"coinOrders", coinOrders()}});
        walletflow::setBackendPoints(m_harness, 100000);
        m_harness.launch();
        Animations::setEnabled(false);
        QTRY_VERIFY_WITH_TIMEOUT(signinflow::launchChainDone(), 10000);
        QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
        QTest::mouseClick(m_harness.top<SelectLoginCtrl>()->normalButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        signinflow::signInOnForm(m_harness.top<LoginCtrl>(), QStringLiteral("demo01"),
                                 QStringLiteral("demo1234"));
        QTRY_VERIFY_WITH_TIMEOUT(m_harness.top<HomeCtrl>(), 10000);
        m_lobby = m_harness.top<HomeCtrl>();
    }
    void init()
    {
        // Each row starts from the lobby, whatever the row before left.
        QVERIFY(m_lobby);
        LaunchHarness::closeAlerts();
        walletflow::closeCustomAlerts();
        m_lobby->navigationController()->popToRootViewControllerAnimated(false);
        QTRY_VERIFY_WITH_TIMEOUT(shownOnWindow(m_lobby) && uncovered(), 10000);
    }
    void cleanupTestCase() { m_harness.quit(); }

    void everyScreenThereAndBack_data()
    {
        QTest::addColumn<QString>("way");    // "name": the lobby opens it by name; "personal": a row of
                                             // the personal page, opened from the lobby's "my" button
        QTest::addColumn<QString>("target"); // the name, or "section,row"
        QTest::addColumn<QStringList>("deeper");
        QTest::addColumn<bool>("byKey");

        // Where each screen leads on (the steps are taken in turn, each from the screen the last one
        // showed).
        const QHash<QString, QStringList> deeper{
            {QStringLiteral("MyCtrl"), {QStringLiteral("personalRow:0,0")}},
            {QStringLiteral("MyCtrl_NoInviga"), {QStringLiteral("personalRow:0,0")}},
            {QStringLiteral("MyCoinCtrl"), {QStringLiteral("barRight"), QStringLiteral("firstBill")}},
            {QStringLiteral("SetContainerCtrl"), {QStringLiteral("settingsRow:1")}},
            {QStringLiteral("MyScoreCtrl"), {QStringLiteral("exchangeButton")}},
            {QStringLiteral("MyDollCtrl"), {QStringLiteral("barRight")}},
            {QStringLiteral("MessageCtrl"), {QStringLiteral("firstMessage")}},
        };
        QStringList names = HomeCtrl::storyboardIdentifiers() + HomeCtrl::openableClassNames();
        for (const QString &name : std::as_const(names)) {
            for (const bool byKey : {false, true}) {
                QTest::addRow("%s, %s", qPrintable(name), byKey ? "back key" : "back arrow")
                    << "name" << name << deeper.value(name) << byKey;
            }
        }
        // The journeys that stranded players: an exchange made and confirmed, returning to the points page.
        for (const bool byKey : {false, true}) {
            QTest::addRow("MyScoreCtrl, an exchange made, %s", byKey ? "back key" : "back arrow")
                << "name"
                << "MyScoreCtrl" << QStringList{"exchangeButton", "exchange"} << byKey;
        }
        const QList<std::pair<const char *, QStringList>> rows{
            {"0,0", {QStringLiteral("barRight"), QStringLiteral("firstBill")}}, // 我的娃娃币
            {"0,1", {}},                                                        // 娃娃币账单
            {"0,2", {QStringLiteral("exchangeButton")}},                        // 我的积分
            {"0,3", {QStringLiteral("barRight")}},                              // 我的娃娃
            {"1,0", {}},                                                        // 我的邀请码
            {"2,0", {QStringLiteral("firstMessage")}},                          // 消息
            {"2,1", {}},                                                        // 设置
            {"2,2", {}},                                                        // 客服中心
            {"2,3", {}},                                                        // 反馈中心
        };
        for (const auto &[row, steps] : rows) {
            for (const bool byKey : {false, true}) {
                QTest::addRow("personal page row %s, %s", row, byKey ? "back key" : "back arrow")
                    << "personal" << QString::fromLatin1(row) << steps << byKey;
            }
        }
    }

    void everyScreenThereAndBack()
    {
        QFETCH(QString, way);
        QFETCH(QString, target);
        QFETCH(QStringList, deeper);
        QFETCH(bool, byKey);

        // The screens passed, the lobby first; each step adds the screen it showed.
        QList<QPointer<ViewController>> trail{QPointer<ViewController>(m_lobby.data())};
        if (way == QLatin1String("name")) {
            QVERIFY2(m_lobby->gotoCtrByName(target), "the lobby opened nothing");
            QVERIFY(arrived(trail));
        } else {
            QVERIFY(walletflow::tap(m_lobby->myBtn()));
            QVERIFY(arrived(trail));
            deeper.prepend(QStringLiteral("personalRow:") + target);
        }
        for (const QString &step : std::as_const(deeper)) {
            QVERIFY2(takeStep(step), qPrintable(step));
            QVERIFY2(arrived(trail), qPrintable(step));
        }

        // Back, one screen at a time, down to the lobby.
        while (trail.size() > 1) {
            QPointer<ViewController> leaving = trail.takeLast();
            QTRY_VERIFY_WITH_TIMEOUT(uncovered(), 10000);
            QVERIFY(leaving && shownOnWindow(leaving));
            const QByteArray name = leaving->metaObject()->className();
            if (byKey) {
                QWidget *focused = QApplication::focusWidget();
                QTest::keyClick(focused ? focused : Window::current(), Qt::Key_Escape);
            } else {
                QVERIFY2(LaunchHarness::tapAt(backControl(leaving)), name);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(trail.last() && shownOnWindow(trail.last()), name, 10000);
            QTRY_VERIFY2(!leaving, name); // popped, not only covered
        }
    }

private:
    // Waits for a new screen (or the one before, for a step that ends by returning) on the window.
    bool arrived(QList<QPointer<ViewController>> &trail)
    {
        const auto settled = [&trail] {
            ViewController *shown = screenAt(QPoint(187, 10));
            return shown && shown != trail.last() && shownOnWindow(shown);
        };
        if (!QTest::qWaitFor(settled, 10000))
            return false;
        ViewController *shown = screenAt(QPoint(187, 10));
        if (trail.size() > 1 && shown == trail.at(trail.size() - 2))
            trail.removeLast();
        else
            trail.append(shown);
        return true;
    }

    // Where the player taps to go back from `screen`: the arrow at the top left, or the "取消" of the
    // invitation page's share panel, which has no arrow. The personal page's arrow lies on its list's
    // header and scrolls away with it: the player scrolls back up to it first.
    static QPoint backControl(ViewController *screen)
    {
        if (auto *cancel = screen->findChild<QPushButton *>(QStringLiteral("cancelShareButton")))
            return cancel->mapTo(Window::current(), cancel->rect().center());
        if (auto *page = qobject_cast<MyCtrl *>(screen))
            page->tableView()->setContentOffset(0, false);
        return {23, 41};
    }

    bool takeStep(const QString &step)
    {
        if (!QTest::qWaitFor(uncovered, 10000))
            return false;
        ViewController *screen = Window::topViewController();
        if (step.startsWith(QLatin1String("personalRow:"))) {
            auto *page = qobject_cast<MyCtrl *>(screen);
            const QStringList at = step.mid(12).split(QLatin1Char(','));
            QWidget *row =
                page ? page->tableView()->rowView(at.value(0).toInt(), at.value(1).toInt()) : nullptr;
            if (!row)
                return false;
            page->tableView()->ensureWidgetVisible(row, 0, 0);
            return walletflow::tap(row);
        }
        if (step.startsWith(QLatin1String("settingsRow:"))) {
            auto *table = screen->findChild<StaticTableView *>();
            QWidget *row = table ? table->rowView(0, step.mid(12).toInt()) : nullptr;
            return row && walletflow::tap(row);
        }
        if (step == QLatin1String("barRight"))
            return LaunchHarness::tapAt({355, 41});
        if (step == QLatin1String("firstBill")) {
            auto *bills = qobject_cast<SaleHistoryCtrl *>(screen);
            if (!bills || !QTest::qWaitFor([bills] { return bills->list()->rowCount() > 0; }, 10000))
                return false;
            return walletflow::tap(bills->list()->tableView()->row(0));
        }
        if (step == QLatin1String("exchangeButton")) {
            auto *points = qobject_cast<MyScoreCtrl *>(screen);
            return points && walletflow::tap(points->changeButton());
        }
        if (step == QLatin1String("exchange")) {
            // The first tile, confirmed; the success alert's button closes the exchange.
            auto *exchange = qobject_cast<ChangeCoinsCtrl *>(screen);
            if (!exchange ||
                !QTest::qWaitFor([exchange] { return exchange->okButton() != nullptr; }, 10000) ||
                !walletflow::tap(exchange->okButton()))
                return false;
            const QString question = QStringLiteral("确认将 50 积分兑换成 5 娃娃币？");
            if (!QTest::qWaitFor([&] { return walletflow::customAlertTexts().contains(question); }, 10000) ||
                !walletflow::tapAlertOk(question))
                return false;
            const QString done = QStringLiteral("兑换成功");
            return QTest::qWaitFor([&] { return walletflow::customAlertTexts().contains(done); }, 10000) &&
                   walletflow::tapAlertOk(done);
        }
        if (step == QLatin1String("firstMessage")) {
            auto *messages = qobject_cast<MessageCtrl *>(screen);
            if (!messages ||
                !QTest::qWaitFor([messages] { return !messages->tabView(0)->rows().isEmpty(); }, 10000))
                return false;
            return walletflow::tap(messages->tabView(0)->rows().constFirst());
        }
        return false;
    }

    LaunchHarness m_harness;
    QPointer<HomeCtrl> m_lobby;
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eNavigation)
#include "tst_e2e_navigation.moc"
