/*
 * Keeps a single order flow, tied to the Alipay channel, for the life of the process and passes
 * order requests to it unchanged.
 */
#include "wallet/AliPayManager.h"

#include "wallet/CoinOrderFlow.h"

AliPayManager *AliPayManager::shareInstance()
{
    static AliPayManager manager;
    return &manager;
}

AliPayManager::AliPayManager() : m_flow(new CoinOrderFlow(CoinOrderFlow::Channel::Alipay)) {}

AliPayManager::~AliPayManager()
{
    // The manager is a function-local static, so this runs at process exit.
    delete m_flow;
}

void AliPayManager::startAliPayCoinNumber(const QString &coinNumber, const QString &amount,
                                          const QString &title)
{
    m_flow->creatOrderReqCoinNumber(coinNumber, amount, title);
}
