#include "personal/MyInvigationCodeCtrl.h"

#include "platform/ui/Fonts.h"
#include "services/DataUtil.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

MyInvigationCodeCtrl::MyInvigationCodeCtrl(QWidget *parent) : ViewController(parent) {}

MyInvigationCodeCtrl::~MyInvigationCodeCtrl() = default;

void MyInvigationCodeCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyInvigationCodeCtrl"));
    setBackgroundColor(Qt::white);
    const int width = size().isEmpty() ? 375 : size().width();
    m_codeLabel = new QLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setTextFormat(Qt::PlainText);
    m_codeLabel->setFont(boldSystemFont(22));
    m_codeLabel->setStyleSheet(QStringLiteral("color: #343232;"));
    m_codeLabel->setAlignment(Qt::AlignCenter);
    m_codeLabel->setGeometry(0, ScreenRotationViewController::kBarHeight + 60, width, 30);
    m_codeLabel->setText(QStringLiteral("我的邀请码:%1").arg(DataUtil::invitationCode()));

    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("我的邀请码"));
        QPointer<NavigationController> stack(navigation);
        navigation->setLeftBtnEventBlock([stack] {
            if (stack)
                stack->popViewControllerAnimated(true);
        });
    }
}
