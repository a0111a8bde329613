/*
 * Shows a modal card or action sheet as a child widget covering its window, and runs the handler
 * of the chosen action once. Actions and the text field are collected first; show() then builds
 * the panels, takes the focus and installs an application-wide event filter. Clicks, Return,
 * Escape and taps beside a sheet all end in trigger(), which closes the alert before it calls the
 * handler. While open, the filter follows the window's size and redirects keys aimed at widgets
 * stacked beneath the top alert. A closed alert cannot be shown again: close() schedules its
 * deletion.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace clawplay {

namespace {

const QString kSheetCancelTitle = QStringLiteral("取消");

// Alpha 102 of 255 darkens what lies beneath by 40 %.
const QColor kDimColour(0, 0, 0, 102);
const QColor kCardColour(248, 248, 248);
const QColor kLineColour(0xdb, 0xdb, 0xdf);
const QString kTintColour = QStringLiteral("#007aff");
const QString kDestructiveColour = QStringLiteral("#ff3b30");

constexpr int kRadius = 13;
// Card: fixed width, text padding, button height; the card keeps this margin from the window's edges.
constexpr int kCardWidth = 270;
constexpr int kCardPadding = 16;
constexpr int kCardButtonHeight = 44;
constexpr int kCardMargin = 24;
constexpr int kTextFieldHeight = 28;
// Sheet: margin to the window's sides and bottom, row height, gap above the cancel row, free room on top.
constexpr int kSheetMargin = 8;
constexpr int kSheetRowHeight = 57;
constexpr int kSheetHeaderPadding = 14;
constexpr int kSheetTopRoom = 40;
// Longer texts are cut: an alert is not a reader, and a hostile text must not stall the layout.
constexpr qsizetype kMaxShownText = 4000;

// A rounded panel with hairlines drawn beneath its (transparent) children.
class AlertPanel final : public QWidget
{
public:
    explicit AlertPanel(QWidget *parent) : QWidget(parent) {}
    void addLine(const QRect &line) { m_lines.append(line); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(path, kCardColour);
        // Smoothing serves the rounded outline; the hairlines are whole-pixel rectangles and stay
        // sharp without it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRect &line : std::as_const(m_lines))
            painter.fillRect(line, kLineColour);
    }

private:
    // In the panel's own coordinates. Child widgets paint over these lines, so buttons have to be
    // transparent or leave the pixel free.
    QList<QRect> m_lines;
};

// The cut comes first, so the replacements work on a bounded text: 5000 characters become 4000 and
// an ellipsis. "\r\n" is replaced before a lone "\r", otherwise one line break would turn into
// two.
QString shownText(QString text)
{
    if (text.size() > kMaxShownText)
        text = text.left(kMaxShownText) + QChar(0x2026);
    // A "\r" is a line break in server text; Qt would draw it as a space.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                  const QString &colour, int width)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // server text is never rich text
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    label->setText(shownText(text));
    // Measured after font, style and text are set, because the height of the wrapped text depends
    // on them.
    label->resize(width, label->heightForWidth(width));
    return label;
}

// Title and message stacked at `width`, padded; the returned widget is sized to its content.
QWidget *makeHeader(const QString &title, const QString &message, bool sheet, int width)
{
    // Made without a parent: the caller has to hand it to one, as buildCard() does through
    // scrollable() and buildSheet() with setParent().
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("alertHeader"));
    // Vertical padding only, 14 on a sheet and 20 on a card; the sides use kCardPadding in both
    // forms. On a card the text is 270 - 2 * 16 = 238 wide, and a title and a message of heights
    // 20 and 32 give a header of 20 + 20 + 4 + 32 + 20 = 96.
    const int padding = sheet ? kSheetHeaderPadding : kCardPadding + 4;
    const int textWidth = width - 2 * kCardPadding;
    int y = padding;
    if (!title.isEmpty()) {
        QLabel *label = makeLabel(header, QStringLiteral("alertTitle"), title,
                                  sheet ? boldSystemFont(13) : boldSystemFont(17),
                                  sheet ? QStringLiteral("#8f8e94") : QStringLiteral("#000000"), textWidth);
        label->move(kCardPadding, y);
        y += label->height();
    }
    if (!message.isEmpty()) {
        if (!title.isEmpty())
            y += 4;
        QLabel *label = makeLabel(header, QStringLiteral("alertMessage"), message, systemFont(13),
                                  sheet ? QStringLiteral("#8f8e94") : QStringLiteral("#000000"), textWidth);
        label->move(kCardPadding, y);
        y += label->height();
    }
    header->resize(width, y + padding);
    return header;
}

// Puts `content` in a frameless, transparent scroll area no taller than `maxHeight`.
QScrollArea *scrollable(QWidget *parent, QWidget *content, int maxHeight)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("alertScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    const QSize size = content->size();
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the content's background filling on; left on, it
    // would cover the panel's rounded corners.
    content->setAutoFillBackground(false);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // Content 500 high with room for 300 gives an area of 300 that scrolls; content 100 high gives
    // 100 without a bar.
    const int height = std::clamp(size.height(), 0, std::max(maxHeight, 0));
    // A scroll bar only when the content is taller than the room it has.
    area->setVerticalScrollBarPolicy(height < size.height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->resize(size.width(), height);
    return area;
}

} // namespace

AlertController::AlertController(QWidget *window, const QString &title, const QString &message, Style style)
    : QWidget(window), m_title(title), m_message(message), m_style(style)
{
    setObjectName(QStringLiteral("alertController"));
    setFocusPolicy(Qt::StrongFocus);
    // An explicit hide keeps Qt from showing the alert along with the window's other children when
    // the window itself is shown later.
    QWidget::hide();
}

// The window is chosen here, not in show(). It may be null, a case show() handles.
AlertController *AlertController::create(const QString &title, const QString &message, Style style)
{
    return new AlertController(Window::keyWindow(), title, message, style);
}

AlertController::~AlertController() = default;

void AlertController::addAction(const QString &title, ActionRole role, std::function<void()> handler)
{
    if (m_shown)
        return; // the buttons are laid out when the alert shows
    m_actions.push_back({title, role, std::move(handler), nullptr});
}

// There is one field at most: a second call replaces its text. Sheets have none.
void AlertController::addTextField(const QString &text)
{
    if (m_shown || m_style != Style::Alert)
        return;
    m_hasTextField = true;
    m_textFieldText = text;
}

QStringList AlertController::actionTitles() const
{
    QStringList titles;
    for (const Action &action : m_actions)
        titles.append(action.title);
    return titles;
}

// The entries are null until show() has built the buttons, and follow the order of the actions,
// not that on screen.
QList<QPushButton *> AlertController::actionButtons() const
{
    QList<QPushButton *> buttons;
    for (const Action &action : m_actions)
        buttons.append(action.button);
    return buttons;
}

// The result runs from the bottom alert to the top one, since Qt keeps child widgets in stacking
// order; isTopAlert() relies on that. Closed alerts that still await deletion are left out.
QList<AlertController *> AlertController::visibleAlerts(QWidget *window)
{
    if (!window)
        window = Window::keyWindow();
    QList<AlertController *> alerts;
    if (!window)
        return alerts;
    const auto children = window->findChildren<AlertController *>(Qt::FindDirectChildrenOnly);
    for (AlertController *alert : children) {
        if (alert->isVisible() && !alert->m_closed)
            alerts.append(alert);
    }
    return alerts;
}

void AlertController::show()
{
    if (m_shown || m_closed)
        return;
    m_shown = true;
    QWidget *window = parentWidget();
    if (!window) {
        // Without a window there is nothing to draw it on (it would become a desktop window of its own).
        qWarning("AlertController: no key window to show \"%s\" on", qUtf8Printable(m_title));
        // From here on trigger() does nothing, so no handler runs for an alert that never
        // appeared.
        m_closed = true;
        deleteLater();
        return;
    }
    // Done before layoutPanels(), which places the panels by this widget's own size.
    setGeometry(window->rect());
    if (m_style == Style::ActionSheet)
        buildSheet();
    else
        buildCard();
    layoutPanels();

    // Read before setFocus() below moves the focus; close() gives it back to this widget.
    m_previousFocus = window->window()->focusWidget();
    QWidget::show();
    raise();
    setFocus(Qt::PopupFocusReason);
    if (m_textField)
        m_textField->setFocus(Qt::PopupFocusReason);
    // Keys meant for the screens beneath reach the alert instead; the window's size is followed.
    qApp->installEventFilter(this);

    if (m_style == Style::ActionSheet) {
        for (QWidget *panel : {m_panel, m_cancelPanel}) {
            // Both panels start lower by the full height of the alert and so rise as one block. In
            // a window 600 high the cancel row belongs at 600 - 8 - 57 = 535 and starts at 1135.
            const QPoint to = panel->pos();
            Animations::slide(panel, QPoint(to.x(), to.y() + height()), to, 250);
        }
    } else {
        Animations::popIn(m_panel, 250);
    }
}

// Closes without running any handler, unlike the cancel action.
void AlertController::dismiss()
{
    close();
}

// Makes the button of one action and records it there. The text is left to the caller, who
// shortens it once the button's width is known.
QPushButton *AlertController::makeButton(QWidget *parent, int index, bool sheet)
{
    Action &action = m_actions[size_t(index)];
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("alertAction%1").arg(index));
    button->setFlat(true);
    // A click must not take the focus from the alert or its text field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // The cancel action is the bold one, as on the phone.
    const bool bold = action.role == ActionRole::Cancel && index == cancelIndex();
    button->setFont(bold ? boldSystemFont(sheet ? 20 : 17) : systemFont(sheet ? 20 : 17));
    const QString colour = action.role == ActionRole::Destructive ? kDestructiveColour : kTintColour;
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 18); }")
                              .arg(colour));
    action.button = button;
    // The index stays right for the life of the button: addAction() refuses once the alert shows,
    // and buildSheet() adds its own cancel action before it makes any button.
    connect(button, &QPushButton::clicked, this, [this, index] { trigger(index); });
    return button;
}

void AlertController::buildCard()
{
    auto *card = new AlertPanel(this);
    card->setObjectName(QStringLiteral("alertCard"));
    m_panel = card;

    // Buttons side by side when there are two short ones, otherwise a column with the cancel action last.
    std::vector<int> order;
    // The cancel action is held back here and put in its place below, once it is known whether the
    // buttons form a row or a column.
    for (int i = 0; i < int(m_actions.size()); ++i) {
        if (i != cancelIndex())
            order.push_back(i);
    }
    const int cancel = cancelIndex();
    bool sideBySide = m_actions.size() == 2;
    const int halfWidth = kCardWidth / 2;
    for (const Action &action : m_actions) {
        // Each title has to fit 135 - 2 * 8 = 119 pixels. All are measured in the bold face,
        // although only the cancel button uses it, so one limit serves both halves.
        if (QFontMetrics(boldSystemFont(17)).horizontalAdvance(action.title) > halfWidth - 2 * 8)
            sideBySide = false;
    }
    // Cancel goes left in a pair and last in a column: with OK at 0 and Cancel at 1 the pair is
    // {1, 0}, while Cancel, A, B become the column {1, 2, 0}.
    if (cancel >= 0 && m_actions[size_t(cancel)].role == ActionRole::Cancel) {
        if (sideBySide)
            order.insert(order.begin(), cancel);
        else
            order.push_back(cancel);
    } else if (cancel >= 0) {
        // Reached by a notice whose single button has another role: cancelIndex() still gives 0,
        // so the loop above left it out and it has to come back.
        order.insert(order.begin() + std::min<size_t>(size_t(cancel), order.size()), cancel);
    }
    const int buttonsHeight =
        order.empty() ? 0 : (sideBySide ? kCardButtonHeight : kCardButtonHeight * int(order.size()));

    QWidget *header = makeHeader(m_title, m_message, false, kCardWidth);
    const int maxHeader = parentWidget()->height() - 2 * kCardMargin - buttonsHeight;
    const int fieldRoom = m_hasTextField ? kTextFieldHeight + kCardPadding : 0;
    // The header gets what the margins, the buttons and the field leave over, and scrolls beyond
    // that. In a window 600 high with a pair of buttons and a field this is 600 - 48 - 44 - 44 =
    // 464. The lower limit of one button height keeps some text visible in a very low window.
    QScrollArea *area = scrollable(card, header, std::max(maxHeader - fieldRoom, kCardButtonHeight));
    area->move(0, 0);
    int y = area->height();
    if (m_hasTextField) {
        m_textField = new QLineEdit(card);
        m_textField->setObjectName(QStringLiteral("alertTextField"));
        m_textField->setFont(systemFont(13));
        m_textField->setText(shownText(m_textFieldText));
        m_textField->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c8c7cc; border-radius: 5px;"
                                                  " background: #ffffff; padding: 0 6px; }"));
        // Moved 4 up into the header's bottom padding of 20, which leaves 16 above the field and
        // 16 below. After a header 100 high it spans 96 to 124 and the buttons begin at 140.
        m_textField->setGeometry(kCardPadding, y - 4, kCardWidth - 2 * kCardPadding, kTextFieldHeight);
        y += kTextFieldHeight + kCardPadding - 4;
    }

    for (size_t i = 0; i < order.size(); ++i) {
        const int index = order[i];
        QPushButton *button = makeButton(card, index, false);
        const QFontMetrics metrics(button->font());
        if (sideBySide) {
            const int x = int(i) * halfWidth;
            // The top pixel of each row is left free for the hairline. The second button takes the
            // width that remains, so the pair fills the card even if the width were odd.
            button->setGeometry(x, y + 1, i == 0 ? halfWidth : kCardWidth - halfWidth, kCardButtonHeight - 1);
            if (i == 1)
                card->addLine(QRect(x, y, 1, kCardButtonHeight));
        } else {
            button->setGeometry(0, y + 1, kCardWidth, kCardButtonHeight - 1);
        }
        // Only the button's text is shortened; the action keeps its full title, which
        // actionTitles() returns.
        button->setText(
            metrics.elidedText(m_actions[size_t(index)].title, Qt::ElideRight, button->width() - 2 * 8));
        // A pair shares one line across the card; in a column each row has its own.
        if (!sideBySide || i == 0)
            card->addLine(QRect(0, y, kCardWidth, 1));
        if (!sideBySide)
            y += kCardButtonHeight;
    }
    // Both buttons of a pair sit in the same row, so its height is added once, after the loop.
    if (sideBySide)
        y += kCardButtonHeight;
    card->resize(kCardWidth, y);
}

void AlertController::buildSheet()
{
    // A sheet always gets a way out. This also guarantees the cancel panel that layoutPanels() and
    // mouseReleaseEvent() use without a check. The added action has no handler and, from now on,
    // appears in actionTitles().
    if (cancelIndex() < 0 || m_actions[size_t(cancelIndex())].role != ActionRole::Cancel)
        m_actions.push_back({kSheetCancelTitle, ActionRole::Cancel, {}, nullptr});
    const int cancel = cancelIndex();
    const int width = parentWidget()->width() - 2 * kSheetMargin;

    // The group: title and message, then a row per action; it scrolls when it would not fit.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("alertRows"));
    QWidget *header = nullptr;
    int y = 0;
    if (!m_title.isEmpty() || !m_message.isEmpty()) {
        header = makeHeader(m_title, m_message, true, width);
        header->setParent(content);
        header->move(0, 0);
        y = header->height();
    }
    QList<QRect> hairlines;
    for (int i = 0; i < int(m_actions.size()); ++i) {
        if (i == cancel)
            continue;
        // The first row gets no line above it when there is no header.
        if (y > 0)
            hairlines.append(QRect(0, y, width, 1));
        QPushButton *button = makeButton(content, i, true);
        button->setGeometry(0, y + 1, width, kSheetRowHeight - 1);
        button->setText(
            QFontMetrics(button->font())
                .elidedText(m_actions[size_t(i)].title, Qt::ElideRight, width - 2 * kCardPadding));
        y += kSheetRowHeight;
    }
    content->resize(width, y);

    auto *group = new AlertPanel(this);
    group->setObjectName(QStringLiteral("alertSheet"));
    m_panel = group;
    // Room is kept for the cancel row, the free strip on top and three margins: below the cancel
    // row, between the panels and above the group. In a window 667 high that leaves 667 - 40 - 57
    // - 24 = 546, which puts the top of a full group at 48.
    const int maxGroup = parentWidget()->height() - kSheetTopRoom - kSheetRowHeight - 3 * kSheetMargin;
    QScrollArea *area = scrollable(group, content, std::max(maxGroup, kSheetRowHeight));
    group->resize(width, area->height());
    // The hairlines scroll with the rows, so they are views on the rows rather than lines of the group.
    for (const QRect &line : std::as_const(hairlines)) {
        auto *hairline = new QWidget(content);
        hairline->setObjectName(QStringLiteral("alertHairline"));
        // Without this a press on the line would go to the hairline instead of the content beneath
        // it.
        hairline->setAttribute(Qt::WA_TransparentForMouseEvents);
        hairline->setGeometry(line);
        hairline->setAutoFillBackground(true);
        QPalette pal = hairline->palette();
        pal.setColor(QPalette::Window, kLineColour);
        hairline->setPalette(pal);
    }

    auto *cancelRow = new AlertPanel(this);
    cancelRow->setObjectName(QStringLiteral("alertCancelRow"));
    m_cancelPanel = cancelRow;
    QPushButton *button = makeButton(cancelRow, cancel, true);
    button->setGeometry(0, 0, width, kSheetRowHeight);
    button->setText(
        QFontMetrics(button->font())
            .elidedText(m_actions[size_t(cancel)].title, Qt::ElideRight, width - 2 * kCardPadding));
    cancelRow->resize(width, kSheetRowHeight);
}

// Called by show() after the panels are built and again on each resize of the window. A sheet is
// placed from the bottom up: at height 667 the cancel row lands at 667 - 8 - 57 = 602, and a group
// 200 high at 602 - 8 - 200 = 394.
void AlertController::layoutPanels()
{
    if (!m_panel)
        return;
    if (m_style == Style::Alert) {
        m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
        return;
    }
    const int cancelY = height() - kSheetMargin - m_cancelPanel->height();
    m_cancelPanel->move(kSheetMargin, cancelY);
    m_panel->move(kSheetMargin, cancelY - kSheetMargin - m_panel->height());
}

// The action for Return: the first with the default role, or a single action whatever its role.
// Cancel beside a destructive action gives -1, which trigger() ignores, so Return cannot set off
// the destructive one.
int AlertController::defaultIndex() const
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].role == ActionRole::Default)
            return int(i);
    }
    return m_actions.size() == 1 ? 0 : -1;
}

// The first cancel action counts; a further one is laid out like any other button. Two actions
// without a cancel role give -1, and Escape then does nothing.
int AlertController::cancelIndex() const
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].role == ActionRole::Cancel)
            return int(i);
    }
    // The one button of a notice also answers Escape.
    return m_actions.size() == 1 && m_style == Style::Alert ? 0 : -1;
}

void AlertController::trigger(int index)
{
    // The closed check lets one handler run at most, even if a click and a key follow each other
    // before the object is deleted. The range check takes the -1 of defaultIndex() and
    // cancelIndex().
    if (m_closed || index < 0 || index >= int(m_actions.size()))
        return;
    // A copy: the alert is on its way out when the handler runs, and the handler may show the next one.
    const std::function<void()> handler = m_actions[size_t(index)].handler;
    close();
    if (handler)
        handler();
}

void AlertController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Removed at once rather than at deletion, so that keys reach the screens again as soon as the
    // alert is closed.
    qApp->removeEventFilter(this);
    if (isVisible()) {
        // The focus goes back before the alert hides, so Qt does not hand it to a screen on its own.
        if (m_previousFocus && m_previousFocus->isVisible())
            m_previousFocus->setFocus(Qt::PopupFocusReason);
        else if (parentWidget())
            parentWidget()->setFocus(Qt::PopupFocusReason);
        QWidget::hide();
    }
    // Deferred because close() is usually reached from an event or signal of this widget or its
    // buttons, which still use the object on the way back.
    deleteLater();
}

bool AlertController::isTopAlert() const
{
    const QList<AlertController *> alerts = visibleAlerts(parentWidget());
    return !alerts.isEmpty() && alerts.last() == this;
}

bool AlertController::liesBelow(const QWidget *widget) const
{
    const QWidget *window = parentWidget();
    if (!window || !widget)
        return false;
    // Keys sent to the window itself are also meant for what lies beneath the alert.
    if (widget == window)
        return true;
    const QWidget *child = widget;
    // Climbs to the direct child of the window that holds the widget, since only siblings have a
    // stacking order. A widget of another window never meets this one, ends in null and keeps its
    // keys.
    while (child && child->parentWidget() != window)
        child = child->parentWidget();
    if (!child)
        return false;
    const QObjectList &stack = window->children(); // in stacking order, the top last
    return stack.indexOf(const_cast<QWidget *>(child)) < stack.indexOf(const_cast<AlertController *>(this));
}

void AlertController::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), kDimColour);
}

void AlertController::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        trigger(defaultIndex());
        break;
    case Qt::Key_Escape:
        trigger(cancelIndex());
        break;
    default:
        break;
    }
    // Accepted even when no action answers, otherwise Qt would pass the key on to the parent
    // window.
    event->accept();
}

void AlertController::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the window, and Qt then sends the matching release here
    // too.
    event->accept();
}

// The panels are direct children, so their geometry and the event's position share one coordinate
// system. Going through trigger() means that the handler of the cancel action runs. A tap beside a
// card does nothing.
void AlertController::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A tap beside an action sheet cancels it, as its cancel row would.
    if (m_style == Style::ActionSheet && m_panel &&
        !m_panel->geometry().contains(event->position().toPoint()) &&
        !m_cancelPanel->geometry().contains(event->position().toPoint()))
        trigger(cancelIndex());
}

void AlertController::wheelEvent(QWheelEvent *event)
{
    // Stops the wheel here when the alert's scroll area has no further to go; otherwise it would
    // reach the window.
    event->accept();
}

bool AlertController::focusNextPrevChild(bool)
{
    return true; // Tab never leaves the alert for a screen beneath it
}

bool AlertController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The window already has its new size when this event arrives. False is returned so that the
    // window still handles the resize itself.
    if (watched == parentWidget() && type == QEvent::Resize && !m_closed) {
        setGeometry(parentWidget()->rect());
        layoutPanels();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The alert's own widgets, such as the text field, get their keys in the normal way. With
    // several alerts open each has its filter installed, and only the top one may act; for it, a
    // lower alert counts as a screen beneath.
    if (m_closed || !widget || widget == this || isAncestorOf(widget) || !liesBelow(widget) || !isTopAlert())
        return false;
    // Swallowed: a screen beneath never sees the key, and no shortcut of the window fires.
    event->accept();
    // Only the press acts, so one keystroke triggers one action. The override event that precedes
    // it is just accepted, which makes Qt deliver the key as a normal press instead of firing a
    // shortcut.
    if (type == QEvent::KeyPress)
        keyPressEvent(static_cast<QKeyEvent *>(event));
    return true;
}

} // namespace clawplay
