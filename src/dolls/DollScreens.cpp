/*
 * Fills the shared screen registry with makers for the doll screens, so that other code can open
 * one by name. One maker carries the caller's arguments into its screen before handing it over,
 * two screens need nothing but their type, and one class serves a whole set of names.
 */
#include "dolls/DollScreens.h"

#include "dolls/DollDetailContainerCtrl.h"
#include "dolls/GameRecordCtrl.h"
#include "dolls/MyDollCtrl.h"
#include "dolls/NewAddContainerCtrl.h"
#include "platform/ui/ScreenRegistry.h"

void registerDollScreens()
{
    auto &registry = clawplay::ScreenRegistry::instance();
    // The player's own won dolls, or another player's: "otherUserID" names whose, "isOther" says it is not
    // the player.
    registry.registerScreen(
        QStringLiteral("MyDollCtrl"),
        [](const clawplay::ScreenRegistry::Arguments &arguments) -> clawplay::ViewController * {
            auto *dolls = new MyDollCtrl;
            dolls->setIsOther(arguments.value(QStringLiteral("isOther")).toBool());
            dolls->setOtherUserID(arguments.value(QStringLiteral("otherUserID")).toString());
            return dolls;
        });
    registry.registerScreen<GameRecordCtrl>(QStringLiteral("GameRecordCtrl"));
    registry.registerScreen<NewAddContainerCtrl>(QStringLiteral("NewAddContainerCtrl"));
    // Each maker captures its own copy of `identifier`, because the loop's reference is gone by
    // the time a screen is opened.
    for (const QString &identifier : DollDetailContainerCtrl::identifiers())
        registry.registerScreen(identifier, [identifier] { return new DollDetailContainerCtrl(identifier); });
}
