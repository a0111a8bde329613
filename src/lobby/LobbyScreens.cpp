#include "lobby/LobbyScreens.h"

#include "lobby/HomeCtrl.h"
#include "lobby/HomeListCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "platform/ui/ScreenRegistry.h"
#include "wallet/MyCoinCtrl.h"

void registerLobbyScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<HomeCtrl>(QStringLiteral("HomeCtrl"));
    registry.registerScreen<HomeListCtrl>(QStringLiteral("HomeListCtrl"));
    registry.registerScreen<WebCtrl>(QStringLiteral("WebCtrl"));
    registry.registerScreen<MyCoinCtrl>(QStringLiteral("MyCoinCtrl"));
    registry.registerScreen<MyInvigationCodeCtrl>(QStringLiteral("MyInvigationCodeCtrl"));
    registry.registerScreen<PersonalSetCtrl>(QStringLiteral("PersonalSetCtrl"));
    // The settings page by its storyboard identifier, until the personal centre registers its own.
    if (!registry.contains(QStringLiteral("PersonalContainerCtrl")))
        registry.registerScreen<PersonalSetCtrl>(QStringLiteral("PersonalContainerCtrl"));
}
