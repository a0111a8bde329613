#pragma once

#include <QString>

class CoinOrderFlow;

// The WeChat Pay order manager: one per process (shareInstance()), created on first use, main thread only.
class WXPayManager final
{
public:
    static WXPayManager *shareInstance();
    ~WXPayManager();
    WXPayManager(const WXPayManager &) = delete;
    WXPayManager &operator=(const WXPayManager &) = delete;

    // Coin number, amount in fen and order title, all decimal text.
    void startWxPayCoinNumber(const QString &coinNumber, const QString &amount, const QString &title);
    CoinOrderFlow *flow() const { return m_flow; }

private:
    WXPayManager();
    CoinOrderFlow *m_flow;
};
