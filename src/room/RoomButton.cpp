/*
 * Draws a push button from the picture, title and colour stored for its present state. The setters
 * fill one table per kind and ask for a repaint; painting takes the state from current() and uses
 * the normal entry when that state has none. event() looks for presses that end without a
 * released() signal; m_held, kept by the constructor's two connections, tells whether one is still
 * due.
 */
#include "room/RoomButton.h"

#include "platform/ui/NamedImage.h"

#include <QEvent>
#include <QPainter>

namespace clawplay {

RoomButton::RoomButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Before anybody else's connection: the flag is right whenever a listener looks.
    connect(this, &QAbstractButton::pressed, this, [this] { m_held = true; });
    connect(this, &QAbstractButton::released, this, [this] { m_held = false; });
}

RoomButton::~RoomButton() = default;

void RoomButton::setImage(State state, const QString &name, bool background)
{
    m_images.insert(int(state), name);
    // One flag for all states: the last call decides how every picture is drawn.
    m_background = background;
    update();
}

void RoomButton::setTitle(State state, const QString &title)
{
    m_titles.insert(int(state), title);
    if (state == State::Normal)
        setText(title);
    update();
}

void RoomButton::setTitleColor(State state, const QColor &color)
{
    m_colors.insert(int(state), color);
    update();
}

void RoomButton::setTitleInsets(qreal top, qreal left, qreal bottom, qreal right)
{
    m_insets = QMarginsF(left, top, right, bottom);
    update();
}

bool RoomButton::event(QEvent *event)
{
    // The base goes first: an ordinary release emits released(), which clears m_held, so nothing
    // is sent twice. Listeners run inside this call and must not delete the button directly, as
    // m_held is read afterwards.
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: // also a release away from the button, which the base keeps quiet
    case QEvent::TouchCancel:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
        if (m_held) {
            // The button goes up before the signal, so listeners find isDown() false. The signal
            // clears m_held, so a Hide followed by a FocusOut still gives one release.
            setDown(false);
            Q_EMIT released();
        }
        break;
    default:
        break;
    }
    return handled;
}

void RoomButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

RoomButton::State RoomButton::current() const
{
    // The order settles overlaps: a selected button shows Highlighted while it is down, and a
    // disabled one shows Disabled regardless.
    if (!isEnabled())
        return State::Disabled;
    if (isDown())
        return State::Highlighted;
    if (m_selected)
        return State::Selected;
    return State::Normal;
}

QString RoomButton::currentTitle() const
{
    const int state = int(current());
    // A title set to the empty text counts as set and does not fall back to normal.
    return m_titles.contains(state) ? m_titles.value(state) : m_titles.value(int(State::Normal));
}

QString RoomButton::currentImage() const
{
    const int state = int(current());
    return m_images.contains(state) ? m_images.value(state) : m_images.value(int(State::Normal));
}

void RoomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString image = currentImage();
    if (!image.isEmpty()) {
        if (m_background) {
            painter.drawPixmap(rect(), NamedImage::pixmap(image, size()));
        } else {
            const QPixmap pixmap = NamedImage::pixmap(image, size(), Qt::KeepAspectRatio);
            painter.drawPixmap(rect(), pixmap);
        }
    }
    const QString title = currentTitle();
    if (title.isEmpty())
        return;
    // In a button 40 high, a top inset of 10 leaves a box from 10 to 40, so the title centres on
    // 25 instead of 20.
    const QRectF box = QRectF(rect()) - m_insets;
    painter.setFont(font());
    if (m_shadow) {
        painter.setPen(QColor(0, 0, 0, 77));
        painter.drawText(box.translated(0, 1), Qt::AlignCenter, title);
    }
    const int state = int(current());
    const QColor color = m_colors.contains(state)                ? m_colors.value(state)
                         : m_colors.contains(int(State::Normal)) ? m_colors.value(int(State::Normal))
                                                                 : QColor(Qt::white);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, title);
}

} // namespace clawplay
