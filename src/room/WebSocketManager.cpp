/*
 * Turns a room-socket notice into an offer and carries the player's answer through to the booked
 * room. A notice that passes the filter opens an alert whose buttons hold their own room id.
 * Accepting goes from the local coin check to the server's answer, and an OK there leads to the
 * room check and the trimming of the navigation stack. The cancel button and the coins alert's
 * buttons end in the same request with respond false and no callback. The steps are chained by
 * callbacks, so alerts and screens that may vanish in between are held by QPointer.
 */
#include "room/WebSocketManager.h"

#include "platform/core/AppState.h"
#include "platform/core/Notification.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/LocalNotifications.h"
#include "platform/sdk/NotificationPermission.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "room/PlayAlerts.h"
#include "room/RoomDetailCtrl.h"
#include "room/RoomEnterCheck.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/ReplyEnvelope.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/MaskView.h"

#include <QJsonArray>
#include <QThread>

namespace clawplay {

namespace {

const QString kEnterRoomEvent = QStringLiteral("进入房间");

// The halves are integer divisions: on a 375 by 667 screen a 285 by 242 alert lands at x 45, y
// 212.
QRect centred(int width, int height)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    return QRect((screen.width - width) / 2, (screen.height - height) / 2, width, height);
}

// A room id as decimal text: a whole positive number, or text of digits; empty for anything else.
QString roomIdText(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast, because converting a double that does not fit
        // qint64 is undefined. Below 9.0e15 a double still holds whole numbers exactly, so the
        // comparison rejects only fractions: 12.0 gives "12", while 12.5 and 0 give an empty text.
        if (number >= 1 && number < 9.0e15 && number == double(qint64(number)))
            return QString::number(qint64(number));
        return {};
    }
    const QString text = value.toString();
    // A missing value, null, a bool or an object also ends here, since toString() gives an empty
    // string for them. Eighteen digits always fit a qint64. The digits are passed on as they came,
    // so "007" keeps its zeros.
    if (text.isEmpty() || text.size() > 18)
        return {};
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return {};
    }
    return text;
}

} // namespace

WebSocketManager::WebSocketManager() = default;

WebSocketManager::~WebSocketManager() = default;

CustomAlert *WebSocketManager::appointmentCustom() const
{
    return m_appointmentCustom;
}

WebSocketManager *WebSocketManager::shareInstance()
{
    // Created on first use and never deleted, so the callbacks below can capture this without a
    // guard.
    static WebSocketManager *manager = new WebSocketManager;
    return manager;
}

void WebSocketManager::addNotificaton()
{
    // The stored thread doubles as the started flag; without this test a second call would add the
    // observer again.
    if (m_currentThread)
        return;
    m_currentThread = QThread::currentThread();
    if (thread() != m_currentThread)
        moveToThread(m_currentThread);
    // The socket posts from its own thread; the notification center hands each message to this object's
    // thread through a queued call, in posting order, so no queue of our own is needed here.
    NotificationCenter::defaultCenter().addObserver(
        ChatSocketController::RecieveMsgFromServer, this,
        [this](const Notification &notification) { recieveMsgFromServer(notification.userInfoJson()); });
}

void WebSocketManager::recieveMsgFromServer(const QJsonObject &message)
{
    // Only an explicit FAIL is dropped: a notice without a status reads as an empty string and
    // goes on to the op test.
    if (message.value(QStringLiteral("status")).toString() == QLatin1String("FAIL") ||
        message.value(QStringLiteral("op")).toString() != kNoticeOp)
        return;
    const QJsonValue data = message.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QString roomId = roomIdText(data.toObject().value(QStringLiteral("roomId")));
    if (roomId.isEmpty())
        return; // nothing to offer without a room
    // The local notification comes in addition to the alert below, which is created in either
    // case, so the offer is there when the player comes back.
    if (!AppState::instance().isActive()) {
        NotificationPermission::instance().registerUserNotificationSettings(
            NotificationPermission::Alert | NotificationPermission::Badge | NotificationPermission::Sound);
        LocalNotifications::instance().presentNow(kBackgroundNotice);
    }
    // Holds just the latest room; the alert's buttons work from the id handed to
    // showAppointmentView(), which a later notice cannot change.
    m_roomId = roomId;
    showAppointmentView(roomId);
}

void WebSocketManager::showAppointmentView(const QString &roomId)
{
    auto *alert = new CustomAlert(centred(285, 242),
                                  QJsonObject{{QStringLiteral("title"), QStringLiteral("到你喽~!")},
                                              {QStringLiteral("content"), QStringLiteral("后马上开始抓娃娃")},
                                              {QStringLiteral("cancel_btn_name"), QStringLiteral("我放弃")},
                                              {QStringLiteral("ok_btn_name"), QStringLiteral("赶紧开始")}},
                                  QStringLiteral("Appointment"));
    alert->setObjectName(QStringLiteral("appointmentAlert"));
    m_appointmentCustom = alert;
    // Entries whose alert has been destroyed have turned null. They are dropped before counting,
    // so that they do not push a live offer out: with four live offers the new one makes five, and
    // the first in the list is hidden.
    m_openOffers.removeAll(QPointer<CustomAlert>());
    m_openOffers.append(alert);
    while (m_openOffers.size() > kMaxOpenOffers) {
        if (CustomAlert *oldest = m_openOffers.takeFirst())
            oldest->hideCustomAlert();
    }
    // Each offer answers for its own room, whatever notices came after it.
    QPointer<CustomAlert> guard(alert);
    // The room id is captured by value because the block runs long after this method has returned.
    // The alert is hidden before the answer starts, so the loading view or the coins alert does
    // not appear along with it.
    alert->setNormalOkBlock([this, guard, roomId] {
        if (guard)
            guard->hideCustomAlert();
        acceptOffer(roomId);
    });
    alert->setNormalCancelBlock([this, guard, roomId] {
        if (guard)
            guard->hideCustomAlert();
        acceptAppointmentClawReq(false, roomId, {});
    });
    alert->showCustomAlert();
}

void WebSocketManager::acceptOffer(const QString &roomId)
{
    // The coins are checked before the server hears of the acceptance, so a player who is short
    // declines through the coins alert instead of taking a turn that cannot be paid. The room
    // check is passed as the callback and therefore waits for the server's OK.
    if (!PlayAlerts::coinsPay(DataUtil::curAppointmentCost())) {
        showAlertTip(PlayAlerts::notEnoughCoinsContent(), roomId);
        return;
    }
    acceptAppointmentClawReq(true, roomId, [this, roomId] { getenterRoomCheckReq(roomId); });
}

void WebSocketManager::showAlertTip(const QJsonObject &content, const QString &roomId)
{
    if (m_coinsAlert)
        m_coinsAlert->hideCustomAlert();
    // Every button gives the booking up; two of them open a screen first.
    m_coinsAlert = PlayAlerts::showNotEnoughCoins(
        content, QStringLiteral("appointmentCoinsAlert"), [this, roomId](const QString &screen) {
            // An empty name means that the button opens nothing. With no top screen, no navigation
            // controller or no screen created for the name, the push is skipped and the decline
            // below still goes out.
            if (!screen.isEmpty()) {
                ViewController *top = RavaveTools::theTopviewControler();
                NavigationController *navigation = top ? top->navigationController() : nullptr;
                ViewController *opened = navigation ? ScreenRegistry::instance().create(screen) : nullptr;
                if (opened)
                    navigation->pushViewController(opened, true);
            }
            acceptAppointmentClawReq(false, roomId, {});
        });
}

void WebSocketManager::acceptAppointmentClawReq(bool respond, const QString &roomId,
                                                std::function<void()> callback)
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(),
                                                   localizedString(QStringLiteral("acquiring")));
    const QJsonObject params{{QStringLiteral("roomId"), roomId}, {QStringLiteral("respond"), respond}};
    // The callback is moved into the reply handler, as the reply arrives after this call has
    // returned. Both handlers take the loading view down first, so it does not stay over the
    // alert, sign-in screen or room that follows.
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + kAcceptPath, QStringLiteral("POST"), params, std::nullopt,
        [callback = std::move(callback)](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            const QJsonObject reply = value.toObject();
            const QString status = reply.value(QStringLiteral("status")).toString();
            if (status == QLatin1String("OK")) {
                if (callback)
                    callback();
                return;
            }
            const QString message = MyDataService::firstErrorMessage(reply);
            // A lapsed session leads to the sign-in screen with the server's message; any other
            // refusal shows that message as a tip. The callback runs in neither case.
            if (clawplay::reply::firstErrorCode(reply) == RoomEnterCheck::kSessionLapsed) {
                if (ViewController *top = RavaveTools::theTopviewControler())
                    RavaveTools::goToSelectLoginCtrl(top, message, false);
                return;
            }
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), message);
        },
        [](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            // Saying nothing here left the player waiting for a room that never came.
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}

void WebSocketManager::getenterRoomCheckReq(const QString &roomId)
{
    ViewController *top = RavaveTools::theTopviewControler();
    QPointer<NavigationController> navigation = top ? top->navigationController() : nullptr;
    if (!navigation)
        return;
    // Collected before the check starts, so that the list names the rooms open at the time of
    // accepting, not the one the check brings.
    QList<QPointer<RoomDetailCtrl>> openRooms;
    for (ViewController *screen : navigation->viewControllers()) {
        if (auto *room = qobject_cast<RoomDetailCtrl *>(screen))
            openRooms.append(room);
    }
    // Chat messages are reloaded when at least one room is already on the stack, even if it is not
    // the top screen.
    m_isNeedReloadMsg = !openRooms.isEmpty();
    RoomEnterOptions options;
    options.startGame = true;
    options.reloadChatMessages = m_isNeedReloadMsg;
    options.analyticsEvent = kEnterRoomEvent;
    // The rooms open so far are left only once the booked room is there: a refused check leaves the
    // player where they were. Left rooms go off the stack instead of living on under the new one.
    RoomEnterCheck::getenterRoomCheckReq(roomId, navigation, options,
                                         [navigation, openRooms](RoomDetailCtrl *room) {
                                             // Without a new room, or once the navigation
                                             // controller is gone, the old rooms are left
                                             // untouched.
                                             if (!room || !navigation)
                                                 return;
                                             // The stack is read again here, as it may have
                                             // changed during the check. With home, room A and the
                                             // new room B on it, A is exited and the stack becomes
                                             // home and B. The test against room matters when the
                                             // check hands back a room that was already open: it
                                             // must not be exited.
                                             QList<ViewController *> kept = navigation->viewControllers();
                                             for (const QPointer<RoomDetailCtrl> &old : openRooms) {
                                                 if (!old || old == room)
                                                     continue;
                                                 old->exitRoom();
                                                 kept.removeAll(old.data());
                                             }
                                             // If no room was taken out, the stack is not set
                                             // again.
                                             if (kept != navigation->viewControllers())
                                                 navigation->setViewControllers(kept);
                                         });
}

} // namespace clawplay
