/*
 * Ties each storyboard identifier to a way of making its screen, so that the registry can create
 * screens by name. It has to run before one of these identifiers is asked for.
 */
#include "personal/PersonalScreens.h"

#include "personal/FeedBackCtrl.h"
#include "personal/MessageCtrl.h"
#include "personal/MyCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalContainerCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "personal/SetContainerCtrl.h"
#include "platform/ui/ScreenRegistry.h"

using namespace clawplay;

void registerPersonalScreens()
{
    auto &registry = ScreenRegistry::instance();
    // Both scenes of the personal page are the same screen; its rows follow the configuration.
    registry.registerScreen<MyCtrl>(QStringLiteral("MyCtrl"));
    // A second identifier for the same class, so callers that use either name reach one
    // implementation.
    registry.registerScreen<MyCtrl>(QStringLiteral("MyCtrl_NoInviga"));
    // The container takes a constructor argument, so it is registered with a factory. The lambda
    // names its return type because it would otherwise deduce PersonalContainerCtrl * rather than
    // the base pointer.
    registry.registerScreen(QStringLiteral("PersonalContainerCtrl"),
                            []() -> ViewController * { return new PersonalContainerCtrl(true); });
    registry.registerScreen(QStringLiteral("PersonalContainerCtrl_NoUpdate"),
                            []() -> ViewController * { return new PersonalContainerCtrl(false); });
    registry.registerScreen<SetContainerCtrl>(QStringLiteral("SetContainerCtrl"));
    registry.registerScreen<PersonalSetCtrl>(QStringLiteral("PersonalSetCtrl"));
    registry.registerScreen<MyInvigationCodeCtrl>(QStringLiteral("MyInvigationCodeCtrl"));
    registry.registerScreen<MessageCtrl>(QStringLiteral("MessageCtrl"));
    registry.registerScreen<FeedBackCtrl>(QStringLiteral("FeedBackCtrl"));
}
