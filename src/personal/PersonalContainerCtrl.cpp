/*
 * Fills the screen with an embedded settings controller and then asks the shared kit for the
 * page's bar.
 */
#include "personal/PersonalContainerCtrl.h"

#include "personal/PersonalKit.h"
#include "personal/PersonalSetCtrl.h"
#include "platform/ui/LocalizedStrings.h"

PersonalContainerCtrl::PersonalContainerCtrl(bool showsUpdateEntry, QWidget *parent)
    : ViewController(parent), m_setCtrl(new PersonalSetCtrl(showsUpdateEntry))
{
}

PersonalContainerCtrl::~PersonalContainerCtrl() = default;

void PersonalContainerCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PersonalContainerCtrl"));
    setBackgroundColor(PersonalKit::background());
    // Made a child before its view loads: the settings controller's own initBar call then sees a
    // parent other than the navigation controller and adds no second bar.
    addChildViewController(m_setCtrl);
    m_setCtrl->setGeometry(0, 0, PersonalKit::screenWidth(), PersonalKit::screenHeight());
    m_setCtrl->loadViewIfNeeded();
    m_setCtrl->show();
    // The bar goes on last, above the embedded table.
    PersonalKit::initBar(this, clawplay::localizedString(QStringLiteral("personal_settings")));
}
