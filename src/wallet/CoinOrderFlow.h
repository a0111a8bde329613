#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// One coin order through WeChat Pay or Alipay: the order at the back-end ("coin/order/create"), the
// payment at the operator's pay server ("pay/create/order"), then the hand-off to the payment client.
// WXPayManager and AliPayManager each own one; it keeps nothing between orders. The payment's result
// comes back outside it (WeChat through the application delegate, Alipay through its callback, which
// shows the result and posts "UpdateFinanceNoty"); coins are only ever credited by the back-end.
class CoinOrderFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoinOrderFlow)
public:
    enum class Channel { WeChat, Alipay };

    explicit CoinOrderFlow(Channel channel, QObject *parent = nullptr);
    ~CoinOrderFlow() override;

    // Whether an order of either channel is on its way (until the pay server answered).
    static bool isOrdering() { return s_ordering; }
    // Coin number, amount in fen and order title, all decimal text. Nothing while an order of either
    // channel is on its way.
    void creatOrderReqCoinNumber(const QString &coinNumber, const QString &amount, const QString &title);
    // The coin order's "data" with "amount" and "title" of the request added.
    void creatPayServerOrder(const QJsonObject &dic);

    QString orderChannel() const;
    // What the player is told when the payment client is not there.
    QString unavailableText() const;

private:
    void handOff(const QJsonObject &payReply);
    void showAlipayResult(const QJsonObject &resultDic);
    void record(const QString &event, QJsonObject params, const QJsonObject &added);
    QString eventPrefix() const;

    const Channel m_channel;
    // An order is on its way, whichever channel: from the coin order's request until the pay server's
    // answer. A second order then would have the player pay twice.
    static inline bool s_ordering = false;
};
