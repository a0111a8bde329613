#pragma once

#include <QString>

class CoinOrderFlow;

// The Alipay order manager: one per process (shareInstance()), created on first use, main thread only.
class AliPayManager final
{
public:
    static AliPayManager *shareInstance();
    ~AliPayManager();
    AliPayManager(const AliPayManager &) = delete;
    AliPayManager &operator=(const AliPayManager &) = delete;

    // Coin number, amount in fen and order title, all decimal text.
    void startAliPayCoinNumber(const QString &coinNumber, const QString &amount, const QString &title);
    CoinOrderFlow *flow() const { return m_flow; }

private:
    AliPayManager();
    CoinOrderFlow *m_flow;
};
