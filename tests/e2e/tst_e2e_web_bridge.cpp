// The web page screen in the real web engine: the operator's page served over https by the local
// back-end (certificate of the test authority named in "tls/caFile") calls the bridge from its own
// JavaScript and is answered; the same page from another origin, or over plain http, is refused; a page
// bundled with the program is answered; the page's "addValue" handler is called once with 1 and "hello".
#include "LaunchHarness.h"
#include "Screenshots.h"

#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "services/DataUtil.h"
#include "signin/LoginManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

using namespace clawplay;

class E2EWebBridgeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { m_app.quit(); }
    // First: the engine remembers a certificate it was told to accept for the rest of the run.
    void unknownCertificateIsRefused();
    void pageCallsTheBridge_data();
    void pageCallsTheBridge();
    void bundledPageIsAnswered();
    void scriptDialogsAreThePhonesOwn_data();
    void scriptDialogsAreThePhonesOwn();

private:
    WebCtrl *openPage(const QString &url);
    QVariant evaluate(WebView *view, const QString &script);
    LaunchHarness m_app;
    QString m_https;
};

void E2EWebBridgeTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
    const QJsonObject web =
        m_app.backend().control(QStringLiteral("web")).value(QStringLiteral("data")).toObject();
    m_https = web.value(QStringLiteral("https")).toString();
    QVERIFY(m_https.startsWith(QLatin1String("https://127.0.0.1:")));
}

void E2EWebBridgeTest::init()
{
    m_app.resetAll();
    m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!DataUtil::configMsg().isEmpty(), 10000);
    AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QStringLiteral(CLAWPLAY_TEST_CA_FILE));
    // The operator's pages: the back-end's https pages, on their own port.
    AppConfig::instance().setValue(QStringLiteral("operatorHosts"), QUrl(m_https).authority());
    const QJsonObject session = m_app.backend().createSession(QStringLiteral("10001"));
    DataUtil::setUserID(QStringLiteral("10001"));
    DataUtil::setUuid(session.value(QStringLiteral("uuid")).toString());
    LoginManager::shareInstance()->gotoHomeCtrl();
    QTRY_VERIFY(m_app.top<HomeCtrl>());
}

WebCtrl *E2EWebBridgeTest::openPage(const QString &url)
{
    auto *web = new WebCtrl;
    web->setTitleStr(QStringLiteral("活动中心"));
    web->setUrl(url);
    m_app.top<HomeCtrl>()->navigationController()->pushViewController(web, false);
    return web;
}

QVariant E2EWebBridgeTest::evaluate(WebView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->engineView()->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    const QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result;
}

void E2EWebBridgeTest::pageCallsTheBridge_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("operatorHosts"); // the setting, when not the pages' own host and port
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("answered");
    QTest::newRow("operator's https page") << QString() << QString() << "MyCoinCtrl" << true;
    QTest::newRow("operator's page opens the points exchange")
        << QString() << QString() << "ChangeCoinsCtrl" << true;
    QTest::newRow("another https origin")
        << QStringLiteral("https://localhost:") << QString() << "MyCoinCtrl" << false;
    QTest::newRow("plain http") << QStringLiteral("http") << QString() << "MyCoinCtrl" << false;
    QTest::newRow("operator's host on another port")
        << QString() << QStringLiteral("127.0.0.1:1") << "MyCoinCtrl" << false;
    QTest::newRow("operator's host by name only (port 443)")
        << QString() << QStringLiteral("127.0.0.1") << "MyCoinCtrl" << false;
}

void E2EWebBridgeTest::pageCallsTheBridge()
{
    QFETCH(QString, origin);
    QFETCH(QString, operatorHosts);
    QFETCH(QString, page);
    QFETCH(bool, answered);
    if (!operatorHosts.isEmpty())
        AppConfig::instance().setValue(QStringLiteral("operatorHosts"), operatorHosts);
    QString base = m_https;
    if (origin == QLatin1String("http"))
        base = m_app.backend().httpBase();
    else if (!origin.isEmpty())
        base = origin + m_https.section(QLatin1Char(':'), -1);
    WebCtrl *web = openPage(base + QStringLiteral("/web/bridge.html?page=") + page);
    QTRY_VERIFY(web->webview());
    // The page asks for the player when it has loaded and shows what it got in its title.
    QTRY_VERIFY_WITH_TIMEOUT(web->webview()->title().startsWith(QLatin1String("user:")) ||
                                 web->webview()->title() == QLatin1String("refused"),
                             20000);
    if (answered) {
        QCOMPARE(web->webview()->title(), QStringLiteral("user:10001"));
        // Its "callPage" opened the screen over the page.
        QTRY_COMPARE(QString::fromLatin1(Window::topViewController()->metaObject()->className()), page);
        QVERIFY(web->webview()->refusedCalls() == 0);
    } else {
        QCOMPARE(web->webview()->title(), QStringLiteral("refused"));
        // Its three calls (the player, the screen, "callWeb") are all refused: nothing opens.
        QTRY_COMPARE_WITH_TIMEOUT(web->webview()->refusedCalls(), 3, 10000);
        QCOMPARE(m_app.topScreen(), web);
        QCOMPARE(web->webview()->answeredCalls(), 0);
    }
    // The page's own handler was called once, with 1 and "hello".
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(web->webview(), QStringLiteral("JSON.stringify(window.addValueCalls)")).toString(),
        QStringLiteral("[[1,\"hello\"]]"), 10000);
    saveScreenshot(Window::current(),
                   QStringLiteral("WebCtrl_bridge_") + (answered ? "answered" : "refused"));
}

void E2EWebBridgeTest::bundledPageIsAnswered()
{
    WebCtrl *web = openPage(QStringLiteral("/help.html"));
    QTRY_VERIFY(web->webview());
    QTRY_COMPARE_WITH_TIMEOUT(web->webview()->title(), QStringLiteral("玩法说明"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(web->webview()->answeredCalls(), 1, 10000);
    // A local address that leaves the bundle shows an empty page, never a file of the disk.
    QVERIFY(!WebCtrl::bundledPage(QStringLiteral("/../../etc/passwd")).isValid());
    QVERIFY(!WebCtrl::bundledPage(QStringLiteral("/etc/passwd")).isValid());
    saveScreenshot(Window::current(), QStringLiteral("WebCtrl_bundled_page"));
}

void E2EWebBridgeTest::scriptDialogsAreThePhonesOwn_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    QTest::newRow("answered") << true << QStringLiteral("confirm:true prompt:xiaoming");
    QTest::newRow("cancelled") << false << QStringLiteral("confirm:false prompt:null");
}

void E2EWebBridgeTest::scriptDialogsAreThePhonesOwn()
{
    QFETCH(bool, accept);
    QFETCH(QString, result);
    WebCtrl *web = openPage(m_https + QStringLiteral("/web/notice.html"));
    QTRY_VERIFY(web->webview());
    QSignalSpy finished(web->webview(), &WebView::navigationFinished);
    QVERIFY(finished.wait(20000));

    // The player answers each alert that comes up on the phone's window with a tap on it, typing a name
    // where it asks for one; any window besides the phone's is noted and closed.
    QStringList seen;
    QStringList desktopWindows;
    QTimer player;
    player.setInterval(20);
    connect(&player, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget != Window::current()) {
                desktopWindows.append(widget->windowTitle());
                widget->close();
            }
        }
        const QList<AlertController *> alerts = AlertController::visibleAlerts();
        AlertController *alert = alerts.isEmpty() ? nullptr : alerts.last();
        if (!alert || !alert->panel() || !LaunchHarness::shownOnWindow(alert->panel()))
            return;
        seen.append(alert->message());
        if (QLineEdit *field = alert->textField()) {
            QVERIFY(LaunchHarness::shownOnWindow(field));
            saveScreenshot(Window::current(), QStringLiteral("WebCtrl_prompt"));
            field->clear();
            QTest::keyClicks(field, QStringLiteral("xiaoming"));
        }
        const QList<QPushButton *> buttons = alert->actionButtons();
        QPushButton *button = accept || buttons.size() == 1 ? buttons.last() : buttons.first();
        LaunchHarness::tapAt(button->mapTo(Window::current(), button->rect().center()));
    });
    player.start();
    web->webview()->engineView()->page()->runJavaScript(QStringLiteral(
        "alert('欢迎'); var ok = confirm('确定领取吗?'); var name = prompt('你的名字', '玩家');"
        "document.title = 'confirm:' + ok + ' prompt:' + name;"));
    QTRY_COMPARE_WITH_TIMEOUT(web->webview()->title(), result, 20000);
    QTRY_VERIFY(AlertController::visibleAlerts().isEmpty());
    player.stop();
    QCOMPARE(desktopWindows, QStringList());
    seen.sort();
    QCOMPARE(seen, (QStringList{QStringLiteral("你的名字"), QStringLiteral("欢迎"),
                                QStringLiteral("确定领取吗?")}));
    // The page is still the phone's screen, with its bar.
    QCOMPARE(m_app.topScreen(), web);
}

void E2EWebBridgeTest::unknownCertificateIsRefused()
{
    AppConfig::instance().setValue(QStringLiteral("tls/caFile"), QString());
    WebCtrl *web = openPage(m_https + QStringLiteral("/web/bridge.html"));
    QTRY_VERIFY(web->webview());
    QSignalSpy finished(web->webview(), &WebView::navigationFinished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(web->webview()->answeredCalls(), 0);
    QVERIFY(!web->indicatorView()->isVisible());
}

CLAWPLAY_WEB_LAUNCH_TEST_MAIN(E2EWebBridgeTest)
#include "tst_e2e_web_bridge.moc"
