#pragma once

#include "BackendProcess.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class AppDelegate;
class QWidget;

namespace clawplay {
class FakeAnalyticsSdk;
class ViewController;
} // namespace clawplay

// Runs the client the way a player starts it, against the real local back-end: stores in a folder of
// the test's own, settings from tests/app/test-client.ini with the gateway and WeChat's token endpoint
// pointed at the back-end, analytics recorded. launch() is one start of the program; restart() ends it
// and starts it again with the stores kept (what a player's next launch sees).
class LaunchHarness final
{
public:
    // `seedFile` and `clientConfig`: the back-end's seed and the client's settings (the tests' own by
    // default).
    explicit LaunchHarness(const QString &seedFile = {}, const QString &clientConfig = {});
    ~LaunchHarness();
    LaunchHarness(const LaunchHarness &) = delete;
    LaunchHarness &operator=(const LaunchHarness &) = delete;

    // Call from main() before the QApplication exists: points the stores and data folders at `dir`.
    static void prepareEnvironment(const QString &dir);
    // Call from main() before the QApplication exists when the test loads web pages: the web engine on a
    // machine without a GPU, possibly as root, possibly without much shared memory.
    static void prepareWebEngine();

    bool startBackend();
    BackendProcess &backend() { return m_backend; }

    // One start of the program; any earlier one ends first.
    AppDelegate *launch();
    void quit();
    AppDelegate *restart() { return launch(); }
    // Empties the stores (a fresh install) and the back-end's state and faults.
    void resetAll();

    AppDelegate *delegate() const { return m_delegate.get(); }
    clawplay::ViewController *topScreen() const;
    template <typename Screen> Screen *top() const { return qobject_cast<Screen *>(topScreen()); }

    // A tap at `point` of the phone window, as a finger gives it: to whatever is drawn there on top.
    // False when nothing of the window is there.
    static bool tapAt(QPoint point);
    // Where `widget` lies in the phone window's coordinates.
    static QRect rectInWindow(const QWidget *widget);
    // Whether `widget` is shown, whole, inside the phone window.
    static bool shownOnWindow(const QWidget *widget);

    // The texts of the tip alerts on show ("title|text"), and closing them all.
    static QStringList alertTexts();
    static void closeAlerts();

    clawplay::FakeAnalyticsSdk &analytics() const { return *m_analytics; }
    // Names (and "name|label") of the analytics events recorded since the last clear.
    QStringList eventNames() const;

    // Shortcuts of the back-end's request log.
    int requestCount(const QString &path);

private:
    void resetSingletons();

    BackendProcess m_backend;
    QString m_clientConfig;
    std::unique_ptr<AppDelegate> m_delegate;
    std::shared_ptr<clawplay::FakeAnalyticsSdk> m_analytics;
};

// main() of a launch test: an isolated home for the stores, `beforeApplication` (a statement run before the
// application exists), then the usual QtTest main.
#define CLAWPLAY_LAUNCH_TEST_MAIN_PREPARED(TestObject, beforeApplication)                                    \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        LaunchHarness::prepareEnvironment(home.path());                                                      \
        beforeApplication;                                                                                   \
        QApplication app(argc, argv);                                                                        \
        QApplication::setApplicationName(QStringLiteral("ClawPlayTest"));                                    \
        QApplication::setApplicationVersion(QStringLiteral("1.0.0"));                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
#define CLAWPLAY_LAUNCH_TEST_MAIN(TestObject) CLAWPLAY_LAUNCH_TEST_MAIN_PREPARED(TestObject, (void)0)
// The same for a test whose screens load web pages.
#define CLAWPLAY_WEB_LAUNCH_TEST_MAIN(TestObject)                                                            \
    CLAWPLAY_LAUNCH_TEST_MAIN_PREPARED(TestObject, LaunchHarness::prepareWebEngine())
