#include "widgets/ZPTBadge.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace clawplay {

namespace {

const char *const kTrackerName = "ZPTBadgeTracker";

// Lives as a child of the badged view and holds the badge label. The label sits on the nearest ancestor of
// the view whose bounds hold the whole badge (so no edge clips it), stacked just above the branch that
// holds the view: whatever covers the view covers its badge too. It follows the view and the views between
// it and that ancestor as they move, hide, restack or go.
class BadgeTracker final : public QObject
{
public:
    BadgeTracker(QWidget *view, QLabel *label) : QObject(view), m_view(view), m_label(label)
    {
        setObjectName(QLatin1String(kTrackerName));
    }
    ~BadgeTracker() override { delete m_label.data(); }

    QLabel *label() const { return m_label; }
    // Frame in the view's coordinates.
    QRect frame() const { return m_frame; }
    void setFrame(const QRect &frame)
    {
        m_frame = frame;
        place();
    }

    void place()
    {
        if (!m_label || m_placing)
            return;
        m_placing = true;
        QWidget *host = hostFor(m_frame);
        if (m_label->parentWidget() != host) {
            m_label->setParent(host);
            m_label->show();
        }
        watchUpTo(host);
        if (host == m_view) {
            m_label->setGeometry(m_frame);
            m_label->raise();
        } else {
            m_label->setGeometry(m_frame.translated(m_view->mapTo(host, QPoint(0, 0))));
            stackAboveBranch(host);
        }
        m_label->setVisible(host == m_view || m_view->isVisibleTo(host));
        m_placing = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
            if (watched != m_label)
                place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The nearest ancestor (below the window) whose bounds hold the whole frame; the view itself without
    // a parent.
    QWidget *hostFor(const QRect &frame) const
    {
        QWidget *host = m_view->parentWidget();
        if (!host)
            return m_view;
        while (host->parentWidget() && !host->isWindow() &&
               !host->rect().contains(frame.translated(m_view->mapTo(host, QPoint(0, 0)))))
            host = host->parentWidget();
        return host;
    }

    void watchUpTo(QWidget *host)
    {
        for (QWidget *widget = m_view; widget && widget != host; widget = widget->parentWidget()) {
            if (!m_watched.contains(widget)) {
                widget->installEventFilter(this);
                m_watched.append(widget);
            }
        }
    }

    // Just above the child of `host` that holds the view: under the next sibling above it, if any.
    void stackAboveBranch(QWidget *host)
    {
        QWidget *branch = m_view;
        while (branch->parentWidget() != host)
            branch = branch->parentWidget();
        const QObjectList &stack = host->children(); // bottom first
        for (qsizetype i = stack.indexOf(branch) + 1; i < stack.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(stack.at(i));
            if (above && above != m_label) {
                m_label->stackUnder(above);
                return;
            }
        }
        m_label->raise();
    }

    QWidget *m_view;
    QPointer<QLabel> m_label;
    QList<QPointer<QWidget>> m_watched;
    QRect m_frame;
    bool m_placing = false;
};

BadgeTracker *trackerOf(const QWidget *view)
{
    if (!view)
        return nullptr;
    auto *tracker = view->findChild<BadgeTracker *>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly);
    return tracker && tracker->label() ? tracker : nullptr;
}

} // namespace

void ZPTBadge::setBadge(QWidget *view, QLabel *label)
{
    if (!view)
        return;
    if (auto *old = view->findChild<BadgeTracker *>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly))
        delete old;
    if (!label)
        return;
    label->setParent(view->parentWidget() ? view->parentWidget() : view);
    auto *tracker = new BadgeTracker(view, label);
    label->show();
    tracker->setFrame(label->geometry());
}

void ZPTBadge::showBadge(QWidget *view)
{
    if (!view || hasBadge(view))
        return;
    const int w = view->width();
    const int h = view->height();
    const QRect frame =
        qobject_cast<QAbstractButton *>(view) ? QRect(w - 5, -3, 6, 6) : QRect(w, (h - 6) / 2, 6, 6);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("badge"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: #ff0000; border-radius: 3px; }"));
    label->setGeometry(frame);
    setBadge(view, label);
}

void ZPTBadge::showBadgeWithCount(QWidget *view, long long count)
{
    if (!view || count < 0)
        return;
    showBadge(view);
    BadgeTracker *tracker = trackerOf(view);
    QLabel *label = tracker->label();
    QFont font = label->font();
    font.setPixelSize(9);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setText(count >= 100 ? QStringLiteral("99+") : QString::number(count));
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(label->text());
    const int h = metrics.height();
    const int height = h + 4;
    const int width = qMax(w + 4, height);
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: #ff0000; color: white; border-radius: %1px; }")
            .arg(height / 2.0));
    tracker->setFrame(QRect(tracker->frame().x(), -(h + 4) / 2, width, height));
}

void ZPTBadge::hidenBadge(QWidget *view)
{
    if (hasBadge(view))
        setBadge(view, nullptr);
}

bool ZPTBadge::hasBadge(const QWidget *view)
{
    return trackerOf(view) != nullptr;
}

QLabel *ZPTBadge::badge(const QWidget *view)
{
    BadgeTracker *tracker = trackerOf(view);
    return tracker ? tracker->label() : nullptr;
}

QRect ZPTBadge::frameInView(const QWidget *view)
{
    BadgeTracker *tracker = trackerOf(view);
    return tracker ? tracker->frame() : QRect();
}

} // namespace clawplay
