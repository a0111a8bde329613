/*
 * Draws either the launch picture or an advert with a countdown, and tells its owner by signals
 * when to move on. showADPage reads the stored advert, builds the widgets and starts the
 * one-second timer; the timer, the skip button and a tap on the picture then compete to end it. A
 * tap stops the countdown and opens a web page or emits a screen target, depending on the advert's
 * type. After the web page, viewDidAppear emits the end signal, guided by a marker kept in
 * DataUtil.
 */
#include "signin/AdCtrlViewController.h"

#include "lobby/WebCtrl.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "signin/SignInWidgets.h"
#include "widgets/ScreenRotationViewController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace clawplay;
using namespace signinwidgets;

namespace {
const QString SkipTitle = QStringLiteral("跳过");
const QString TurnBack = QStringLiteral("TURN");
// Seconds an advert stays when it names no duration.
constexpr qint64 DefaultDuration = 2;

QString textOf(const QJsonValue &value)
{
    return textForm(value);
}
} // namespace

AdCtrlViewController::AdCtrlViewController(QWidget *parent) : ViewController(parent) {}

AdCtrlViewController::~AdCtrlViewController() = default;

void AdCtrlViewController::viewDidLoad()
{
    setBackgroundColor(Qt::white);
}

void AdCtrlViewController::showLaunchPage()
{
    const int W = ScreenMetrics::current().width;
    const int H = ScreenMetrics::current().height;
    // The picture is two fifths of the screen wide, in a 13:16 shape, with its centre at 34.5% of
    // the height. A 390 x 844 screen gives 156 x 192 at x = 117, centred near y = 291.
    const double w = W / 5.0 * 2;
    const double h = w / 13 * 16;
    imageView(this, QStringLiteral("splash1.1.1.png"),
              QRectF((W - w) / 2, H * 0.5 * 3.45 / 5 - h / 2, w, h).toRect());
}

void AdCtrlViewController::showADPage()
{
    const int W = ScreenMetrics::current().width;
    const int H = ScreenMetrics::current().height;

    m_adDic = RavaveTools::dicFromjsonStr(DataUtil::adDic()).toObject();
    // Going through a variant accepts both the number 5 and the text "5". A missing or unreadable
    // duration becomes 0 and takes the default.
    m_index = m_adDic.value(QStringLiteral("duration")).toVariant().toLongLong();
    if (m_index == 0)
        m_index = DefaultDuration;
    m_urlStr = m_adDic.value(QStringLiteral("iosDetails")).toString();

    // Multiplying before dividing matters in integers, as 544 / 360 alone would be 1. A width of
    // 390 gives 589.
    const int pictureHeight = W * 544 / 360;
    m_adImgView = new QLabel(this);
    m_adImgView->setGeometry(0, 0, W, pictureHeight);
    m_adImgView->setScaledContents(true);
    // A QLabel has no click signal, so taps on the picture are caught in eventFilter.
    m_adImgView->installEventFilter(this);
    const QJsonArray pictures = m_adDic.value(QStringLiteral("adPic")).toArray();
    if (!pictures.isEmpty()) {
        const QString url = RavaveTools::getAvatarPrexifURl() + textOf(pictures.first());
        // A picture that does not load leaves the area empty; the countdown runs all the same.
        ImageLoader::instance()->setImage(m_adImgView, QUrl(url), QPixmap());
    }

    // Leaves 99 pixels on both sides and centres the logo in the strip below the picture. On a 360
    // x 640 screen the picture is 544 high, the logo 162 x 44, and its top lies at 544 + 26 = 570.
    const int logoWidth = W - 198;
    const int logoHeight = logoWidth * 44 / 162;
    imageView(this, QStringLiteral("LunchADLogo.png"),
              QRect(99, pictureHeight + (H - pictureHeight - logoHeight) / 2, logoWidth, logoHeight));

    m_turnDownBtn = plainButton(this, SkipTitle, Qt::white, systemFont(12), QColor(Qt::gray), 13);
    m_turnDownBtn->setGeometry(W - 63 - 16, 30, 63, 27);
    // Appended to the existing sheet, because setting the border alone would drop the style
    // plainButton gave.
    m_turnDownBtn->setStyleSheet(m_turnDownBtn->styleSheet() +
                                 QStringLiteral("QPushButton { border: 1px solid white; }"));
    auto *opacity = new QGraphicsOpacityEffect(m_turnDownBtn);
    opacity->setOpacity(0.8);
    m_turnDownBtn->setGraphicsEffect(opacity);
    connect(m_turnDownBtn, &QPushButton::clicked, this, &AdCtrlViewController::turnDownBtnAction);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &AdCtrlViewController::btnTimerAction);
    m_timer->start();
}

bool AdCtrlViewController::isCounting() const
{
    return m_timer && m_timer->isActive();
}

// The timer exists only after showADPage, so the null check lets this be called earlier.
void AdCtrlViewController::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

void AdCtrlViewController::btnTimerAction()
{
    // The first tick comes one second after the start, so a duration of 3 counts 2, 1, 0 and ends
    // after three seconds.
    --m_index;
    if (m_turnDownBtn)
        m_turnDownBtn->setText(SkipTitle);
    if (m_index == 0) {
        stopTimer();
        emit advertEnded();
    }
}

void AdCtrlViewController::turnDownBtnAction()
{
    // Stopped before the signal, or the countdown could reach zero later and emit advertEnded a
    // second time.
    stopTimer();
    emit advertEnded();
}

void AdCtrlViewController::adAction()
{
    // Set before the web page opens, so that viewDidAppear finds the marker when this screen shows
    // again.
    DataUtil::setisAdTurnBack(TurnBack);
    stopTimer();
    if (m_turnDownBtn)
        m_turnDownBtn->setText(SkipTitle);

    // The text form makes the number 1 and the string "1" choose the same branch.
    const QString type = textOf(m_adDic.value(QStringLiteral("type")));
    if (type == QLatin1String("1")) {
        if (RavaveTools::isBlankString(m_urlStr))
            return;
        auto *web = new WebCtrl;
        web->setTitleStr(QStringLiteral("详情"));
        web->setIsVrJump(true);
        web->setUrl(m_urlStr);
        auto *nav = new ScreenRotationViewController(web);
        nav->setNavigationBarHidden(true);
        presentViewController(nav, true);
    } else if (type == QLatin1String("2")) {
        // Without this check a missing target would be sent out as the text "(null)". Unlike
        // m_urlStr, a numeric value is accepted here too.
        if (m_adDic.contains(QStringLiteral("iosDetails")))
            emit screenTargetChosen(textOf(m_adDic.value(QStringLiteral("iosDetails"))));
    }
}

void AdCtrlViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Back from the advert's web page: the flow goes on to the invitation gate.
    if (DataUtil::isAdTurnBack() == TurnBack)
        emit advertEnded();
}

bool AdCtrlViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_adImgView && event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the label, so a press dragged off the picture before release
        // does not open the advert.
        if (m_adImgView->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            adAction();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}
