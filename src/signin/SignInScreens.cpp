#include "signin/SignInScreens.h"

#include "platform/ui/ScreenRegistry.h"
#include "signin/AdCtrlViewController.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/LoginCtrl.h"
#include "signin/RegisterCtrl.h"
#include "signin/SelectLoginCtrl.h"

void registerSignInScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<SelectLoginCtrl>(QStringLiteral("SelectLoginCtrl"));
    registry.registerScreen<AdCtrlViewController>(QStringLiteral("AdCtrlViewController"));
    registry.registerScreen<InvigationCodeCtrl>(QStringLiteral("InvigationCodeCtrl"));
    registry.registerScreen<LoginCtrl>(QStringLiteral("LoginCtrl"));
    registry.registerScreen<RegisterCtrl>(QStringLiteral("RegisterCtrl"));
}
