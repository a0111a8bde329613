#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <exception>
#include <memory>

namespace clawplay {
class Window;
struct WeChatAnswer;
} // namespace clawplay

// The application delegate: builds the window and the first screen, starts the launch chain, follows the
// network, registers the outside client libraries (stand-ins on this desktop) and takes their answers
// back (WeChat's sign-in code and payment result, push payloads, the customer-service account events),
// and reacts to the application's state changes. Main thread only, except the uncaught-exception report.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    static inline const QString GetWXTokenNotification = QStringLiteral("getWXToken");
    static inline const QString UpdateFinanceNotification = QStringLiteral("UpdateFinanceNoty");
    static inline const QString CloseRecordingNotification = QStringLiteral("closeRecording");
    // The push service's feedback action for a received payload.
    static constexpr int PushFeedbackActionId = 90001;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; returns true.
    bool didFinishLaunching();

    clawplay::Window *window() const { return m_window.get(); }
    void setWindow(std::unique_ptr<clawplay::Window> window);
    // Last reachability status seen: -1 not yet determined, 0 not reachable, 1 mobile data, 2 Wi-Fi.
    int networkStatus() const { return m_networkStatus; }

    // An address another application opened us with (WeChat's answers); true when WeChat recognised it.
    bool openURL(const QUrl &url);
    // WeChat's answer (sign-in code or payment result).
    void onWeChatAnswer(const clawplay::WeChatAnswer &answer);

    void applicationDidBecomeActive();
    void applicationWillTerminate();
    // Push registration and payloads.
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken);
    void didReceiveRemoteNotification(const QJsonObject &payload);

    // Customer service.
    void initializeCustomerServiceSdk();
    void resetCustomerServiceSDK();
    void userAccountDidLoginFromOtherDevice();

    // The application's own temporary folder, removed when the application terminates.
    static QString temporaryDirectory();
    // The text form of a push device token: lower-case hexadecimal, no blanks.
    static QString deviceTokenText(const QByteArray &deviceToken);
    // The label of WeChat's error codes -5 to -1 in the "微信登录失败" event, empty for other codes.
    static QString weChatErrorLabel(int errCode);
    // The parameters of the "crashLog" event for an uncaught exception: {"appException":
    // {"exceptioncallStachSymbols", "exceptionreason", "exceptionname"}}.
    static QJsonObject crashReport(std::exception_ptr exception);

private:
    void chooseFirstScreen();
    void networkMonitor();
    void networkStatusChanged(int status);
    void installWeChatClient();
    void registerOutsideLibraries();
    void registerSharing();
    void registerUserNotification();
    void easemobApplication();
    void setupNotifiers();
    void exchangeWeChatCode(const QString &code);
    static void catchCrashLogs();

    std::unique_ptr<clawplay::Window> m_window;
    int m_networkStatus = -1;
};
