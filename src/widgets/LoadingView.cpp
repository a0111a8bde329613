/*
 * Lays a faint tint, a spinning picture and a caption over a view and keeps input from what lies
 * beneath. Mouse and wheel events end here by being accepted; keys are caught by an event filter
 * on the application, installed from showInView() until removeSelfFromSuperView() or destruction.
 * covers() decides from the current stacking order which widgets lose their keys. The picture and
 * caption are built on the first show and reused.
 */
#include "widgets/LoadingView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"

#include <QApplication>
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

LoadingView::~LoadingView()
{
    setBlockingKeys(false);
}

void LoadingView::setBlockingKeys(bool blocking)
{
    if (blocking == m_blockingKeys)
        return;
    m_blockingKeys = blocking;
    // Keys go to the focused widget, not to what lies under a point, so the overlay cannot stop them by
    // being on top: it filters them on their way.
    if (blocking)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// True for the covered view itself and for widgets in branches stacked below the overlay. For an
// edit field inside a form on the view, the loop climbs to the form and compares that with the
// overlay. A sibling raised above the overlay keeps its keys, and so do widgets outside the view.
bool LoadingView::covers(const QWidget *widget) const
{
    const QWidget *view = parentWidget();
    if (!view || !widget || widget == this || isAncestorOf(widget))
        return false;
    if (widget == view)
        return true;
    const QWidget *child = widget;
    while (child && child->parentWidget() != view)
        child = child->parentWidget();
    if (!child)
        return false;
    const QObjectList &stack = view->children(); // in stacking order, the top last
    return stack.indexOf(const_cast<QWidget *>(child)) < stack.indexOf(const_cast<LoadingView *>(this));
}

bool LoadingView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // The filter sees the events of every object in the application's thread. For one that is not
    // a widget the cast gives null, covers() answers false and the event goes on.
    if (!isVisible() || !covers(qobject_cast<QWidget *>(watched)))
        return false;
    // Swallowed: the screen beneath never sees the key, and no shortcut fires.
    event->accept();
    return true;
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
    // A null string keeps the caption of the last show, while an empty one clears it.
    if (!message.isNull())
        m_activityLabel->setText(message);
    // 57 is half of the picture's 114: in a 375 x 667 view it lands at (130, 276).
    m_activityView->move(frame.width() / 2 - 57, frame.height() / 2 - 57);
    if (parentWidget() != view)
        setParent(view);
    // setParent() hides the widget, so show() has to follow it. raise() then puts the overlay
    // above its siblings, on which covers() relies.
    show();
    raise();
    setBlockingKeys(true);
}

void LoadingView::removeSelfFromSuperView(QObject *)
{
    if (QThread::currentThread() != thread()) {
        // The calling thread waits until the overlay's thread has done the removal, so that thread
        // must not be waiting for the caller, or both would hang.
        QMetaObject::invokeMethod(
            this, [this] { removeSelfFromSuperView(); }, Qt::BlockingQueuedConnection);
        return;
    }
    // Comes before the parent check, so the filter goes even when the overlay has lost its parent.
    setBlockingKeys(false);
    if (!parentWidget())
        return;
    hide();
    // Once detached, the overlay no longer dies with the view; its owner has to delete it, as
    // LoadViewAccess does.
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
    // An event left unaccepted would travel on to the parent, which is the covered view.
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
