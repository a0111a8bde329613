/*
 * Wraps the profile table in a page of its own: the constructor creates the table, and loading the
 * page embeds it at screen size and sets up the bar.
 */
#include "personal/SetContainerCtrl.h"

#include "personal/PersonalKit.h"
#include "personal/SetCtrl.h"
#include "platform/ui/LocalizedStrings.h"

SetContainerCtrl::SetContainerCtrl(QWidget *parent) : ViewController(parent), m_setCtrl(new SetCtrl)
{
    setHidesBottomBarWhenPushed(true);
}

SetContainerCtrl::~SetContainerCtrl() = default;

void SetContainerCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("SetContainerCtrl"));
    setBackgroundColor(PersonalKit::background());
    addChildViewController(m_setCtrl);
    // Starts at 0 rather than below the bar, because the embedded page itself places its rows from
    // kBarHeight down.
    m_setCtrl->setGeometry(0, 0, PersonalKit::screenWidth(), PersonalKit::screenHeight());
    m_setCtrl->loadViewIfNeeded();
    m_setCtrl->show();
    PersonalKit::initBar(this, clawplay::localizedString(QStringLiteral("edit_profile")));
}
