/*
 * Shows the program's name in white, centred on a gradient. The label is built in viewDidLoad(),
 * while paintEvent() draws the gradient behind it from the current size.
 */
#include "app/WelcomePlaceholderCtrl.h"

#include "platform/ui/Fonts.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

WelcomePlaceholderCtrl::WelcomePlaceholderCtrl(QWidget *parent) : clawplay::ViewController(parent) {}

WelcomePlaceholderCtrl::~WelcomePlaceholderCtrl() = default;

void WelcomePlaceholderCtrl::viewDidLoad()
{
    setTitle(QStringLiteral("ClawPlay"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("ClawPlay"), this);
    name->setObjectName(QStringLiteral("welcomeLabel"));
    name->setFont(clawplay::boldSystemFont(36));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(name);
}

void WelcomePlaceholderCtrl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The end point lies only 30% across, so the colours lean: a 400 by 800 view gets a line from
    // (0, 0) to (120, 800).
    QLinearGradient gradient(0, 0, width() * 0.3, height());
    gradient.setColorAt(0.0, QColor(0xFF, 0x8E, 0x6E));
    gradient.setColorAt(1.0, QColor(0xFF, 0x6B, 0x53));
    painter.fillRect(rect(), gradient);
}
