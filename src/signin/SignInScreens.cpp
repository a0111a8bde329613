#include "signin/SignInScreens.h"

#include "platform/ui/ScreenRegistry.h"
#include "signin/AdCtrlViewController.h"
#include "signin/InvigationCodeCtrl.h"
#include "signin/LoginCtrl.h"
#include "signin/RegisterCtrl.h"
#include "signin/SelectLoginCtrl.h"
#include "widgets/ScreenRotationViewController.h"

void registerSignInScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    registry.registerScreen<SelectLoginCtrl>(QStringLiteral("SelectLoginCtrl"));
    registry.registerScreen<AdCtrlViewController>(QStringLiteral("AdCtrlViewController"));
    registry.registerScreen<InvigationCodeCtrl>(QStringLiteral("InvigationCodeCtrl"));
    registry.registerScreen<LoginCtrl>(QStringLiteral("LoginCtrl"));
    registry.registerScreen<RegisterCtrl>(QStringLiteral("RegisterCtrl"));
    // The stack the choice screen is shown in when a session ends (RavaveTools::goToSelectLoginCtrl): the
    // one that draws the screens' navigation bar, so the user-agreement page has its way back.
    registry.registerScreen<ScreenRotationViewController>(QStringLiteral("ScreenRotationViewController"));
}
