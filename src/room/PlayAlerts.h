#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace clawplay {

class CustomAlert;

// The alerts of asking for a game, the same wherever a game is asked for (the room, a group's machine
// list, a booked turn). Each is shown centred on the key window; each button closes its alert.
class PlayAlerts final
{
public:
    PlayAlerts() = delete;

    // Whether the stored balance pays for `price` (a number or a text that is one; anything else is 0).
    static bool coinsPay(const QJsonValue &price);
    // "啊哦，娃娃币不够" with "去充值" and "去邀请好友"; the invitation hint and the close button where
    // sharing is on, one button and the close button where it is off.
    static QJsonObject notEnoughCoinsContent();
    // After closing, hands `chosen` the screen the player asked for: "MyCoinCtrl" (recharge),
    // "MyInvigationCodeCtrl" (invite friends) or an empty name (the close button).
    static CustomAlert *showNotEnoughCoins(const QJsonObject &content, const QString &objectName,
                                           std::function<void(const QString &screen)> chosen);

    // Whether the booking rules ("预约提示") are still to be shown before a booking.
    static bool bookingTipWanted();
    // The booking rules; "确定" stops them showing again and runs `confirmed` (the booking).
    static CustomAlert *showBookingTip(const QString &objectName, std::function<void()> confirmed);

    // "游戏进行中": the player's last game still runs in another room; "确定" runs `confirmed` (going there).
    static CustomAlert *showGameRunning(const QString &objectName, std::function<void()> confirmed);
};

} // namespace clawplay
