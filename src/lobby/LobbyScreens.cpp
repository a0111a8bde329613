#include "lobby/LobbyScreens.h"

#include "lobby/HomeCtrl.h"
#include "lobby/HomeListCtrl.h"
#include "lobby/WebCtrl.h"
#include "platform/ui/ScreenRegistry.h"

void registerLobbyScreens()
{
    // The wallet and personal screens the lobby opens by name are registered by their own features.
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<HomeCtrl>(QStringLiteral("HomeCtrl"));
    registry.registerScreen<HomeListCtrl>(QStringLiteral("HomeListCtrl"));
    registry.registerScreen<WebCtrl>(QStringLiteral("WebCtrl"));
}
