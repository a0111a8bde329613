// The launch chain against the local back-end: gateway, version check and update dialog, device report,
// global configuration with the unwrapped outside-service values, and the failure paths.
#include "LaunchHarness.h"

#include "Screenshots.h"
#include "app/AppDelegate.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "signin/AdCtrlViewController.h"
#include "signin/CheckAppVersion.h"
#include "signin/GetGlobalConfig.h"
#include "signin/LoginCtrl.h"
#include "signin/SelectLoginCtrl.h"
#include "signin/VersionAlert.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace clawplay;

namespace {
// These paths are used in two ways: to look up requests in the back-end's log (requestCount,
// requestsTo) and to name the request that setFault makes fail. A changed path therefore breaks
// the zero-count checks silently, because a request that is never matched also counts as 0.
const QString kGateway = QStringLiteral("/gateway/rest/notice");
const QString kVersion = QStringLiteral("/api/version/check");
const QString kDevice = QStringLiteral("/api/device/submit");
const QString kConfig = QStringLiteral("/api/misc/global/config");
const QString kLogin = QStringLiteral("/api/user/login");
// The advert is cached as text, the way DataUtil::setAdDic takes it. Together with a stored
// sign-in it makes the launch open on AdCtrlViewController; the tests here seed both before
// launch().
const QString kAdvert = QStringLiteral(R"({"adPic":["ad.png"],"duration":2,"type":1})");

// Builds a fault in which the server does answer, but with a refusal: the inner "status" is the
// application's own FAIL and errorMessage is the text the player gets to see. This differs from a
// fault such as {"status", 500}, where the outer "status" is the HTTP code and no error text comes
// along.
QJsonObject failBody(const QString &message)
{
    return {{"body", QJsonObject{{"status", "FAIL"},
                                 {"error", QJsonArray{QJsonObject{{"errorMessage", message},
                                                                  {"errorCode", "01-000-009"}}}}}}};
}
} // namespace

// Runs the real application object against one local back-end that serves the whole class. A test
// first seeds DataUtil, the back-end's state or a fault, then calls launch(), then waits on
// something the chain leaves behind: a request count, a stored value, an alert or an analytics
// event. Seeding has to come before launch(), since the chain starts there. The order being
// checked is gateway, then version check, then configuration, then the stored sign-in; the device
// report also follows the gateway but is awaited on its own.
class TestLaunchChain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // When this check fails Qt Test runs none of the test functions, so a back-end that does not
    // start gives one failure instead of a timeout per test.
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    // Qt Test calls this before each data row as well as before each plain test, so request counts
    // can be compared with small absolute numbers such as 0 and 1.
    void init() { m_harness.resetAll(); }
    // Also runs after a failed check, so a test that returns early does not leave its application
    // running for the next one.
    void cleanup() { m_harness.quit(); }

    // The "order" column describes a relative to b: -1 for older, 0 for equal, 1 for newer.
    void versionsCompareNumerically_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << "1.2.1"
                               << "1.2.1" << 0;
        // The absent third part of "1.2" is read as 0, so both sides are 1, 2, 0.
        QTest::newRow("missing part is zero") << "1.2"
                                              << "1.2.0" << 0;
        QTest::newRow("shorter older") << "1.2"
                                       << "1.2.1" << -1;
        QTest::newRow("longer newer") << "1.2.1"
                                      << "1.2" << 1;
        // Compared as text, "1.10" would sort before "1.9" because '1' is less than '9'. Compared
        // part by part as numbers, 10 is greater than 9.
        QTest::newRow("1.10 after 1.9") << "1.10"
                                        << "1.9" << 1;
        QTest::newRow("1.9 before 1.10") << "1.9"
                                         << "1.10" << -1;
        // The first differing part decides: 2 against 1 settles it, and the 99s are not weighed.
        QTest::newRow("2.0 after 1.99.99") << "2.0"
                                           << "1.99.99" << 1;
        // The second part "3beta" counts as 3, so a suffix does not make a version newer or older.
        QTest::newRow("leading digits of a part") << "1.3beta"
                                                  << "1.3" << 0;
    }
    void versionsCompareNumerically()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The comparison is exact, so compareVersions has to return -1, 0 or 1 and not just a
        // number with the right sign.
        QCOMPARE(CheckAppVersion::compareVersions(a, b), order);
    }

    // Follows one undisturbed launch from the gateway reply to the configuration request, then
    // reads back what the gateway stored and what the two earliest bodies contained.
    void gatewayStoresAddressesAndRunsTheChain()
    {
        // Emptied first, so that the "0" found below must have been written by this launch.
        DataUtil::setMaintaining(QString());
        m_harness.launch();
        // The configuration request comes after the version check, so once it is seen the version
        // count is settled and needs no wait. The device report has no such fixed place and gets
        // its own QTRY.
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        QCOMPARE(m_harness.requestCount(kVersion), 1);
        QTRY_COMPARE(m_harness.requestCount(kDevice), 1);
        QCOMPARE(DataUtil::maintaining(), QStringLiteral("0"));
        QCOMPARE(DataUtil::serverPath(), m_harness.backend().apiBase());
        // Only the beginning is compared because the rest of the address, from the port on, is
        // left open.
        QVERIFY(DataUtil::socketPath().startsWith(QLatin1String("ws://127.0.0.1:")));
        QVERIFY(DataUtil::avatarPath().startsWith(m_harness.backend().httpBase()));
        QVERIFY(DataUtil::payServerPath().startsWith(m_harness.backend().httpBase()));
        const QJsonObject gatewayBody =
            m_harness.backend().requestsTo(kGateway).first().toObject().value("body").toObject();
        // QJsonValue compares type as well as value, so the text "false", the number 0 or a
        // missing field would all fail.
        QCOMPARE(gatewayBody.value("testing"), QJsonValue(false));

        // The device report describes the device with text values.
        const QJsonObject report =
            m_harness.backend().requestsTo(kDevice).first().toObject().value("body").toObject();
        // isString() is also false for a missing key, so this checks presence and type together.
        // An empty text passes. The key is given as the message because the loop would otherwise
        // not tell which field failed.
        for (const char *key : {"appVersion", "idfa", "mac", "carrier", "model", "platform", "openudid",
                                "osLang", "osName", "osVersion", "screenResolution", "udid", "ip"})
            QVERIFY2(report.value(QLatin1String(key)).isString(), key);
        // This installed version, 1.0.0, is what the server versions in versionOutcomes are
        // measured against.
        QCOMPARE(report.value("appVersion").toString(), QStringLiteral("1.0.0"));
        // cleanNil has to hand the udid back unchanged, so a text that it would replace is not
        // accepted as a device identifier.
        QCOMPARE(report.value("udid").toString(),
                 DataUtil::cleanNil(report.value("udid").toString()).toString());
    }

    // Maintenance ends the chain at the gateway: the flag is stored and the player is told, but
    // neither the addresses nor the later steps are touched.
    void maintenanceStopsTheChainAndKeepsTheFlag()
    {
        // A recognisable old address is put in place so the test can tell "left alone" from
        // "overwritten by the gateway's reply".
        DataUtil::setServerPath(QStringLiteral("http://old.invalid/api/"));
        // The back-end sends a number, while DataUtil keeps the flag as the text "1".
        m_harness.backend().setState({{"maintaining", 1}});
        m_harness.launch();
        QTRY_VERIFY(
            LaunchHarness::alertTexts().contains(QStringLiteral("提示|服务器正在维护中，请稍后再试")));
        QCOMPARE(DataUtil::maintaining(), QStringLiteral("1"));
        QCOMPARE(DataUtil::serverPath(), QStringLiteral("http://old.invalid/api/"));
        // A request that must not happen cannot be waited for. The pause gives a chain that
        // wrongly went on the time to send one before the counts are read.
        QTest::qWait(200);
        QCOMPARE(m_harness.requestCount(kVersion), 0);
        QCOMPARE(m_harness.requestCount(kDevice), 0);
    }

    // The installed version is 1.0.0. showUpdate becomes "0" only in the row where the installed
    // version is newer than the server's; an equal version gives "1" without a dialog, so the flag
    // and the dialog are separate results.
    void versionOutcomes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("showUpdate");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("same") << "1.0.0"
                              << "1" << false;
        QTest::newRow("same, fewer parts") << "1.0"
                                           << "1" << false;
        // 0.9.9 against 1.0.0 is decided by the first part, 0 against 1, and is the one row that
        // expects "0".
        QTest::newRow("installed newer") << "0.9.9"
                                         << "0" << false;
        QTest::newRow("server newer") << "1.0.1"
                                      << "1" << true;
        // The last part is 10 against 0, so the server is newer and the dialog appears.
        QTest::newRow("server newer by a two-digit part") << "1.0.10"
                                                          << "1" << true;
    }
    // Each row sets the server's version, launches, and checks the stored values first, then which
    // of the two ways the chain took.
    void versionOutcomes()
    {
        QFETCH(QString, server);
        QFETCH(QString, showUpdate);
        QFETCH(bool, dialog);
        m_harness.backend().setState({{"version", QJsonObject{{"version", server},
                                                              {"updateUrl", "https://store.invalid/app"},
                                                              {"forceUpdate", 0},
                                                              {"content", "更新内容"}}}});
        m_harness.launch();
        // Once the server's version is stored the reply has been handled, which is why the two
        // values after it can be compared without waiting.
        QTRY_COMPARE(DataUtil::netVersionInfo(), server);
        QCOMPARE(DataUtil::isShowVersionUpdate(), showUpdate);
        QCOMPARE(DataUtil::appstoreUrl(), QStringLiteral("https://store.invalid/app"));
        // Without a dialog nothing holds the chain, so the configuration request has to follow by
        // itself.
        if (!dialog) {
            QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
            QVERIFY(!CheckAppVersion::currentAlert());
            return;
        }
        QTRY_VERIFY(CheckAppVersion::currentAlert());
        QTest::qWait(200);
        QCOMPARE(m_harness.requestCount(kConfig), 0); // waits for the dialog
    }

    // Walks an optional update through both of its buttons: going to the store leaves the chain
    // waiting, closing the dialog lets it go on.
    void optionalUpdate()
    {
        // forceUpdate arrives as the text "0" here, as a number in versionOutcomes and as a
        // boolean in the forced case. All of these forms must be understood; a check for mere
        // non-emptiness would take "0" as forced.
        m_harness.backend().setState(
            {{"version", QJsonObject{{"version", "1.2.0"},
                                     {"updateUrl", "https://store.invalid/app"},
                                     {"forceUpdate", "0"},
                                     {"content", "1. 新增预约功能\n2. 修复了一些问题"}}}});
        QList<QUrl> opened;
        // Replaces the call to the platform, so no browser opens. The handler refers to this
        // function's local list and is therefore exchanged at the end for one that captures
        // nothing.
        CheckAppVersion::setOpenUrlHandler([&opened](const QUrl &url) { opened.append(url); });
        m_harness.launch();
        QTRY_VERIFY(CheckAppVersion::currentAlert());
        // The pointer is good only while the dialog is up; after closeTapAction() the test asks
        // currentAlert() again instead of using it.
        VersionAlert *alert = CheckAppVersion::currentAlert();
        // The title is built from the server's version, 1.2.0, and not from the installed 1.0.0.
        QCOMPARE(alert->tipLabel()->text(), QStringLiteral("1.2.0 新版上线"));
        QCOMPARE(alert->msgLabel()->text(), QStringLiteral("1. 新增预约功能\n2. 修复了一些问题"));
        QCOMPARE(alert->okBtn()->text(), QStringLiteral("立即更新"));
        // The close area is what sets an optional update apart: in a forced one it is null.
        QVERIFY(alert->closeArea());
        QCOMPARE(alert->width(), 260);
        QTest::qWait(400); // the opening animation
        saveScreenshot(m_harness.delegate()->window(), QStringLiteral("VersionAlert"));

        // The update button leaves for the store and keeps the dialog; the configuration still waits.
        QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
        // Compared right after the click with no wait, so the address must be handed over during
        // the click itself.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://store.invalid/app"))});
        QVERIFY(CheckAppVersion::currentAlert());
        QCOMPARE(m_harness.requestCount(kConfig), 0);

        alert->closeTapAction();
        // The dialog may take a moment to go away, so both its end and the configuration request
        // that it held back are awaited.
        QTRY_VERIFY(!CheckAppVersion::currentAlert());
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        CheckAppVersion::setOpenUrlHandler([](const QUrl &) {});
    }

    // A forced update offers no way past the dialog: there is no close area, and pressing the
    // button does not release the configuration either.
    void forcedUpdateStopsTheChain()
    {
        // Two cases in one reply: forceUpdate as a boolean true, and an update address whose
        // scheme is not that of a web page.
        m_harness.backend().setState({{"version", QJsonObject{{"version", "2.0.0"},
                                                              {"updateUrl", "javascript:alert(1)"},
                                                              {"forceUpdate", true},
                                                              {"content", "必须更新"}}}});
        QList<QUrl> opened;
        CheckAppVersion::setOpenUrlHandler([&opened](const QUrl &url) { opened.append(url); });
        m_harness.launch();
        QTRY_VERIFY(CheckAppVersion::currentAlert());
        VersionAlert *alert = CheckAppVersion::currentAlert();
        QVERIFY(!alert->closeArea());
        // Lets the opening animation finish, so the picture shows the dialog in its final place.
        QTest::qWait(400);
        saveScreenshot(m_harness.delegate()->window(), QStringLiteral("VersionAlert_forced"));
        // An address that is not a web address is never handed to the platform.
        QTest::mouseClick(alert->okBtn(), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        // Leaves time for a configuration request that the click might wrongly have released.
        QTest::qWait(300);
        QCOMPARE(m_harness.requestCount(kConfig), 0);
        CheckAppVersion::setOpenUrlHandler([](const QUrl &) {});
    }

    // A refused version check carries no version. Were the empty value compared as a version, the
    // installed 1.0.0 would look newer and the flag would turn to "0", as in the "installed newer"
    // row above.
    void failedVersionReplyIsNotAnOlderServer()
    {
        // Starts from "1", the value the wrong path would change.
        DataUtil::setIsShowVersionUpdate(QStringLiteral("1"));
        m_harness.backend().setFault(kVersion, failBody(QStringLiteral("版本检查失败")));
        m_harness.launch();
        // The chain goes on after a failed version check, so the configuration request marks the
        // point where the failure has been dealt with.
        QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        QCOMPARE(DataUtil::isShowVersionUpdate(), QStringLiteral("1"));
        // With no version known the getter yields the text "(null)" and not an empty string, so a
        // test with isEmpty() would take it for a version.
        QCOMPARE(DataUtil::netVersionInfo(), QStringLiteral("(null)"));
        // eventNames() joins an event's name and its label with '|'; the label tells which launch
        // step failed.
        QVERIFY(m_harness.eventNames().contains(QStringLiteral("登录失败|CHECK_VERSION")));
    }

    // configAnyway says whether a configuration request is expected despite the failure. A failed
    // gateway ends the chain, a failed version check does not, and in the configuration rows the
    // request is itself the one that fails.
    void launchStepFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("advert");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("configAnyway");
        QTest::newRow("gateway, advert cached") << kGateway << true << "登录失败|SYNC_GATEWAY" << false;
        QTest::newRow("gateway, no advert") << kGateway << false << "登录失败|SYNC_GATEWAY" << false;
        QTest::newRow("version, advert cached") << kVersion << true << "登录失败|CHECK_VERSION" << true;
        QTest::newRow("version, no advert") << kVersion << false << "登录失败|CHECK_VERSION" << true;
        QTest::newRow("config, advert cached") << kConfig << true << "登录失败|SYNC_GLOBALCONFIG" << true;
        QTest::newRow("config, no advert") << kConfig << false << "登录失败|SYNC_GLOBALCONFIG" << true;
    }
    // Breaks one step at HTTP level and checks the event, how far the chain got, and which screen
    // the player ends on, once from the launch page and once from the choice screen.
    void launchStepFailures()
    {
        QFETCH(QString, path);
        QFETCH(bool, advert);
        QFETCH(QString, event);
        QFETCH(bool, configAnyway);
        // The advert and the stored sign-in are seeded as a pair because the launch page needs
        // both. The stored sign-in also makes a login request possible, which gives the login
        // counts at the end their meaning.
        if (advert) {
            DataUtil::setAdDic(kAdvert);
            DataUtil::setAutoLoginType(QStringLiteral("0"));
            DataUtil::setAutoLoginMsg(QStringLiteral(R"({"loginName":"13800000001"})"));
        }
        // This is an HTTP error without an application body, so there is no server message to
        // show.
        m_harness.backend().setFault(path, {{"status", 500}});
        m_harness.launch();
        QTRY_VERIFY(m_harness.eventNames().contains(event));
        if (configAnyway)
            QTRY_COMPARE(m_harness.requestCount(kConfig), 1);
        if (advert) {
            // Away from the launch page to the sign-in choice screen.
            QTRY_VERIFY(m_harness.top<SelectLoginCtrl>());
            // The choice screen is presented over the launch page and does not replace it: the
            // root navigation stack still ends in AdCtrlViewController.
            QVERIFY(qobject_cast<AdCtrlViewController *>(
                qobject_cast<NavigationController *>(m_harness.delegate()->window()->rootViewController())
                    ->topViewController()));
        } else {
            // Without an advert the choice screen is already there, so waiting for it would prove
            // nothing. The pause lets a second one appear if the failure wrongly presented it,
            // which the check for a presented controller would catch.
            QTest::qWait(200);
            QVERIFY(m_harness.top<SelectLoginCtrl>());
            QVERIFY(!m_harness.delegate()->window()->rootViewController()->presentedViewController());
        }
        // The configuration starts the stored sign-in; a failed version check still gets there.
        if (path == kVersion && advert)
            QTRY_COMPARE(m_harness.requestCount(kLogin), 1);
        else
            QCOMPARE(m_harness.requestCount(kLogin), 0);
        // The alert is expected for the configuration rows; it shows the client's own network text
        // because the 500 brings no message.
        if (path == kConfig)
            QTRY_VERIFY(
                LaunchHarness::alertTexts().contains(QStringLiteral("提示|网络连接失败，请检查网络后重试")));
    }

    // Two failures close together must not stack two choice screens, and the one that remains has
    // to be visible and usable.
    void twoFailuresShowOneChoiceScreenOnTheWindow()
    {
        // Launch page (an advert cached, a stored sign-in), then a failed version check and a failed
        // configuration: each asks for the choice screen while the first is still sliding in.
        DataUtil::setAdDic(kAdvert);
        DataUtil::setAutoLoginType(QStringLiteral("0"));
        DataUtil::setAutoLoginMsg(QStringLiteral(R"({"loginName":"13800000001"})"));
        // Both faults can take effect in one launch because a failed version check still lets the
        // configuration request go out.
        m_harness.backend().setFault(kVersion, {{"status", 500}});
        m_harness.backend().setFault(kConfig, {{"status", 500}});
        m_harness.launch();
        // The configuration fails after the version check, so when its event is present the
        // earlier one must be there already.
        QTRY_VERIFY(m_harness.eventNames().contains(QStringLiteral("登录失败|SYNC_GLOBALCONFIG")));
        QVERIFY(m_harness.eventNames().contains(QStringLiteral("登录失败|CHECK_VERSION")));
        // An open alert would cover the choice screen, both in the pictures compared below and for
        // the tap.
        LaunchHarness::closeAlerts();

        QWidget *window = m_harness.delegate()->window();
        // isVisibleTo(window) leaves out screens that are hidden inside the window. It does not
        // notice a screen covered by another, which is what the later picture comparison is for.
        auto visibleChoiceScreens = [window] {
            QList<SelectLoginCtrl *> shown;
            for (SelectLoginCtrl *screen : window->findChildren<SelectLoginCtrl *>()) {
                if (screen->isVisibleTo(window))
                    shown.append(screen);
            }
            return shown;
        };
        QTRY_COMPARE(visibleChoiceScreens().size(), 1);
        SelectLoginCtrl *choice = visibleChoiceScreens().first();
        // The rectangles match only when the slide-in has ended, so this wait also holds back the
        // picture and the tap.
        QTRY_COMPARE(LaunchHarness::rectInWindow(choice), window->rect());
        // Counts hidden screens too, so a second choice screen that was made and then concealed
        // fails here although the visible count is 1.
        QCOMPARE(window->findChildren<SelectLoginCtrl *>().size(), 1);
        QVERIFY(LaunchHarness::shownOnWindow(choice));
        // What the player sees is the choice screen's picture, not a black window.
        const QImage seen = window->grab().toImage();
        // The window's picture includes whatever lies on top, the screen's own picture does not.
        // Equal colours at the centre mean that nothing of another colour covers it there.
        QCOMPARE(seen.pixelColor(window->width() / 2, window->height() / 2),
                 choice->grab().toImage().pixelColor(choice->width() / 2, choice->height() / 2));
        // A second sample five pixels above the lower edge catches a screen that fills only part
        // of the window.
        QVERIFY(seen.pixelColor(window->width() / 2, window->height() - 5) != QColor(Qt::black));
        saveScreenshot(window, QStringLiteral("SelectLoginCtrl_afterTwoLaunchFailures"));

        // And it works: a tap on "账号登录>" opens the phone form.
        QVERIFY(choice->normalButton());
        // tapAt() works from a point in the window, hence the button's rectangle is converted
        // before its centre is taken.
        QVERIFY(LaunchHarness::tapAt(LaunchHarness::rectInWindow(choice->normalButton()).center()));
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        QTRY_VERIFY(LaunchHarness::shownOnWindow(m_harness.top<LoginCtrl>()));
    }

    // A configuration the server refuses shows the server's own message, is reported once under
    // the right step, and leaves the previously stored configuration as it was.
    void configurationFailReply()
    {
        // FORCE_SKIP serves as a marker: the back-end's regular configuration says SKIP_ABLE, so
        // any overwriting would show.
        DataUtil::setConfigMsg(QStringLiteral(R"({"invitationInfo":{"available":"FORCE_SKIP"}})"));
        m_harness.backend().setFault(kConfig, failBody(QStringLiteral("配置暂不可用")));
        m_harness.launch();
        QTRY_VERIFY(LaunchHarness::alertTexts().contains(QStringLiteral("提示|配置暂不可用")));
        QTRY_VERIFY(m_harness.eventNames().contains(QStringLiteral("登录失败|SYNC_GLOBALCONFIG")));
        // Joining the names lets one search cover them all. A failed configuration must not also
        // be reported as a failed WeChat sign-in.
        QVERIFY(!m_harness.eventNames().join(QLatin1Char(',')).contains(QStringLiteral("微信登录失败")));
        // The loop checks the parameters of matching events and would pass if there were none; the
        // wait above has already made sure that at least one exists.
        for (const FakeAnalyticsSdk::Event &e : m_harness.analytics().events()) {
            if (e.name == QStringLiteral("登录失败") && e.label == QStringLiteral("SYNC_GLOBALCONFIG"))
                QCOMPARE(e.parameters->value("errorMessage").toString(), QStringLiteral("配置暂不可用"));
        }
        QCOMPARE(DataUtil::configMsg(), QStringLiteral(R"({"invitationInfo":{"available":"FORCE_SKIP"}})"));
        QVERIFY(!ConfigModel::shareInstance()->otherInfo());
    }

    // On success the configuration splits three ways: the text goes to the settings, the model
    // gets its objects, and the unwrapped outside-service values go to DataUtil.
    void configurationFillsModelAndOutsideValues()
    {
        m_harness.launch();
        // Waiting for the stored text, and not just for the request, makes sure that the reply has
        // been handled.
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        const QJsonObject raw = QJsonDocument::fromJson(DataUtil::configMsg().toUtf8()).object();
        QCOMPARE(raw.value("invitationInfo").toObject().value("available").toString(),
                 QStringLiteral("SKIP_ABLE"));
        // The wrapped outside-service values never reach the plain settings file.
        QVERIFY(!raw.contains("tpInfo"));
        FirstModel *other = ConfigModel::shareInstance()->otherInfo();
        QVERIFY(other);
        // The model keeps the value in a form that needs toInt(), so the number is compared after
        // conversion.
        QCOMPARE(other->socketRetryInterval().toInt(), 2000);
        QCOMPARE(DataUtil::wxAppId(), QStringLiteral("wx0123456789abcdef"));
        QCOMPARE(DataUtil::wxAppKey(), QStringLiteral("fedcba9876543210fedcba9876543210"));
        QCOMPARE(DataUtil::qqAppID(), QStringLiteral("1000000001"));
        QCOMPARE(DataUtil::qomziPayId(), QStringLiteral("demo-pay-0001"));
        // The secrets live in the secure store only.
        for (const char *key : {"WXKEY", "QQKEY", "SINAKEY", "QOMZIPAYID"})
            QVERIFY2(DataUtil::isSecureKey(QLatin1String(key)), key);
    }

    void outsideValuesNeedTheRightKey()
    {
        // Without an old value an empty result could also mean "never written". With it, the test
        // shows that a failed recovery clears what was there.
        DataUtil::setWxAppId(QStringLiteral("stale"));
        // Another key pair's public half: nothing recovers, every value becomes empty, sign-in goes on.
        AppConfig::instance().setValue(
            QStringLiteral("rsa/publicKey"),
            QStringLiteral("MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDFCwQf85PstuOQHYU0exQFk4JfkfU/yYfOGKGxkMrj/"
                           "aDD1ZQ1AOd2/Ko3s6/9"
                           "MYYGR2x4HHJvZv9cyCbh2qEg8Ylk2D0tmec/plsBnQOf/"
                           "ILVuHxN74EiZFHqHuAFYsImwXgSKuSbacWk7MG/CljpJZfYvbrfKdVrI85sJ7CC3QIDAQAB"));
        // The stored sign-in is what makes "goes on" observable: its login request is sent only
        // after the configuration has been handled.
        DataUtil::setAutoLoginType(QStringLiteral("0"));
        DataUtil::setAutoLoginMsg(
            QStringLiteral(R"({"loginName":"13800000001","password":"x","deviceToken":""})"));
        m_harness.launch();
        // By the time this request arrives the outside values have been processed, so they are
        // compared without a wait.
        QTRY_COMPARE(m_harness.requestCount(kLogin), 1);
        QCOMPARE(DataUtil::wxAppId(), QString());
        QCOMPARE(DataUtil::qomziPayId(), QString());
        // Loads the test settings again to undo the foreign key. The gateway and the token
        // endpoint point at the back-end of this run, so they have to be set after load() and not
        // before it.
        AppConfig::instance().load({QStringLiteral("clawplay-test"), QStringLiteral("--config"),
                                    QStringLiteral(CLAWPLAY_TEST_CLIENT_INI)});
        AppConfig::instance().setValue(QStringLiteral("gateway"), m_harness.backend().gatewayUrl());
        AppConfig::instance().setValue(QStringLiteral("wechat/tokenEndpoint"),
                                       m_harness.backend().httpBase() +
                                           QStringLiteral("/sns/oauth2/access_token"));
    }

private:
    LaunchHarness m_harness;
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc has to be included at
// the end, after the class is complete.
CLAWPLAY_LAUNCH_TEST_MAIN(TestLaunchChain)
#include "tst_launch_chain.moc"
