#include "dolls/DollScreens.h"

#include "dolls/DollDetailContainerCtrl.h"
#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/NewAddContainerCtrl.h"
#include "platform/ui/ScreenRegistry.h"

void registerDollScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<MyDollCtrl>(QStringLiteral("MyDollCtrl"));
    registry.registerScreen<GameRecordCtrl>(QStringLiteral("GameRecordCtrl"));
    registry.registerScreen<NewAddContainerCtrl>(QStringLiteral("NewAddContainerCtrl"));
    for (const QString &identifier : DollDetailContainerCtrl::identifiers())
        registry.registerScreen(identifier, [identifier] { return new DollDetailContainerCtrl(identifier); });
}
