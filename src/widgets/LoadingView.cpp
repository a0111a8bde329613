#include "widgets/LoadingView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QtMath>

namespace clawplay {

LoadingView::LoadingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingView"));
    m_bgView = new QWidget(this);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setAttribute(Qt::WA_StyledBackground);
    m_bgView->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 25);"));
}

void LoadingView::addActivityView()
{
    if (m_activityView)
        return;
    m_activityView = new QLabel(this);
    m_activityView->setObjectName(QStringLiteral("activityView"));
    m_activityView->setPixmap(NamedImage::pixmap(QStringLiteral("LoadingViewBg.png"), QSize(114, 114)));

    m_loadingImageView = new QLabel(m_activityView);
    m_loadingImageView->setObjectName(QStringLiteral("loadingImageView"));
    m_loadingImageView->setGeometry(39, 26, 36, 36);
    m_loadingImageView->setPixmap(NamedImage::pixmap(QStringLiteral("Load.png"), QSize(36, 36)));
    runSpinAnimationOnView(m_loadingImageView, 5.0, 1.0, qInf());

    m_activityLabel = new QLabel(m_activityView);
    m_activityLabel->setObjectName(QStringLiteral("activityLabel"));
    m_activityLabel->setGeometry(0, 80, 114, 15);
    m_activityLabel->setFont(boldSystemFont(14));
    m_activityLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_activityLabel->setAlignment(Qt::AlignCenter);
    m_activityLabel->setTextFormat(Qt::PlainText);
}

void LoadingView::showInView(QWidget *view, const QString &message)
{
    if (!view)
        return;
    addActivityView();
    const QRect frame = view->rect();
    m_bgView->setGeometry(frame);
    setGeometry(frame);
    m_activityView->setGeometry(0, 0, 114, 114);
    if (!message.isNull())
        m_activityLabel->setText(message);
    m_activityView->move(frame.width() / 2 - 57, frame.height() / 2 - 57);
    if (parentWidget() != view)
        setParent(view);
    show();
    raise();
}

void LoadingView::removeSelfFromSuperView(QObject *)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { removeSelfFromSuperView(); }, Qt::BlockingQueuedConnection);
        return;
    }
    if (!parentWidget())
        return;
    hide();
    setParent(nullptr);
}

void LoadingView::runSpinAnimationOnView(QWidget *view, double duration, double rotations, double repeat)
{
    Q_UNUSED(duration);
    Q_UNUSED(repeat);
    // One turn every 1 / rotations seconds, without end.
    Animations::startRotating(view, qRound(1000.0 / qMax(rotations, 0.01)));
}

void LoadingView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace clawplay
