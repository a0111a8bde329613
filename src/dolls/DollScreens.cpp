#include "dolls/DollScreens.h"

#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCtrl.h"
#include "platform/ui/ScreenRegistry.h"

void registerDollScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<MyDollCtrl>(QStringLiteral("MyDollCtrl"));
    registry.registerScreen<GameRecordCtrl>(QStringLiteral("GameRecordCtrl"));
}
