/*
 * Starts and ends the client inside a test process and gives tests ways to tap, look and count.
 * startBackend() comes first, because it loads the configuration with the back-end's addresses;
 * launch() then builds a new application delegate, and quit() tears it down. The client's
 * singletons outlive a delegate, so they are reset between starts, while the files in the stores
 * stay until resetAll() removes them.
 */
#include "LaunchHarness.h"

#include "Alerts.h"
#include "StoreTestAccess.h"

#include "app/AppDelegate.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Reachability.h"
#include "platform/sdk/CustomerServiceClient.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/NotificationPermission.h"
#include "platform/sdk/PushClient.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"
#include "signin/CheckAppVersion.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace clawplay;

void LaunchHarness::prepareEnvironment(const QString &dir)
{
    qputenv("CLAWPLAY_SETTINGS_FILE", QDir(dir).filePath(QStringLiteral("settings.ini")).toUtf8());
    qputenv("CLAWPLAY_SECURE_STORE", "file");
    qputenv("CLAWPLAY_SECURE_DIR", QDir(dir).filePath(QStringLiteral("secure")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(dir).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(dir).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(dir).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("CLAWPLAY_CONFIG", CLAWPLAY_TEST_CLIENT_INI);
}

LaunchHarness::LaunchHarness(const QString &seedFile, const QString &clientConfig)
    : m_backend(seedFile),
      m_clientConfig(clientConfig.isEmpty() ? QStringLiteral(CLAWPLAY_TEST_CLIENT_INI) : clientConfig),
      m_analytics(std::make_shared<FakeAnalyticsSdk>())
{
}

LaunchHarness::~LaunchHarness()
{
    quit();
}

void LaunchHarness::prepareWebEngine()
{
    // Flags already set in the environment win over these defaults.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
    WebView::prepareEngine();
    // Qt takes this attribute into account only if it is set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool LaunchHarness::startBackend()
{
    if (!m_backend.start())
        return false;
    AppConfig &config = AppConfig::instance();
    // As the demo script starts the program: the settings file and the gateway on the command line.
    config.load({QStringLiteral("clawplay-test"), QStringLiteral("--gateway"), m_backend.gatewayUrl(),
                 QStringLiteral("--config"), m_clientConfig});
    // Set after load(), since the address is known only once the back-end runs and has to stand
    // over the loaded settings.
    config.setValue(QStringLiteral("wechat/tokenEndpoint"),
                    m_backend.httpBase() + QStringLiteral("/sns/oauth2/access_token"));
    TalkingDataManager::shareInstance().setSdk(m_analytics);
    // An empty handler, so that a test run opens no page outside the program.
    CheckAppVersion::setOpenUrlHandler([](const QUrl &) {});
    return true;
}

void LaunchHarness::resetSingletons()
{
    closeAlerts();
    ChatSocketController::share()->disConnect();
    PushClient::instance().reset();
    NotificationPermission::instance().reset();
    CustomerServiceClient::instance().reset();
    DataUtilTestAccess::reload();
}

void LaunchHarness::quit()
{
    if (!m_delegate)
        return;
    // The delegate goes first, then the objects it left to deleteLater(), and only then are the
    // singletons reset, so that a dying screen still finds them as they were.
    m_delegate.reset();
    // Deferred deletions of the old screens run before the next start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetSingletons();
}

AppDelegate *LaunchHarness::launch()
{
    quit();
    // quit() returns early when nothing was launched, so the first launch needs this reset of its
    // own.
    resetSingletons();
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->didFinishLaunching();
    return m_delegate.get();
}

void LaunchHarness::resetAll()
{
    // The client must be down before its files go, or it could write them again.
    quit();
    QFile::remove(QString::fromLocal8Bit(qgetenv("CLAWPLAY_SETTINGS_FILE")));
    QDir(QString::fromLocal8Bit(qgetenv("CLAWPLAY_SECURE_DIR"))).removeRecursively();
    // Comes after the removal, so that the old files are no longer there to be read.
    DataUtilTestAccess::reload();
    m_backend.reset();
    m_backend.clearFaults();
    m_backend.requests(true);
    m_analytics->clear();
    WeChatApi::setInstance(nullptr);
}

ViewController *LaunchHarness::topScreen() const
{
    return Window::topViewController();
}

bool LaunchHarness::tapAt(QPoint point)
{
    QWidget *window = Window::current();
    QWidget *target = window ? window->childAt(point) : nullptr;
    if (!target)
        return false;
    // The click is given in the target's own coordinates: window point (100, 50) on a target
    // placed at (80, 40) becomes (20, 10).
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, point));
    return true;
}

QRect LaunchHarness::rectInWindow(const QWidget *widget)
{
    QWidget *window = Window::current();
    // mapTo() needs an ancestor, so a widget of another window gives an empty rectangle.
    if (!widget || !window || !window->isAncestorOf(widget))
        return {};
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

bool LaunchHarness::shownOnWindow(const QWidget *widget)
{
    QWidget *window = Window::current();
    // The null checks come first because the later terms use both pointers. A widget outside the
    // window has an empty rectangle, which contains() refuses, so the answer is false.
    return widget && window && widget->isVisibleTo(window) && window->isVisible() &&
           window->rect().contains(rectInWindow(widget));
}

QStringList LaunchHarness::alertTexts()
{
    return visibleAlertTexts();
}

void LaunchHarness::closeAlerts()
{
    dismissAlerts();
}

QStringList LaunchHarness::eventNames() const
{
    QStringList names;
    // An event without a label gives its bare name, one with a label "name|label".
    for (const FakeAnalyticsSdk::Event &event : m_analytics->events())
        names.append(event.label ? event.name + QLatin1Char('|') + *event.label : event.name);
    return names;
}

int LaunchHarness::requestCount(const QString &path)
{
    return static_cast<int>(m_backend.requestsTo(path).size());
}
