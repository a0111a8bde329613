/*
 * Hands WeChat orders to one CoinOrderFlow, which the manager owns and reuses for each order.
 */
#include "wallet/WXPayManager.h"

#include "wallet/CoinOrderFlow.h"

WXPayManager *WXPayManager::shareInstance()
{
    // Built on the first call and destroyed at process exit, so callers must not delete the
    // returned pointer.
    static WXPayManager manager;
    return &manager;
}

WXPayManager::WXPayManager() : m_flow(new CoinOrderFlow(CoinOrderFlow::Channel::WeChat)) {}

WXPayManager::~WXPayManager()
{
    delete m_flow;
}

void WXPayManager::startWxPayCoinNumber(const QString &coinNumber, const QString &amount,
                                        const QString &title)
{
    m_flow->creatOrderReqCoinNumber(coinNumber, amount, title);
}
