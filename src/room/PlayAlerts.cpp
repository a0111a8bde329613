/*
 * Answers the two questions asked before a game, whether the stored coins cover a price and
 * whether the booking rules still need showing, and puts up the alerts around them. It keeps no
 * state of its own: the balance, the tip flag and the sharing switch are read from the shared
 * services on each call. The alerts return at once, and the caller's function runs later from a
 * button press.
 */
#include "room/PlayAlerts.h"

#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/CustomAlert.h"
#include "widgets/LobbyValues.h"
#include "widgets/MaskView.h"

#include <QLabel>
#include <QPointer>

namespace clawplay {

namespace {

// Sharing counts as off when the configuration has no other-info object yet, or when its value
// converts to 0.
bool shareEnabled()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return other && lobby::numberOr0(other->shareEnable()) != 0;
}

} // namespace

// Both sides go through the same conversion, and an equal balance is enough: 20 coins pay for a
// price of 20. A price that is no number becomes 0, so any balance from 0 up covers it.
bool PlayAlerts::coinsPay(const QJsonValue &price)
{
    return lobby::numberOr0(QJsonValue(DataUtil::remainCoins())) >= lobby::numberOr0(price);
}

QJsonObject PlayAlerts::notEnoughCoinsContent()
{
    // Only the hint text depends on sharing here; the button layout is chosen later, in
    // showNotEnoughCoins.
    return QJsonObject{{QStringLiteral("title"), QStringLiteral("啊哦，娃娃币不够")},
                       {QStringLiteral("content"),
                        shareEnabled()
                            ? QStringLiteral("我悄悄的告诉你:邀请好友加入您自己和好友都将获的娃娃币奖励哦")
                            : QString()},
                       {QStringLiteral("cancel_btn_name"), QStringLiteral("去邀请好友")},
                       {QStringLiteral("ok_btn_name"), QStringLiteral("去充值")}};
}

CustomAlert *PlayAlerts::showNotEnoughCoins(const QJsonObject &content, const QString &objectName,
                                            std::function<void(const QString &screen)> chosen)
{
    auto *alert = new CustomAlert(CustomAlert::centredFrame(285, 174), content,
                                  shareEnabled() ? QStringLiteral("AddCloseBtnType")
                                                 : QStringLiteral("OneBtnAddCloseType"));
    alert->setObjectName(objectName);
    // The button blocks may run when the alert is already gone, so they reach it through a guarded
    // pointer.
    QPointer<CustomAlert> guard(alert);
    auto choose = [guard, chosen = std::move(chosen)](const QString &name) {
        // The alert is told to close before the caller hears the choice, so a screen opened by the
        // caller does not start beneath it.
        if (guard)
            guard->hideCustomAlert();
        if (chosen)
            chosen(name);
    };
    alert->setNormalOkBlock([choose] { choose(QStringLiteral("MyCoinCtrl")); });
    alert->setNormalCancelBlock([choose] { choose(QStringLiteral("MyInvigationCodeCtrl")); });
    alert->setCloseBtnBlock([choose] { choose(QString()); });
    alert->showCustomAlert();
    return alert;
}

bool PlayAlerts::bookingTipWanted()
{
    // A flag that was never stored reads as blank and counts as wanted; only another value, such
    // as the "0" written by showBookingTip, turns the tip off.
    const QString tip = DataUtil::isNeedShowAppointmentTip();
    return tip == QLatin1String("1") || RavaveTools::isBlankString(tip);
}

CustomAlert *PlayAlerts::showBookingTip(const QString &objectName, std::function<void()> confirmed)
{
    CustomAlert *alert = CustomAlert::showNotice(
        QSize(285, 196), QStringLiteral("预约提示"),
        QStringLiteral("每个用户预约房间只有一个\r每次预约新房间,将取消上个房间的预约\r"
                       "为便于您接收预约通知,请开启通知权限"),
        QStringLiteral("确定"), [confirmed = std::move(confirmed)] {
            // Stored before the booking runs, so a bookingTipWanted call made from inside it
            // already answers no.
            DataUtil::setIsNeedShowAppointmentTip(QStringLiteral("0"));
            if (confirmed)
                confirmed();
        });
    alert->setObjectName(objectName);
    if (alert->msgLabel())
        alert->msgLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return alert;
}

CustomAlert *PlayAlerts::showGameRunning(const QString &objectName, std::function<void()> confirmed)
{
    CustomAlert *alert = CustomAlert::showNotice(QSize(285, 173), QStringLiteral("游戏进行中"),
                                                 QStringLiteral("上局游戏进行中,跳转至该房间"),
                                                 QStringLiteral("确定"), std::move(confirmed));
    alert->setObjectName(objectName);
    return alert;
}

} // namespace clawplay
