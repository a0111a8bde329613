#include "lobby/WebCtrl.h"

#include "platform/ui/Fonts.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

WebCtrl::WebCtrl(QWidget *parent) : ViewController(parent) {}

WebCtrl::~WebCtrl() = default;

void WebCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("WebCtrl"));
    setBackgroundColor(Qt::white);
    const int width = size().isEmpty() ? 375 : size().width();
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("webContentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setFont(systemFont(14));
    m_contentLabel->setStyleSheet(QStringLiteral("color: #343232;"));
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setGeometry(16, ScreenRotationViewController::kBarHeight + 16, width - 32, 400);
    m_contentLabel->setText(m_textContent.isEmpty() ? m_url : m_textContent);

    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(m_titleStr);
        QPointer<WebCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backAction();
        });
    }
}

void WebCtrl::backAction()
{
    NavigationController *navigation = navigationController();
    if (m_isVrJump) {
        if (navigation)
            navigation->dismissViewControllerAnimated(true);
        else
            dismissViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}
