/*
 * Hosts the doll detail below the navigation bar, using one identifier both as this screen's
 * object name and as the variant that tells the detail whether to build its action buttons.
 */
#include "dolls/DollDetailContainerCtrl.h"

#include "dolls/DollDetailCtrl.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/RavaveTools.h"
#include "widgets/ScreenRotationViewController.h"

using namespace clawplay;

DollDetailContainerCtrl::DollDetailContainerCtrl(const QString &identifier, QWidget *parent)
    : ViewController(parent), m_identifier(identifier)
{
}

DollDetailContainerCtrl::~DollDetailContainerCtrl() = default;

const QStringList &DollDetailContainerCtrl::identifiers()
{
    static const QStringList names{
        QStringLiteral("DollDetailContainerCtrl"), QStringLiteral("DollDetailContainerCtrl_New"),
        QStringLiteral("DollDetailContainerCtrl_Sending"), QStringLiteral("DollDetailContainerCtrl_Send")};
    return names;
}

void DollDetailContainerCtrl::viewDidLoad()
{
    setObjectName(m_identifier);
    setBackgroundColor(QColor(0xf0, 0xf1, 0xf2));
    // The cast gives null when there is no navigation controller or it is of another type; the
    // screen then loads without a title or back action.
    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("娃娃详情"));
        navigation->setLeftBtnEventBlock(&ScreenRotationViewController::popTopScreen);
    }
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_containerView = new QWidget(this);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->setGeometry(0, ScreenRotationViewController::kBarHeight, screen.width,
                                 screen.height - ScreenRotationViewController::kBarHeight);
    m_detail = new DollDetailCtrl(m_identifier);
    addChildViewController(m_detail);
    // Reparenting hides a widget in Qt, so the show() below is needed even if the detail was
    // visible before.
    m_detail->setParent(m_containerView);
    // The detail places its scroll area and bottom buttons from its own height while loading, so
    // it needs its final geometry before loadViewIfNeeded().
    m_detail->setGeometry(m_containerView->rect());
    m_detail->loadViewIfNeeded();
    m_detail->show();
}
