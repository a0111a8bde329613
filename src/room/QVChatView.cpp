/*
 * Runs a chat input bar that rides above the keyboard or an emoticon panel and hands checked text
 * to the room socket. The constructor hooks the keyboard signals, lays out the children and only
 * then takes the focus, so the first keyboard opening finds its listeners in place. Every lift is
 * computed from one resting frame, so repeated moves do not add up. An application-wide event
 * filter turns a press elsewhere in the room into dissMissUI, which stores the text, hides the bar
 * and deletes it later. The panel is a child of the room, so this class has to delete it itself.
 */
#include "room/QVChatView.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/SwitchControl.h"
#include "room/ChatSocketController.h"
#include "room/ChatViewController.h"
#include "room/EmoticonList.h"
#include "room/QVFaceSrollView.h"
#include "room/QVTextView.h"
#include "room/RoomButton.h"
#include "room/RoomImageView.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>

namespace clawplay {

namespace {

// Values of the dynamic "tag" property, set on the send button and on the emoticon panel.
constexpr int kSendTag = 10088;
constexpr int kFaceTag = 10091;
// The connection status under which sendBtnAction lets a line out; any other text counts as not
// connected.
const QString kOpen = QStringLiteral("open");

// The send button: its picture clipped to rounded corners (a quarter of its width) under a bold title.
class SendButton final : public QPushButton
{
public:
    explicit SendButton(QWidget *parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // Half the height caps the radius so the corners never overlap: at 70 by 33 a quarter of
        // the width is 17.5, and the cap makes it 16.5.
        const qreal radius = qMin(width() / 4.0, height() / 2.0);
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(clip);
        painter.drawPixmap(rect(), NamedImage::pixmap(QStringLiteral("BlueColor.png"), size()));
        // The clip is still set, so the pressed shade keeps the rounded shape as well.
        if (isDown())
            painter.fillRect(rect(), QColor(0, 0, 0, 40));
        painter.setPen(Qt::white);
        painter.setFont(boldSystemFont(16));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Rounds each value on its own to whole pixels; a centred 33-point element in a 44-point bar gets
// y 5.5, which becomes 6.
QRect frame(qreal x, qreal y, qreal w, qreal h)
{
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

void toast(const QString &text)
{
    // With no key window there is nothing to show the message on, and it is dropped.
    QWidget *window = Window::keyWindow();
    if (window)
        Toast::toastWithMessage(text)->showOnView(window);
}

} // namespace

// The frame is in the coordinates of rootVC, the parent. It is kept as the resting place from
// which every later lift is measured.
QVChatView::QVChatView(const QRect &frame, ViewController *rootVC, bool isDanmu)
    : QWidget(rootVC), m_isDanMu(isDanmu), m_rootVC(rootVC), m_restingFrame(frame)
{
    setObjectName(QStringLiteral("chatBar"));
    setGeometry(frame);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // One keyboard cycle: lifted once it has shown, back down (and done) when it is about to hide.
    Keyboard *keyboard = Keyboard::instance();
    connect(keyboard, &Keyboard::keyboardDidShow, this, &QVChatView::showKeyboard);
    connect(keyboard, &Keyboard::keyboardWillHide, this, [this, keyboard] {
        hideKeyboard();
        // Drops both connections made above, so a later opening of the keyboard no longer moves
        // this bar.
        disconnect(keyboard, nullptr, this, nullptr);
        if (ChatViewController *lines = overlay())
            lines->animationDown();
    });
    creatViews();
    show();
    raise();
    // A tap on the room closes the bar (keeping the text); the bar watches the room's touches for it.
    qApp->installEventFilter(this);
    // Comes last because the focus can open the keyboard, and showKeyboard uses children that
    // creatViews has made.
    m_textView->setFocus(Qt::OtherFocusReason);
}

QVChatView::~QVChatView()
{
    qApp->removeEventFilter(this);
    // The panel's parent is the room, so it would outlive the bar. If the room has deleted it
    // first, the guarded pointer is null and the delete does nothing.
    delete m_faceViewPanel.data();
}

QVFaceSrollView *QVChatView::faceViewPanel() const
{
    return m_faceViewPanel;
}

ChatViewController *QVChatView::overlay() const
{
    // Looked up on each use instead of being stored, so callers must check the result for null.
    return ChatViewController::of(m_rootVC);
}

// Lays the bar out from both ends: the left element fixes where the field starts, and the send
// button fixes where it ends. For a 375-point screen and the label variant, the button starts at
// 296, the field background runs from 19 to 292 and the text from 30 to 282.
void QVChatView::creatViews()
{
    const qreal h = height();
    const qreal W = ScreenMetrics::current().width;
    qreal left = 0;
    if (m_isDanMu) {
        // The label is laid out one point square, as the room's bar has always drawn it.
        m_danMuLabel = new QLabel(QStringLiteral("弹幕"), this);
        m_danMuLabel->setObjectName(QStringLiteral("danMuLabel"));
        m_danMuLabel->setAlignment(Qt::AlignCenter);
        m_danMuLabel->setFont(systemFont(16));
        m_danMuLabel->setStyleSheet(QStringLiteral("color: #00bdc9;"));
        m_danMuLabel->setGeometry(9, 12, 1, 1);
        left = 10;
    } else {
        m_switch = new SwitchControl(this);
        m_switch->setObjectName(QStringLiteral("chatSwitch"));
        m_switch->setOnTintColor(RavaveTools::colorForHex(QStringLiteral("#01b1bf")));
        m_switch->setGeometry(9, 12, 45, 24);
        m_switch->setFocusPolicy(Qt::NoFocus);
        auto *mark = new QLabel(QStringLiteral("私"), m_switch);
        mark->setObjectName(QStringLiteral("privateMark"));
        mark->setFont(systemFont(11));
        mark->setAlignment(Qt::AlignCenter);
        // Colours and places the mark for the current switch state. For a switch 45 wide and 24
        // high, x is 27 when on and 6 when off, with y at 6.
        auto paintMark = [mark, this] {
            const bool on = m_switch->isOn();
            mark->setStyleSheet(on ? QStringLiteral("color: #01b1bf;") : QStringLiteral("color: #cbd3d7;"));
            // The mark rides on the knob.
            mark->setGeometry(on ? m_switch->width() - 4 - 12 - 2 : 4 + 2, (m_switch->height() - 12) / 2, 12,
                              12);
        };
        // The mark is the context object, so the connection ends with the label.
        connect(m_switch, &QAbstractButton::toggled, mark, paintMark);
        // The signal reports only changes, so the starting state has to be painted by hand.
        paintMark();
        left = 54;
    }

    m_sendBtn = new SendButton(this);
    m_sendBtn->setObjectName(QStringLiteral("chatSendButton"));
    m_sendBtn->setText(localizedString(QStringLiteral("feed_back_send")));
    m_sendBtn->setProperty("tag", kSendTag);
    m_sendBtn->setFocusPolicy(Qt::NoFocus); // a tap on it must not take the keyboard away
    m_sendBtn->setGeometry(frame(W - 70 - 9, (h - 33) / 2, 70, 33));
    connect(m_sendBtn, &QPushButton::clicked, this, &QVChatView::sendBtnAction);
    const qreal sendLeft = m_sendBtn->x();

    // The field ends a few points before the send button, whichever element is on the left.
    const qreal fieldX = left + 9;
    auto *background = new RoomImageView(this, QStringLiteral("TextFieldBg.png"));
    background->setObjectName(QStringLiteral("chatFieldBackground"));
    background->setGeometry(frame(fieldX, (h - 33) / 2, sendLeft - 4 - fieldX, 33));
    m_fieldBackground = background;

    auto *toggle = new RoomButton(this);
    toggle->setObjectName(QStringLiteral("chatFaceToggle"));
    toggle->setImage(RoomButton::State::Normal, QStringLiteral("FaceBtn.png"));
    toggle->setImage(RoomButton::State::Selected, QStringLiteral("KeyBoardBtn.png"));
    toggle->setFocusPolicy(Qt::NoFocus);
    // QRect::right() is one less than the true edge, hence the 1; the toggle then ends 5 points
    // inside the background.
    toggle->setGeometry(frame(background->geometry().right() + 1 - 5 - 25, (h - 25) / 2, 25, 25));
    toggle->hide();
    connect(toggle, &QAbstractButton::clicked, this, &QVChatView::changeAction);
    m_changeBtn = toggle;

    m_textView = new QVTextView(this);
    const qreal textX = left + 20;
    m_textView->setGeometry(frame(textX, (h - 25) / 2, sendLeft - 14 - textX, 25));
    const QString unsent = DataUtil::unSendMsg();
    // Restored before the signals are connected: their slot uses the placeholder label, which does
    // not exist yet at this point.
    m_textView->setText(unsent);
    connect(m_textView, &QPlainTextEdit::textChanged, this, &QVChatView::textViewDidChangeSelection);
    connect(m_textView, &QPlainTextEdit::cursorPositionChanged, this,
            &QVChatView::textViewDidChangeSelection);

    // A child of the background, so its position is relative to that and it lies beneath the text
    // field raised below. The text is still empty here; setMsgStr fills it in later.
    m_placeholderLabel = new QLabel(m_msgStr, background);
    m_placeholderLabel->setObjectName(QStringLiteral("chatPlaceholder"));
    m_placeholderLabel->setWordWrap(true);
    m_placeholderLabel->setFont(boldSystemFont(17));
    m_placeholderLabel->setStyleSheet(QStringLiteral("color: #D5DBE0;"));
    m_placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholderLabel->setGeometry(16, 5, m_textView->width(), m_textView->height());
    // Set by hand because restoring the text above did not run the slot.
    m_placeholderLabel->setVisible(RavaveTools::isBlankString(unsent));
    m_textView->raise();
}

void QVChatView::setMsgStr(const QString &text)
{
    m_msgStr = text;
    m_placeholderLabel->setText(text);
}

// The keyboard replaces the emoticon panel, so the panel is deleted and the toggle returns to its
// normal picture before the bar is lifted by the keyboard's height. The chat lines, when there are
// any, move up by the same amount.
void QVChatView::showKeyboard(const QRect &frame)
{
    if (m_faceViewPanel)
        delete m_faceViewPanel.data();
    if (auto *toggle = qobject_cast<RoomButton *>(m_changeBtn))
        toggle->setSelected(false);
    const int k = frame.height();
    moveBar(k);
    if (ChatViewController *lines = overlay())
        lines->animationUp(float(k));
}

void QVChatView::hideKeyboard()
{
    moveBar(0);
}

void QVChatView::moveBar(int lift)
{
    // Measured from the resting frame: with a resting y of 623, a lift of 258 gives 365 however
    // often it is asked for, and a lift of 0 brings the bar home.
    const QPoint to = m_restingFrame.topLeft() - QPoint(0, lift);
    if (Animations::isEnabled())
        Animations::slide(this, pos(), to, kMoveMs);
    else
        move(to);
}

// Serves both text changes and cursor moves: it keeps the cursor in sight in the small field and
// shows the placeholder only while the text is blank.
void QVChatView::textViewDidChangeSelection()
{
    m_textView->ensureCursorVisible();
    m_placeholderLabel->setVisible(RavaveTools::isBlankString(m_textView->text()));
}

QStringList QVChatView::getTextStrFaces(const QString &text)
{
    QStringList faces;
    // Every occurrence is collected, so an emoticon used three times counts three times towards
    // the limit.
    for (auto it = QVTextView::tokenPattern().globalMatch(text); it.hasNext();)
        faces << it.next().captured();
    return faces;
}

// The checks run from blank text to length, emoticon count and connection, and the first that
// fails reports and returns with the text untouched. Only a line that passes them all is sent and
// cleared.
void QVChatView::sendBtnAction()
{
    const QString text = m_textView->text();
    if (RavaveTools::isBlankString(text)) {
        toast(localizedString(QStringLiteral("input_not_be_empty")));
        return;
    }
    // The size counts UTF-16 units, and an emoticon token counts with all its characters. Exactly
    // 25 passes, 26 does not.
    if (text.size() > kMaxLength) {
        toast(kTooLong);
        return;
    }
    if (getTextStrFaces(text).size() > kMaxFaces) {
        RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), kTooManyFaces);
        return;
    }
    ChatSocketController *socket = ChatSocketController::share();
    if (socket->getConnectStatus() != kOpen) {
        // Sent into a closed socket the line was lost and the field emptied as if it had gone out.
        toast(kNotConnected);
        // Starts a new connection attempt, so that pressing send again later can succeed with the
        // text still in the field.
        socket->forceConnect();
        return;
    }
    socket->sendChatMsg(text);
    m_textView->setText(QString());
    // The stored copy has to go too, or the next bar would open with a line that was already sent.
    DataUtil::setUnSendMsg(QString());
}

void QVChatView::dissMissUI()
{
    if (m_faceViewPanel)
        delete m_faceViewPanel.data();
    DataUtil::setUnSendMsg(m_textView->text());
    // The object lives on until its deferred deletion, so the filter is removed now to keep
    // further presses from starting another close.
    qApp->removeEventFilter(this);
    if (ChatViewController *lines = overlay())
        lines->animationDown();
    hide(); // the keyboard hides with the field's focus
    deleteLater();
}

// Sees every event of the application, so the cheap tests come first. It only watches: the base
// class returns false, and the press still reaches the widget it was meant for.
bool QVChatView::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse presses are also delivered to window objects that are not widgets; the type test skips
    // them and makes the cast valid.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_rootVC) {
        auto *widget = static_cast<QWidget *>(watched);
        const bool onRoom = widget == m_rootVC || m_rootVC->isAncestorOf(widget);
        // The panel is a sibling of the bar, so isAncestorOf on the bar does not cover it; without
        // its own test, picking an emoticon would close the bar.
        const bool onBar =
            widget == this || isAncestorOf(widget) ||
            (m_faceViewPanel && (widget == m_faceViewPanel || m_faceViewPanel->isAncestorOf(widget)));
        if (onRoom && !onBar)
            QMetaObject::invokeMethod(this, &QVChatView::dissMissUI, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// A selected toggle means the emoticon panel is up. Each branch takes away one input before
// bringing in the other, so the two do not compete for the bottom of the screen.
void QVChatView::changeAction()
{
    auto *toggle = qobject_cast<RoomButton *>(m_changeBtn);
    if (!toggle)
        return;
    if (toggle->isSelected()) {
        hideFaceView();
        m_textView->setFocus(Qt::OtherFocusReason);
        toggle->setSelected(false);
    } else {
        Keyboard::endEditing(this);
        showFaceView();
        toggle->setSelected(true);
    }
}

void QVChatView::showFaceView()
{
    // An open panel is left alone, so a second call cannot stack another one on top of it.
    if (!m_rootVC || m_faceViewPanel)
        return;
    // The panel belongs to the room and its callbacks may outlast the text field, hence the
    // guarded pointer.
    QPointer<QVTextView> text(m_textView);
    auto *panel = new QVFaceSrollView(
        [text](const QString &name) {
            if (text)
                text->setText(text->text() + name);
        },
        [text] {
            if (text && !RavaveTools::isBlankString(text->text()))
                text->deleteBackward();
        });
    panel->setProperty("tag", kFaceTag);
    panel->setParent(m_rootVC);
    const int H = ScreenMetrics::current().height;
    // Starts just below the screen's lower edge and slides up from there.
    panel->move(0, H);
    panel->show();
    m_faceViewPanel = panel;
    const QPoint panelTo(0, H - panel->height());
    // The bar rises by the panel's height: with a resting y of 623 and a panel 216 high, it goes
    // to 407. Both slides share one duration, so bar and panel travel together.
    const QPoint barTo = m_restingFrame.topLeft() - QPoint(0, panel->height());
    if (Animations::isEnabled()) {
        Animations::slide(panel, panel->pos(), panelTo, 300);
        Animations::slide(this, pos(), barTo, 300);
    } else {
        panel->move(panelTo);
        move(barTo);
    }
}

// Takes away only the panel; the bar stays where it is, and the guarded pointer becomes null,
// which lets showFaceView build a new one.
void QVChatView::hideFaceView()
{
    if (m_faceViewPanel)
        delete m_faceViewPanel.data();
}

} // namespace clawplay
