/*
 * Binds screen names to their classes in the shared ScreenRegistry, so that a screen can be opened
 * from a string.
 */
#include "wallet/WalletScreens.h"

#include "platform/ui/ScreenRegistry.h"
#include "wallet/ChangeCoinsCtrl.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/PayRuleCtrl.h"
#include "wallet/SaleHistoryCtrl.h"

void registerWalletScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    // The string is the lookup key: renaming a class does not change it, and code that opens the
    // screen must use exactly this text.
    registry.registerScreen<MyCoinCtrl>(QStringLiteral("MyCoinCtrl"));
    registry.registerScreen<SaleHistoryCtrl>(QStringLiteral("SaleHistoryCtrl"));
    registry.registerScreen<PayRuleCtrl>(QStringLiteral("PayRuleCtrl"));
    registry.registerScreen<MyScoreCtrl>(QStringLiteral("MyScoreCtrl"));
    registry.registerScreen<ChangeCoinsCtrl>(QStringLiteral("ChangeCoinsCtrl"));
}
