#include "widgets/ZPTBadge.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace clawplay {

namespace {

const char *const kTrackerName = "ZPTBadgeTracker";

// Lives as a child of the badged view: holds the badge label, which sits on the view's parent so that
// it is not clipped, and keeps it over the view as the view moves, hides or goes.
class BadgeTracker final : public QObject
{
public:
    BadgeTracker(QWidget *view, QLabel *label) : QObject(view), m_view(view), m_label(label)
    {
        setObjectName(QLatin1String(kTrackerName));
        view->installEventFilter(this);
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
        if (!m_label)
            return;
        if (m_label->parentWidget() == m_view) {
            m_label->setGeometry(m_frame);
        } else {
            m_label->setGeometry(m_frame.translated(m_view->pos()));
            m_label->raise();
        }
        m_label->setVisible(m_view->isVisibleTo(m_view->parentWidget() ? m_view->parentWidget() : m_view));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                place();
                break;
            case QEvent::ParentChange:
                if (m_label) {
                    m_label->setParent(m_view->parentWidget() ? m_view->parentWidget() : m_view);
                    m_label->show();
                    place();
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_view;
    QPointer<QLabel> m_label;
    QRect m_frame;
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
    tracker->setFrame(label->geometry());
    label->show();
    tracker->place();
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
