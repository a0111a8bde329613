#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QThread;

namespace clawplay {

class CustomAlert;

class Notification;

// The application-wide handler of booked turns. The game server tells a player whose booked machine has
// come free "USER_APPOINTMENT_NOTICE" over the room socket, whatever screen the player is on; the manager
// (started once at launch) offers the turn in an alert with a ten-second countdown, also as a local
// notification when the application is in the background. Accepting checks the coins, answers the server
// ("room/appointment/accept", which gives the player the game), passes the room-entry check (the room then
// resumes that game), and only then leaves the rooms the player had open (they are taken off the navigation
// stack). Declining answers
// the server; a countdown that runs out answers nothing (the server's own time limit applies).
//
// Threads: messages come from the room socket through the notification center, which hands them to the
// thread that started the manager (the main thread); everything else runs there.
class WebSocketManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebSocketManager)
public:
    static inline const QString kNoticeOp = QStringLiteral("USER_APPOINTMENT_NOTICE");
    static inline const QString kAcceptPath = QStringLiteral("room/appointment/accept");
    // The local notification's text.
    static inline const QString kBackgroundNotice = QStringLiteral("预约到了，抓紧回游戏吧！");
    // Offers on screen at once; a flood of notices closes the oldest (unanswered, as a countdown would).
    static constexpr int kMaxOpenOffers = 4;

    static WebSocketManager *shareInstance();

    // Starts handling room-socket messages on the calling thread; later calls do nothing.
    void addNotificaton();
    bool isStarted() const { return m_currentThread != nullptr; }

    // One room-socket message (the notification's user information).
    void recieveMsgFromServer(const QJsonObject &message);
    // The offer of the booked turn in room `roomId` (decimal text).
    void showAppointmentView(const QString &roomId);
    // The not-enough-coins alert; each of its buttons declines the booking of `roomId`.
    void showAlertTip(const QJsonObject &content, const QString &roomId);
    // Answers the offer of `roomId`; `callback` runs when the server says "OK".
    void acceptAppointmentClawReq(bool respond, const QString &roomId, std::function<void()> callback);
    // The room-entry check for the booked room, then the room; the rooms open before are left after the
    // check succeeded.
    void getenterRoomCheckReq(const QString &roomId);

    QString roomId() const { return m_roomId; }
    CustomAlert *appointmentCustom() const;
    bool isNeedReloadMsg() const { return m_isNeedReloadMsg; }

private:
    WebSocketManager();
    ~WebSocketManager() override;

    void acceptOffer(const QString &roomId);

    QThread *m_currentThread = nullptr; // the thread that started the manager; messages are handled there
    QString m_roomId;                   // the room of the latest notice
    QPointer<CustomAlert> m_appointmentCustom;
    QList<QPointer<CustomAlert>> m_openOffers; // oldest first
    QPointer<CustomAlert> m_coinsAlert;
    bool m_isNeedReloadMsg = false;
};

} // namespace clawplay
