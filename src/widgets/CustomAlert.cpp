/*
 * Builds a modal card from a type string and a JSON object of texts, and puts it over a mask on
 * the key window. The constructor lays out the title, the message and the buttons of the type, and
 * the owner sets the blocks afterwards. A button press does no more than run its block, so closing
 * is left to that block through hideCustomAlert(). Closing and a countdown that runs out both stop
 * the timer, hide card and mask at once and leave the deletion to the event loop, so a click
 * handler still running keeps a valid object.
 */
#include "widgets/CustomAlert.h"

#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "widgets/MaskView.h"
#include "widgets/TapArea.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace clawplay {

namespace {

const QString kTypeNormal = QStringLiteral("Normal");
const QString kTypeAddClose = QStringLiteral("AddCloseBtnType");
const QString kTypeAppointment = QStringLiteral("Appointment");
const QString kTypeOneBtn = QStringLiteral("OneBtnType");
const QString kTypeOneBtnAddClose = QStringLiteral("OneBtnAddCloseType");
const QString kTypeNoInvite = QStringLiteral("NoInviteType");

const QString kOkColour = QStringLiteral("#ff7a65");
const QString kPlainColour = QStringLiteral("#494b4d");
const QColor kLightGrey(170, 170, 170);
constexpr int kButtonHeight = 34;
// Must agree with the "10s" that creatAppointmentViews() writes out as the first text of the
// countdown.
constexpr qint64 kCountdownStart = 10;

class Divider final : public QWidget
{
public:
    Divider(QWidget *parent, QColor colour) : QWidget(parent), m_colour(colour)
    {
        // A press on the line goes to whatever lies beneath it, such as the cancel button, whose
        // last pixel column the vertical line covers when the card width is even.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

CustomAlert::CustomAlert(const QRect &frame, const QJsonObject &contentDic, const QString &typeStr)
    : QWidget(Window::keyWindow()), m_typeStr(typeStr)
{
    setObjectName(QStringLiteral("customAlert"));
    setGeometry(frame);
    // The parts are built before show(), because children added to a widget that is already
    // visible stay hidden until they are shown themselves.
    initViews(contentDic, typeStr);

    // The mask goes on the window first and the card after it, so the card lies above the mask.
    if (QWidget *window = parentWidget()) {
        m_maskView = MaskView::showOn(window, 0.3);
        show();
        raise();
    } else {
        // Without a window there is nothing to show it on (it would become a window of its own).
        qWarning("CustomAlert: no key window to show on");
    }
    m_index = kCountdownStart;
}

// When the card is deleted without removeFromWindow(), for instance together with its window, the
// mask has to go here. The QPointer reads null once the mask is gone, and deleting null does
// nothing.
CustomAlert::~CustomAlert()
{
    stopTimer();
    delete m_maskView.data();
}

// A half pixel is dropped: a 270 x 150 card on a 375 x 667 screen starts at (52, 258).
QRect CustomAlert::centredFrame(int width, int height)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    return QRect((screen.width - width) / 2, (screen.height - height) / 2, width, height);
}

CustomAlert *CustomAlert::showNotice(const QSize &size, const QString &title, const QString &message,
                                     const QString &okTitle, Block afterOk)
{
    auto *alert = new CustomAlert(centredFrame(size.width(), size.height()),
                                  QJsonObject{{QStringLiteral("title"), title},
                                              {QStringLiteral("content"), message},
                                              {QStringLiteral("ok_btn_name"), okTitle}},
                                  kTypeOneBtn);
    // The alert stores this block, so the block refers back to it only through a QPointer. The
    // card is hidden before `afterOk` runs, so `afterOk` can open another alert without the first
    // still on screen. It also runs when the alert is already gone.
    QPointer<CustomAlert> guard(alert);
    alert->setNormalOkBlock([guard, afterOk = std::move(afterOk)] {
        if (guard)
            guard->hideCustomAlert();
        if (afterOk)
            afterOk();
    });
    alert->showCustomAlert();
    return alert;
}

void CustomAlert::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the path stay unpainted, which lets the mask show through there.
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Qt::white);
}

void CustomAlert::initViews(const QJsonObject &contentDic, const QString &typeStr)
{
    const int w = width();
    const int h = height();

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setGeometry(0, 27, w, 19);
    m_titleLabel->setFont(systemFont(19));
    m_titleLabel->setStyleSheet(QStringLiteral("color: #020202;"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Plain text keeps characters such as "<" in a title literal; the message label is set the
    // same way.
    m_titleLabel->setTextFormat(Qt::PlainText);
    // One line, cut off at the end when the title is wider than the card.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(
        contentDic.value(QStringLiteral("title")).toString(), Qt::ElideRight, w));

    // Line breaks come as "\r" too (the booking tips join lines with it); Qt would draw those as spaces.
    QString content = contentDic.value(QStringLiteral("content")).toString();
    // The pair has to be replaced first: the other way round "a\r\nb" would become "a\n\nb" and
    // gain an empty line.
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFont contentFont = systemFont(14);
    // Measured with the label's own font and width (18 free on each side), so the lines break here
    // as they do in the label. The 1000 only gives the text room to grow downwards.
    const int textHeight = content.isEmpty()
                               ? 0
                               : QFontMetrics(contentFont)
                                     .boundingRect(QRect(0, 0, w - 36, 1000), Qt::TextWordWrap, content)
                                     .height();

    // Centres the label, which is 8 taller than its text: with h 150 and a text height of 34 it is
    // 42 high and starts at 54.
    int msgY = (h - textHeight - 8) / 2;
    if (typeStr == kTypeAppointment) {
        // Has to run before the message is placed, because the message hangs below the countdown
        // circle: 67 + 95 + 12 puts it at 174, whatever the height of the card.
        creatAppointmentViews();
        msgY = m_timeLabel->geometry().y() + m_timeLabel->height() + 12;
    }

    m_msgLabel = new QLabel(this);
    m_msgLabel->setObjectName(QStringLiteral("msgLabel"));
    m_msgLabel->setGeometry(18, msgY, w - 36, textHeight + 8);
    m_msgLabel->setFont(contentFont);
    m_msgLabel->setStyleSheet(QStringLiteral("color: #525253;"));
    m_msgLabel->setAlignment(Qt::AlignCenter);
    m_msgLabel->setWordWrap(true);
    m_msgLabel->setTextFormat(Qt::PlainText);
    m_msgLabel->setText(content);

    if (typeStr == kTypeAppointment || typeStr == kTypeNormal || typeStr == kTypeAddClose)
        creatTwoBtnViews(contentDic, typeStr);
    else if (typeStr == kTypeOneBtn || typeStr == kTypeNoInvite || typeStr == kTypeOneBtnAddClose)
        creatOneBtnTypeViews(contentDic, typeStr);
}

void CustomAlert::creatAppointmentViews()
{
    // Needs the title label in place. bottom() is y + height - 1, so the + 1 gives the true edge:
    // 27 + 19 = 46, and the circle starts at 67.
    const int top = m_titleLabel->geometry().bottom() + 1 + 21;
    m_timeLabel = new QLabel(QStringLiteral("10s"), this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setGeometry((width() - 95) / 2, top, 95, 95);
    m_timeLabel->setFont(boldSystemFont(40));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    // A radius of 47 is just under half of the 95 side, which makes the square label a circle.
    m_timeLabel->setStyleSheet(
        QStringLiteral("color: #ff8263; border: 1px solid #ff8263; border-radius: 47px;"));

    m_timer = new QTimer(this);
    m_timer->setInterval(kDefaultTickMs);
    connect(m_timer, &QTimer::timeout, this, &CustomAlert::timerAction);
    // The countdown runs from construction on, not from showCustomAlert(). The first tick needs
    // the event loop, so it cannot come before the constructor has finished.
    m_timer->start();
}

QPushButton *CustomAlert::makeButton(const QString &title, const QString &hexColour, const QRect &frame)
{
    auto *button = new QPushButton(title, this);
    button->setGeometry(frame);
    button->setFont(boldSystemFont(16));
    button->setFlat(true);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }").arg(hexColour));
    return button;
}

void CustomAlert::creatTwoBtnViews(const QJsonObject &contentDic, const QString &typeStr)
{
    const int w = width();
    const int h = height();
    m_cancelBtn = makeButton(contentDic.value(QStringLiteral("cancel_btn_name")).toString(), kPlainColour,
                             QRect(0, h - kButtonHeight, w / 2, kButtonHeight));
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    connect(m_cancelBtn, &QPushButton::clicked, this, &CustomAlert::normalCancelBtn);

    // With w 270 and h 150 the buttons start at x 0 and 135 at y 116, and the line stands at x 134
    // from y 123 to 139.
    auto *divider = new Divider(this, kLightGrey);
    divider->setGeometry((w - 1) / 2, h - 27, 1, 17);

    m_okBtn = makeButton(contentDic.value(QStringLiteral("ok_btn_name")).toString(),
                         typeStr == kTypeAddClose ? kPlainColour : kOkColour,
                         QRect(w / 2, h - kButtonHeight, w / 2, kButtonHeight));
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    connect(m_okBtn, &QPushButton::clicked, this, &CustomAlert::normalOkBtn);

    if (typeStr == kTypeAddClose)
        creatCloseViews();
}

void CustomAlert::creatOneBtnTypeViews(const QJsonObject &contentDic, const QString &typeStr)
{
    const int w = width();
    const int h = height();
    // These two types show the button in the plain colour; "OneBtnType" keeps the accent colour.
    const bool plain = typeStr == kTypeNoInvite || typeStr == kTypeOneBtnAddClose;
    m_okBtn = makeButton(contentDic.value(QStringLiteral("ok_btn_name")).toString(),
                         plain ? kPlainColour : kOkColour, QRect(0, h - kButtonHeight, w, kButtonHeight));
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    connect(m_okBtn, &QPushButton::clicked, this, &CustomAlert::normalOkBtn);

    if (typeStr == kTypeOneBtnAddClose)
        creatCloseViews();

    QColor faint = kLightGrey;
    faint.setAlphaF(0.3);
    auto *divider = new Divider(this, faint);
    divider->setObjectName(QStringLiteral("horizontalDivider"));
    // Sits 5 above the button: with h 150 the button starts at 116 and the line lies at 111.
    divider->setGeometry(18, m_okBtn->y() - 5, w - 36, 1);
}

void CustomAlert::creatCloseViews()
{
    const int w = width();
    m_closeBtn = new QPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setGeometry(w - 29, 11, 15, 15);
    m_closeBtn->setFlat(true);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
    m_closeBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_closeBtn->setIcon(QIcon(NamedImage::pixmap(QStringLiteral("CloseBtn.png"), QSize(15, 15))));
    m_closeBtn->setIconSize(QSize(15, 15));
    connect(m_closeBtn, &QPushButton::clicked, this, &CustomAlert::closeBtnAction);

    // The corner square lies over the cross, so a tap on the cross or near it closes.
    m_closeArea = new TapArea(this, [this] { closeBtnAction(); });
    m_closeArea->setObjectName(QStringLiteral("closeArea"));
    // Takes in the whole cross: with w 270 the square spans x 240 to 269, the cross 241 to 255.
    // Both lead to closeBtnAction().
    m_closeArea->setGeometry(w - 30, 0, 30, 30);
    m_closeArea->raise();
}

void CustomAlert::showCustomAlert()
{
    Animations::popIn(this, 300);
}

void CustomAlert::hideCustomAlert()
{
    stopTimer();
    m_index = kCountdownStart;
    removeFromWindow();
}

bool CustomAlert::isCountingDown() const
{
    return m_timer && m_timer->isActive();
}

void CustomAlert::setTickInterval(int ms)
{
    // Zero and negative values fall back to the default. On a running timer the current wait
    // starts over with the new interval.
    if (m_timer)
        m_timer->setInterval(ms > 0 ? ms : kDefaultTickMs);
}

int CustomAlert::tickInterval() const
{
    return m_timer ? m_timer->interval() : 0;
}

// Only "Appointment" creates the timer, and it creates m_timeLabel first, so the label exists
// here. The first tick shows "9s" and the tenth "0s", which makes ten seconds at the default
// interval.
void CustomAlert::timerAction()
{
    --m_index;
    m_timeLabel->setText(QStringLiteral("%1s").arg(m_index));
    // Kept apart because m_index is set back to 10 before the last signal, which still has to
    // carry 0.
    const qint64 shown = m_index;
    if (shown > 0) {
        emit countdownTicked(shown);
        return;
    }
    // The tick that shows "0s" also takes the alert away.
    m_index = kCountdownStart;
    stopTimer();
    // Off screen before the signal and the block, so neither finds the alert still up. The
    // deletion is only queued, which keeps the object valid for the lines below.
    removeFromWindow();
    emit countdownTicked(shown);
    // The owner learns that the time ran out, so it can forget the alert and clean up.
    if (Block block = m_timeOutBlock)
        block();
}

void CustomAlert::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

// A second call finds no mask, and deleteLater() on a card already queued adds nothing. A caller's
// pointer stays valid until control returns to the event loop, so later use needs a QPointer.
void CustomAlert::removeFromWindow()
{
    if (m_maskView) {
        m_maskView->hide();
        m_maskView->deleteLater();
        m_maskView = nullptr;
    }
    hide();
    deleteLater();
}

void CustomAlert::normalOkBtn()
{
    // Copies: the block usually closes the alert, and the alert may be gone after it.
    if (Block block = m_normalOkBlock)
        block();
}

// Without a block the press does nothing and the alert stays up; the OK and close handlers behave
// the same.
void CustomAlert::normalCancelBtn()
{
    if (Block block = m_normalCancelBlock)
        block();
}

void CustomAlert::closeBtnAction()
{
    if (Block block = m_closeBtnBlock)
        block();
}

} // namespace clawplay
