#include "lobby/LobbyScreens.h"

#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "platform/ui/ScreenRegistry.h"
#include "wallet/MyCoinCtrl.h"

void registerLobbyScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<HomeCtrl>(QStringLiteral("HomeCtrl"));
    registry.registerScreen<WebCtrl>(QStringLiteral("WebCtrl"));
    registry.registerScreen<MyCoinCtrl>(QStringLiteral("MyCoinCtrl"));
    registry.registerScreen<MyInvigationCodeCtrl>(QStringLiteral("MyInvigationCodeCtrl"));
    registry.registerScreen<PersonalSetCtrl>(QStringLiteral("PersonalSetCtrl"));
}
