#include "platform/ui/KeyboardView.h"

#include "platform/ui/Animations.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace clawplay {

namespace {

const QColor kPanelColor(0xd1, 0xd4, 0xd9);
const QColor kKeyColor(Qt::white);
const QColor kFunctionKeyColor(0xab, 0xb0, 0xba);
const QColor kPressedColor(0xc4, 0xc7, 0xcc);
const QColor kShadowColor(0x89, 0x8a, 0x8d);
const QColor kLabelColor(0x11, 0x11, 0x11);

constexpr QStringView kLetterRows[3] = {u"qwertyuiop", u"asdfghjkl", u"zxcvbnm"};
constexpr QStringView kNumberRows[3] = {u"1234567890", u"-/:;()¥&@\"", u".,?!'_~"};

// Spacing in points at the phone's width; a wider screen scales it.
constexpr qreal kGap = 6;
constexpr qreal kSide = 3;
constexpr qreal kTop = 8;
constexpr qreal kBottom = 8;
constexpr qreal kRowGap = 10;

} // namespace

KeyboardView::KeyboardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("keyboard"));
    // A tap on a key must leave the focus (and so the keyboard) with the input being edited.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void KeyboardView::setTarget(QWidget *input)
{
    m_target = input;
}

void KeyboardView::setPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    layoutKeys();
    update();
}

QRect KeyboardView::keyRect(QStringView label) const
{
    for (const Key &key : m_keys) {
        if (key.label == label)
            return key.rect.toAlignedRect();
    }
    return {};
}

void KeyboardView::slideIn(int height, int duration)
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const QPoint shown(0, host->height() - height);
    setFixedSize(host->width(), height);
    // Already up (another field took the keyboard, or a slide out is under way, which this one
    // replaces): it is put in place at once; otherwise it slides up from below the window.
    const QPoint from = isVisible() || duration <= 0 ? shown : QPoint(0, host->height());
    Animations::slide(this, from, shown, duration);
    show();
    raise();
}

void KeyboardView::slideOut(int duration)
{
    m_pressed = -1;
    setPage(Page::Letters);
    QWidget *host = parentWidget();
    if (!host || !isVisible()) {
        hide();
        return;
    }
    QPointer<KeyboardView> self(this);
    Animations::slide(this, pos(), QPoint(0, host->height()), duration, [self] {
        if (self)
            self->hide();
    });
}

void KeyboardView::layoutKeys()
{
    m_keys.clear();
    const qreal scale = width() / 375.0;
    const qreal gap = kGap * scale;
    const qreal side = kSide * scale;
    const qreal rowHeight = (height() - kTop - kBottom - 3 * kRowGap) / 4;
    const qreal unit = (width() - 2 * side - 9 * gap) / 10;
    const bool numbers = m_page == Page::Numbers;
    const auto &rows = numbers ? kNumberRows : kLetterRows;
    auto rowTop = [&](int row) { return kTop + row * (rowHeight + kRowGap); };
    auto addKey = [&](Kind kind, const QString &label, qreal x, int row, qreal w) {
        m_keys.append(Key{kind, label, QRectF(x, rowTop(row), w, rowHeight)});
    };
    auto addCharacters = [&](QStringView chars, int row, qreal left, qreal w) {
        for (int i = 0; i < chars.size(); ++i) {
            QString label = chars.mid(i, 1).toString();
            if (m_page == Page::Shifted)
                label = label.toUpper();
            addKey(Kind::Character, label, left + i * (w + gap), row, w);
        }
    };

    // Rows one and two: centred keys of one width.
    for (int row = 0; row < 2; ++row) {
        const int count = int(rows[row].size());
        const qreal span = count * unit + (count - 1) * gap;
        addCharacters(rows[row], row, (width() - span) / 2, unit);
    }
    // Row three: shift (or nothing on the numbers page), the characters, backspace.
    const qreal wide = unit * 1.35;
    if (!numbers)
        addKey(Kind::Shift, kShift.toString(), side, 2, wide);
    addKey(Kind::Backspace, kBackspace.toString(), width() - side - wide, 2, wide);
    {
        const int count = int(rows[2].size());
        const qreal room = width() - 2 * (side + wide + gap * 1.5);
        const qreal w = qMin(unit * (numbers ? 1.25 : 1.0), (room - (count - 1) * gap) / count);
        const qreal span = count * w + (count - 1) * gap;
        addCharacters(rows[2], 2, (width() - span) / 2, w);
    }
    // Row four: page toggle, space, return.
    const qreal function = unit * 2.5;
    addKey(Kind::PageToggle, (numbers ? kLetters : kNumbers).toString(), side, 3, function);
    addKey(Kind::Space, kSpace.toString(), side + function + gap, 3, width() - 2 * (side + function + gap));
    addKey(Kind::Return, kReturn.toString(), width() - side - function, 3, function);
}

int KeyboardView::keyAt(const QPoint &pos) const
{
    for (int i = 0; i < m_keys.size(); ++i) {
        // A tap in the gap between keys belongs to the nearer key, as on the phone.
        if (m_keys.at(i).rect.adjusted(-kGap / 2, -kRowGap / 2, kGap / 2, kRowGap / 2).contains(pos))
            return i;
    }
    return -1;
}

void KeyboardView::activate(const Key &key)
{
    switch (key.kind) {
    case Kind::Character: {
        QPointer<KeyboardView> self(this);
        sendKey(key.label.at(0).toUpper().unicode(), key.label);
        // Shift holds for one character.
        if (self && m_page == Page::Shifted)
            setPage(Page::Letters);
        break;
    }
    case Kind::Shift:
        setPage(m_page == Page::Shifted ? Page::Letters : Page::Shifted);
        break;
    case Kind::PageToggle:
        setPage(m_page == Page::Numbers ? Page::Letters : Page::Numbers);
        break;
    case Kind::Backspace:
        sendKey(Qt::Key_Backspace, {});
        break;
    case Kind::Space:
        sendKey(Qt::Key_Space, QStringLiteral(" "));
        break;
    case Kind::Return:
        sendKey(Qt::Key_Return, QStringLiteral("\r"));
        break;
    }
}

void KeyboardView::sendKey(int code, const QString &text)
{
    // The input may go away while it handles the key (a return that sends and closes the screen).
    QPointer<QWidget> target = m_target;
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void KeyboardView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kPanelColor);
    QFont font = painter.font();
    for (int i = 0; i < m_keys.size(); ++i) {
        const Key &key = m_keys.at(i);
        const bool function = key.kind != Kind::Character && key.kind != Kind::Space;
        const bool lit = key.kind == Kind::Shift && m_page == Page::Shifted;
        QColor face = function && !lit ? kFunctionKeyColor : kKeyColor;
        if (i == m_pressed)
            face = kPressedColor;
        QPainterPath shadow;
        shadow.addRoundedRect(key.rect.translated(0, 1), 5, 5);
        painter.fillPath(shadow, kShadowColor);
        QPainterPath facePath;
        facePath.addRoundedRect(key.rect, 5, 5);
        painter.fillPath(facePath, face);
        font.setPixelSize(key.kind == Kind::Character ? 22 : 15);
        painter.setFont(font);
        painter.setPen(kLabelColor);
        painter.drawText(key.rect, Qt::AlignCenter, key.label);
    }
}

void KeyboardView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = keyAt(event->position().toPoint());
    update();
    event->accept();
}

void KeyboardView::mouseMoveEvent(QMouseEvent *event)
{
    // Sliding onto another key moves the press there; the key under the finger at release types.
    const int now = keyAt(event->position().toPoint());
    if (now != m_pressed) {
        m_pressed = now;
        update();
    }
    event->accept();
}

void KeyboardView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    event->accept();
    if (pressed >= 0 && pressed == keyAt(event->position().toPoint())) {
        // A copy: a page change lays the keys out again.
        const Key key = m_keys.at(pressed);
        activate(key);
    }
}

void KeyboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutKeys();
}

} // namespace clawplay
