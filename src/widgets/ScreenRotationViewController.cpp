/*
 * Builds the custom navigation bar of a screen stack and routes its taps to the blocks of the
 * screen on top. initVCNavigationBar lays out a parentless bar with fixed coordinates and, as its
 * last step, hands it to the view of the window's top screen, which owns it from then on. Small
 * picture buttons do the drawing, while larger transparent tap areas widen the corners that react.
 * Both kinds end in the same two places: goBack on the left, the current right block on the right.
 */
#include "widgets/ScreenRotationViewController.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/RavaveTools.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

using clawplay::NamedImage;
using clawplay::ScreenMetrics;
using clawplay::ViewController;

namespace {

constexpr auto kBackgroundImage = "Nav_BgImg.png";
constexpr auto kBackArrowImage = "edit_profile_back.png";
constexpr int kSideMargin = 16;
constexpr int kBackArrowSize = 15;
constexpr int kPictureSize = 25;
// As tall as the bar, so the left tap area is a square that fills the bar's left end.
constexpr int kLeftTapSize = 64;
constexpr int kRightTapWidth = 80;
constexpr int kRightTextHeight = 16;

// A plain button: its picture stretched over it as background, its title centred on top in white.
class PictureButton final : public QAbstractButton
{
public:
    explicit PictureButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setBackgroundPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }
    QPixmap backgroundPicture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Either part may be missing: a text button has no picture and draws only its title over
        // the bar's background.
        if (!m_picture.isNull())
            painter.drawPixmap(rect(), m_picture);
        if (!text().isEmpty()) {
            painter.setFont(font());
            painter.setPen(isDown() ? QColor(255, 255, 255, 128) : QColor(Qt::white));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        }
    }
    QSize sizeHint() const override { return size(); }

private:
    QPixmap m_picture;
};

// A transparent area that answers a tap: a press and a release inside it.
class TapArea final : public QWidget
{
public:
    TapArea(QWidget *parent, std::function<void()> onTap) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Every press sets the flag anew, so pressing another button during a left press cancels
        // the tap.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only the release position counts: dragging out and back in before letting go is still a
        // tap.
        const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
        // Cleared before the action runs, so an action that leads to further mouse events finds no
        // press pending.
        m_pressed = false;
        event->accept();
        if (tapped && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace

NavBarItem NavBarItem::picture(const QString &imageName)
{
    // The result counts as a picture even when the pixmap is null: isNil looks only at whether a
    // value was given. On the left side that means an empty 25-point button, not the back arrow.
    return NavBarItem(NamedImage::pixmap(imageName));
}

ScreenRotationViewController::ScreenRotationViewController(ViewController *rootViewController,
                                                           QWidget *parent)
    : NavigationController(rootViewController, parent)
{
}

ScreenRotationViewController::~ScreenRotationViewController() = default;

ScreenRotationViewController::StatusBarStyle ScreenRotationViewController::preferredStatusBarStyle() const
{
    return StatusBarStyle::LightContent;
}

void ScreenRotationViewController::viewWillAppear(bool animated)
{
    NavigationController::viewWillAppear(animated);
    setBackgroundColor(Qt::white);
}

void ScreenRotationViewController::initVCNavigationBar(const QString &title, const NavBarItem &leftBtn,
                                                       const NavBarItem &rightBtn)
{
    const int w = ScreenMetrics::current().width;
    // 64 - 20 = 44 points remain under the status-bar area; the items below are centred vertically
    // in them.
    const int contentHeight = kBarHeight - kStatusBarHeight;

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("navBarView"));
    bar->setGeometry(0, 0, w, kBarHeight);
    // Only the newest bar is tracked. An earlier one is not deleted here; it stays with the view
    // it was put on.
    m_navBarView = bar;

    auto *background = new QLabel(bar);
    background->setObjectName(QStringLiteral("navBarBackground"));
    background->setGeometry(bar->rect());
    background->setPixmap(NamedImage::pixmap(QString::fromLatin1(kBackgroundImage), bar->size()));

    // The bar may sit on a screen of another stack (the top screen of the window), which can outlive this
    // one.
    const QPointer<ScreenRotationViewController> self(this);
    auto *backTap = new TapArea(bar, [self]() {
        if (self)
            self->backTapAction();
    });
    backTap->setObjectName(QStringLiteral("backTapView"));
    backTap->setGeometry(0, 0, kLeftTapSize, kLeftTapSize);

    // Added after the tap area, so it lies above it.
    auto *left = new PictureButton(bar);
    left->setObjectName(QStringLiteral("leftBtn"));
    // With this as the context object, Qt drops the connection when the controller dies. The tap
    // areas hold plain functions instead, hence their guarded pointer.
    connect(left, &QAbstractButton::clicked, this, [this]() { leftBtnAction(); });
    if (leftBtn.isNil()) {
        // Integer division rounds down: the arrow's top is 20 + (44 - 15) / 2 = 34, that of a
        // 25-point picture 20 + 19 / 2 = 29.
        left->setGeometry(kSideMargin, kStatusBarHeight + (contentHeight - kBackArrowSize) / 2,
                          kBackArrowSize, kBackArrowSize);
        left->setBackgroundPicture(NamedImage::pixmap(QString::fromLatin1(kBackArrowImage), left->size()));
    } else if (leftBtn.isPicture()) {
        left->setGeometry(kSideMargin, kStatusBarHeight + (contentHeight - kPictureSize) / 2, kPictureSize,
                          kPictureSize);
        left->setBackgroundPicture(leftBtn.pictureValue());
    } else {
        // A text on the left leaves a button of no size that cannot be hit; the tap area beneath
        // still leads back.
        left->setGeometry(0, 0, 0, 0);
    }

    auto *titleLabel = new QLabel(bar);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // Keeps a title containing markup characters from being rendered as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(clawplay::boldSystemFont(16));
    QPalette titlePalette = titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0xff, 0xff, 0xff));
    titleLabel->setPalette(titlePalette);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setText(title);
    // Sized to its text, then centred in the 44 points under the status-bar area; a title wider than the
    // screen is centred all the same and cut at both edges.
    const QFontMetricsF titleMetrics(titleLabel->font());
    // Rounded up, since a label narrower than its fractional text width would cut the last
    // character. On a 375-point screen a 120-point title starts at (375 - 120) / 2 = 127.
    const QSize titleSize(qCeil(titleMetrics.horizontalAdvance(title)), qCeil(titleMetrics.height()));
    titleLabel->setGeometry((w - titleSize.width()) / 2,
                            kStatusBarHeight + (contentHeight - titleSize.height()) / 2, titleSize.width(),
                            titleSize.height());

    if (!rightBtn.isNil()) {
        auto *right = new PictureButton(bar);
        right->setObjectName(QStringLiteral("rightBtn"));
        connect(right, &QAbstractButton::clicked, this, [this]() { rightBtnAction(); });
        if (rightBtn.isPicture()) {
            right->setGeometry(w - kSideMargin - kPictureSize,
                               kStatusBarHeight + (contentHeight - kPictureSize) / 2, kPictureSize,
                               kPictureSize);
            right->setBackgroundPicture(rightBtn.pictureValue());
        } else {
            const QFont font = clawplay::systemFont(15);
            const QFontMetricsF metrics(font);
            const QString text = rightBtn.textValue();
            // Measured on one line in a box 1000 points wide and capped at that width.
            const qreal textWidth = std::min<qreal>(
                metrics.boundingRect(QRectF(0, 0, 1000, kRightTextHeight), Qt::TextSingleLine, text).width(),
                1000);
            // Five points of slack. A text 30.4 wide gives 31 + 5 = 36, so on a 375-point screen
            // the button starts at 375 - 16 - 36 = 323.
            const int bw = qCeil(textWidth) + 5;
            right->setGeometry(w - kSideMargin - bw,
                               kStatusBarHeight + (contentHeight - kRightTextHeight) / 2, bw,
                               kRightTextHeight);
            right->setFont(font);
            right->setText(text);
        }
        // Added after the button, so it lies above it and takes the taps of the whole corner.
        auto *rightTap = new TapArea(bar, [self]() {
            if (self)
                self->rightTapAction();
        });
        rightTap->setObjectName(QStringLiteral("rightTapView"));
        // Covers the last 80 points at full bar height. A text button wider than 64 points sticks
        // out to the left of it; there the button takes the click itself, with the same result.
        rightTap->setGeometry(w - kRightTapWidth, 0, kRightTapWidth, kBarHeight);
    }

    // The window's top screen comes first, then the top of this stack, and this controller itself
    // when neither exists.
    ViewController *screen = clawplay::Window::topViewController();
    if (!screen)
        screen = topViewController();
    if (!screen)
        screen = this;
    // The view now owns the bar and deletes it with itself, which also clears m_navBarView.
    // Reparenting hides a widget, so show() has to come afterwards; raise() lifts the bar over
    // what the view already holds.
    bar->setParent(screen->view());
    bar->raise();
    bar->show();
}

// Static, so it needs no particular stack: it looks up the top screen at the moment of the call
// and does nothing when there is none or it is in no navigation stack.
void ScreenRotationViewController::popTopScreen()
{
    ViewController *top = clawplay::RavaveTools::theTopviewControler();
    if (clawplay::NavigationController *stack = top ? top->navigationController() : nullptr)
        stack->popViewControllerAnimated(true);
}

void ScreenRotationViewController::setLeftBtnEventBlock(std::function<void()> block)
{
    // Stored for the top screen of this stack, whereas the bar itself goes to the top screen of
    // the window.
    setBackAction(topViewController(), std::move(block));
}

void ScreenRotationViewController::setRightBtnEventBlock(std::function<void()> block)
{
    setRightBarAction(topViewController(), std::move(block));
}

void ScreenRotationViewController::backTapAction()
{
    goBack();
}

void ScreenRotationViewController::leftBtnAction()
{
    goBack();
}

void ScreenRotationViewController::rightBtnAction()
{
    // A copy: the block may well set new blocks (a screen it pushes does) while it runs.
    if (const auto block = rightBarAction())
        block();
}

void ScreenRotationViewController::rightTapAction()
{
    rightBtnAction();
}
