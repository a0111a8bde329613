/*
 * Sets up the navigation bar and embeds the address form below it. The title depends on whether
 * the stored address is blank and is chosen once, on load.
 */
#include "dolls/NewAddContainerCtrl.h"

#include "dolls/NewAddCtrl.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/ScreenRotationViewController.h"

using namespace clawplay;

NewAddContainerCtrl::NewAddContainerCtrl(QWidget *parent) : ViewController(parent) {}

NewAddContainerCtrl::~NewAddContainerCtrl() = default;

void NewAddContainerCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("NewAddContainerCtrl"));
    setBackgroundColor(QColor(0xf0, 0xf1, 0xf2));
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        const bool blank = RavaveTools::isBlankString(DataUtil::curUserAddressInfo());
        navigation->initVCNavigationBar(blank ? QStringLiteral("新增地址") : QStringLiteral("编辑地址"));
        navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
    }
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_form = new NewAddCtrl;
    addChildViewController(m_form);
    // The geometry must be set before the form loads: its initViews takes the table's height from
    // height() and does not adjust it later.
    m_form->setGeometry(0, ScreenRotationViewController::kBarHeight, screen.width,
                        screen.height - ScreenRotationViewController::kBarHeight);
    m_form->loadViewIfNeeded();
    m_form->show();
}
