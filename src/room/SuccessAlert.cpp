/*
 * Builds a label on a widget placed at the given frame, then animates the widget's position to the
 * left. The label, its shadow and the animation hang below the widget in the Qt object tree and go
 * with it. After a finished run or an early hide the widget deletes itself, so a caller must not
 * use a raw pointer to it beyond that.
 */
#include "room/SuccessAlert.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ScreenMetrics.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace clawplay {

SuccessAlert::SuccessAlert(const QRect &frame, const QString &context, bool isSuccess, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("successAlert"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    initViews(context, isSuccess);
}

SuccessAlert::~SuccessAlert() = default;

void SuccessAlert::initViews(const QString &context, bool isSuccess)
{
    // The flag is kept but does not change the look.
    m_isSuccess = isSuccess;
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(context);
    m_label->setFont(boldSystemFont(20));
    m_label->setStyleSheet(QStringLiteral("color: #FBDA67; background: transparent;"));
    m_label->setGeometry(0, 0, width(), height());
    auto *shadow = new QGraphicsDropShadowEffect(m_label);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(0, 0, 0, 26));
    m_label->setGraphicsEffect(shadow);
}

QString SuccessAlert::text() const
{
    return m_label->text();
}

void SuccessAlert::showSuccessAlert()
{
    show();
    raise();
    m_run = new QPropertyAnimation(this, "pos", this);
    m_run->setDuration(kRunMs);
    m_run->setStartValue(pos());
    // A banner 300 wide on a screen 400 wide ends 700 to the left of where it stood.
    m_run->setEndValue(pos() - QPoint(width() + ScreenMetrics::current().width, 0));
    m_run->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_run, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    m_run->start();
}

void SuccessAlert::hideSuccessAlert()
{
    if (m_run)
        m_run->stop();
    // Stopping a run before its end does not emit finished, so the removal has to be requested
    // here as well.
    deleteLater();
}

} // namespace clawplay
