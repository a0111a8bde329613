/*
 * Turns a coin purchase into a payment in two server steps and one client step:
 * creatOrderReqCoinNumber orders at the back-end, its success handler passes the reply's data to
 * creatPayServerOrder, and that reply goes to handOff, which fills a WeChat request or gives
 * Alipay its order text. The static s_ordering is raised while either request is open and lowered
 * as the answer arrives, because the second step refuses to start while it is up. Handlers hold a
 * QPointer to the flow, so an answer that comes after its deletion still releases the flag and the
 * overlay but carries the order no further.
 */
#include "wallet/CoinOrderFlow.h"

#include "platform/core/NotificationCenter.h"
#include "platform/sdk/AlipayApi.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/WalletReplies.h"
#include "widgets/LoadViewAccess.h"

#include <QCoreApplication>
#include <QPointer>

using namespace clawplay;

namespace {

const QString kLoading = QStringLiteral("正在加载");

// Both requests show the overlay on the key window, and each of their success and failure handlers
// takes it down again; a handler that skipped this would leave the overlay over the program.
void showOverlay()
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(), kLoading);
}

void hideOverlay()
{
    LoadViewAccess::shareInstance()->removeLoadingUI();
}

} // namespace

CoinOrderFlow::CoinOrderFlow(Channel channel, QObject *parent) : QObject(parent), m_channel(channel) {}

CoinOrderFlow::~CoinOrderFlow() = default;

QString CoinOrderFlow::orderChannel() const
{
    return m_channel == Channel::WeChat ? QStringLiteral("WX_APP") : QStringLiteral("ALI_APP");
}

QString CoinOrderFlow::unavailableText() const
{
    return m_channel == Channel::WeChat ? QStringLiteral("未安装微信，无法使用微信支付")
                                        : QStringLiteral("本机没有支付宝，无法使用支付宝支付");
}

// Put directly before the event name, so a refused coin order is recorded as
// "wechatCreateOrderFail" or "aliPayCreateOrderFail".
QString CoinOrderFlow::eventPrefix() const
{
    return m_channel == Channel::WeChat ? QStringLiteral("wechat") : QStringLiteral("aliPay");
}

// Works on its own copy of the parameters, so removing fields here does not touch the request. The
// added fields go in last and replace a request field of the same name.
void CoinOrderFlow::record(const QString &event, QJsonObject params, const QJsonObject &added)
{
    // Neither the session token nor the order's signature belongs in an analytics event.
    params.remove(QStringLiteral("uuid"));
    params.remove(QStringLiteral("appSign"));
    for (auto it = added.begin(); it != added.end(); ++it)
        params.insert(it.key(), it.value());
    TalkingDataManager::shareInstance().sendBaseMessage(eventPrefix() + event, DataUtil::userID(), params);
}

void CoinOrderFlow::creatOrderReqCoinNumber(const QString &coinNumber, const QString &amount,
                                            const QString &title)
{
    // One order at a time: a second tap or key while one is on its way to the payment client orders
    // nothing.
    if (s_ordering)
        return;
    // Without the payment client no order is made: the player is told what is missing instead.
    if (m_channel == Channel::WeChat ? !WeChatApi::instance().isInstalled()
                                     : !AlipayApi::instance().isAvailable()) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), unavailableText());
        return;
    }
    const QString path = QStringLiteral("coin/order/create");
    const QString url = RavaveTools::getPrexifURl() + path;
    QJsonObject params{{QStringLiteral("coinNumber"), coinNumber},
                       {QStringLiteral("orderChannel"), orderChannel()},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("qomziPayId"), DataUtil::qomziPayId()}};
    // This copy with the common parameters is what the failure events record; the request itself
    // is given params.
    QJsonObject sent = params;
    MyDataService::addCommonParams(sent);
    // WeChat events carry the full address of the request, Alipay events just its path.
    const QString urlStr = m_channel == Channel::WeChat ? url : path;
    // Raised before the request is made: set afterwards, it would overwrite the reset of an answer
    // delivered at once and block every later order.
    s_ordering = true;
    showOverlay();
    QPointer<CoinOrderFlow> guard(this);
    MyDataService::requestAFURL(
        url, QStringLiteral("POST"), QStringLiteral("appstore"), params, std::nullopt,
        [guard, amount, title, sent, urlStr](const QJsonValue &value) {
            hideOverlay();
            // Lowered before the guard is checked, because the flag is shared by both channels and
            // outlives this flow; a return before this point would leave ordering blocked. It must
            // also be down before creatPayServerOrder runs, which otherwise returns without doing
            // anything.
            s_ordering = false;
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            if (!wallet::isOk(reply)) {
                // The event below records this message as it came, even when it is empty and the
                // player sees the general text instead.
                const QString message = wallet::firstErrorMessage(reply);
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                          message.isEmpty() ? QStringLiteral("下单失败，请稍后再试")
                                                            : message);
                guard->record(
                    QStringLiteral("CreateOrderFail"), sent,
                    {{QStringLiteral("errorMessage"), message}, {QStringLiteral("urlStr"), urlStr}});
                return;
            }
            QJsonObject dic = reply.value(QStringLiteral("data")).toObject();
            // The pay server is told the amount and title that were requested, replacing any the
            // reply carries. For 25 yuan the amount is the text "2500", in fen.
            dic.insert(QStringLiteral("amount"), amount);
            dic.insert(QStringLiteral("title"), title);
            guard->creatPayServerOrder(dic);
        },
        [guard, sent, urlStr](const HttpError &error) {
            // The failure is recorded while the flow still exists; the flag, the overlay and the
            // network message are handled with or without it.
            s_ordering = false;
            if (guard) {
                guard->record(
                    QStringLiteral("CreateOrderServerFail"), sent,
                    {{QStringLiteral("error"), error.description}, {QStringLiteral("urlStr"), urlStr}});
            }
            hideOverlay();
            wallet::showNetworkFail();
        });
}

// Runs inside the success handler of the coin order but can also be called directly, so it makes
// its own checks of the flag and of the order's fields before it sends anything.
void CoinOrderFlow::creatPayServerOrder(const QJsonObject &dic)
{
    if (s_ordering)
        return;
    const QString billNo = wallet::displayText(dic.value(QStringLiteral("orderId")));
    const QString sign = wallet::displayText(dic.value(QStringLiteral("sign")));
    const QString timestamp = wallet::displayText(dic.value(QStringLiteral("timestamp")));
    // An order without its id or signature cannot be paid: nothing is handed to a payment client.
    if (billNo.isEmpty() || sign.isEmpty() || timestamp.isEmpty()) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                  QStringLiteral("下单失败，请稍后再试"));
        return;
    }
    const QString path = QStringLiteral("pay/create/order");
    const QString url = DataUtil::payServerPath() + path;
    // The signature and its timestamp are passed on as the back-end supplied them; nothing is
    // signed here. The order id becomes "billNo" and the amount in fen becomes "totalFee".
    QJsonObject params{{QStringLiteral("qomziAppId"), DataUtil::qomziPayId()},
                       {QStringLiteral("timestamp"), timestamp},
                       {QStringLiteral("appSign"), sign},
                       {QStringLiteral("totalFee"), textForm(dic.value(QStringLiteral("amount")))},
                       {QStringLiteral("title"), textForm(dic.value(QStringLiteral("title")))},
                       {QStringLiteral("billNo"), billNo}};
    QJsonObject sent = params;
    // This step goes out under the order channel, "WX_APP" or "ALI_APP", both here and in the
    // request, whereas the coin order is sent as "appstore".
    MyDataService::addCommonParams(sent, orderChannel());
    const QString urlStr = m_channel == Channel::WeChat ? url : path;
    s_ordering = true;
    showOverlay();
    QPointer<CoinOrderFlow> guard(this);
    MyDataService::requestAFURL(
        url, QStringLiteral("POST"), orderChannel(), params, std::nullopt,
        [guard, sent, urlStr](const QJsonValue &value) {
            hideOverlay();
            s_ordering = false;
            if (!guard)
                return;
            // An "errDetail" from the pay server is recorded here for WeChat and still goes on to
            // handOff, which refuses it and tells the player.
            const QJsonObject reply = value.toObject();
            if (guard->m_channel == Channel::WeChat && reply.contains(QStringLiteral("errDetail")))
                guard->record(QStringLiteral("CreatePayServerOrderServerFail"), sent,
                              {{QStringLiteral("errorMessage"),
                                wallet::displayText(reply.value(QStringLiteral("errDetail")))},
                               {QStringLiteral("urlStr"), urlStr}});
            guard->handOff(reply);
        },
        [guard, sent, urlStr](const HttpError &error) {
            s_ordering = false;
            if (guard) {
                guard->record(
                    QStringLiteral("CreatePayServerOrderFail"), sent,
                    {{QStringLiteral("error"), error.description}, {QStringLiteral("urlStr"), urlStr}});
            }
            hideOverlay();
            wallet::showNetworkFail();
        });
}

// The last step, in which the two channels share nothing but the alert title: WeChat needs a
// request built from separate fields, Alipay takes one text.
void CoinOrderFlow::handOff(const QJsonObject &payReply)
{
    const QString tip = localizedString(QStringLiteral("tip"));
    if (m_channel == Channel::WeChat) {
        WeChatPayRequest request;
        request.partnerId = wallet::displayText(payReply.value(QStringLiteral("partnerId")));
        request.prepayId = wallet::displayText(payReply.value(QStringLiteral("prepayId")));
        request.package = wallet::displayText(payReply.value(QStringLiteral("packageInfo")));
        request.nonceStr = wallet::displayText(payReply.value(QStringLiteral("nonceStr")));
        request.sign = wallet::displayText(payReply.value(QStringLiteral("paySign")));
        const qint64 stamp = wallet::leadingInteger(payReply.value(QStringLiteral("timestamp")));
        // The request holds 32 bits, so a stamp outside 1 to 4294967295 becomes 0 instead of being
        // cut down; 4294967297 would otherwise turn into 1.
        request.timeStamp = stamp > 0 && stamp <= 0xffffffffLL ? quint32(stamp) : 0;
        // A pay-server refusal, or a reply without the payment, starts no payment: WeChat would only
        // fail on it.
        if (payReply.contains(QStringLiteral("errDetail")) || request.prepayId.isEmpty() ||
            request.partnerId.isEmpty() || request.sign.isEmpty()) {
            RavaveTools::showTipAlert(tip, QStringLiteral("支付订单创建失败，请稍后再试"));
            return;
        }
        // A false result is shown to the player as the missing payment client, with the same text
        // as before an order.
        if (!WeChatApi::instance().sendPayRequest(request))
            RavaveTools::showTipAlert(tip, unavailableText());
        return;
    }

    // The signed order text the Alipay client pays; anything else (a number, an object) is no order.
    const QJsonValue orderValue = payReply.value(QStringLiteral("orderString"));
    const QString orderString = orderValue.isString() ? wallet::displayText(orderValue) : QString();
    if (orderString.isEmpty()) {
        RavaveTools::showTipAlert(tip, QStringLiteral("支付订单创建失败，请稍后再试"));
        return;
    }
    QPointer<CoinOrderFlow> guard(this);
    // The callback may come long after this method has returned, so it reaches the flow through
    // the guard.
    const bool started = AlipayApi::instance().payOrder(
        orderString, QCoreApplication::organizationDomain(), [guard](const QJsonObject &resultDic) {
            if (guard)
                guard->showAlipayResult(resultDic);
            // Posted whatever the status says, and even when the flow is gone, so that MyCoinCtrl
            // reads the balance from the server again and does not infer it from the client's
            // answer.
            NotificationCenter::defaultCenter().post(MyCoinCtrl::UpdateFinanceNoty);
        });
    if (!started)
        RavaveTools::showTipAlert(tip, unavailableText());
}

// The status is compared as text. A missing or unlisted one falls through to the last message,
// payment failed.
void CoinOrderFlow::showAlipayResult(const QJsonObject &resultDic)
{
    const QString status = wallet::displayText(resultDic.value(QStringLiteral("resultStatus")));
    const QString message = status == AlipayApi::Paid           ? QStringLiteral("支付成功！")
                            : status == AlipayApi::Cancelled    ? QStringLiteral("用户取消支付")
                            : status == AlipayApi::Processing   ? QStringLiteral("支付结果确认中")
                            : status == AlipayApi::NetworkError ? QStringLiteral("网络连接出错")
                                                                : QStringLiteral("支付失败");
    RavaveTools::showTipAlert(QStringLiteral("提示"), message);
}
