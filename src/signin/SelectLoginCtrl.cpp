/*
 * Builds the sign-in choice screen and routes its taps. The layout is worked out from the bottom
 * up: the measured width of the agreement line sets the size and place of the button above it. A
 * tap on the WeChat button reaches LoginManager only when the maintenance state, version
 * information and configuration are all stored and no maintenance is on. Without the WeChat
 * client, a button leading to LoginCtrl takes the same frame.
 */
#include "signin/SelectLoginCtrl.h"

#include "lobby/WebCtrl.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/WeChatApi.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "signin/CheckAppVersion.h"
#include "signin/GetGlobalConfig.h"
#include "signin/GetServerStatus.h"
#include "signin/LoginCtrl.h"
#include "signin/LoginManager.h"
#include "signin/SignInWidgets.h"
#include "widgets/ScreenRotationViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace clawplay;
using namespace signinwidgets;

namespace {
const QString RuleText = QStringLiteral("登录注册表示同意用户协议与隐私条款");
} // namespace

SelectLoginCtrl::SelectLoginCtrl(QWidget *parent) : ViewController(parent) {}

SelectLoginCtrl::~SelectLoginCtrl() = default;

void SelectLoginCtrl::viewDidLoad()
{
    Animations::setEnabled(true);
    initViews();
    autoLogin();
}

void SelectLoginCtrl::initViews()
{
    const int W = ScreenMetrics::current().width;
    const int H = ScreenMetrics::current().height;

    // Below the picture the view carries on in the colour of the picture's lower edge.
    setBackgroundColor(QColor(0xff, 0xd7, 0xc4));
    // The height follows the 1080 x 1482 proportion. Multiplying first matters in integer
    // arithmetic: a width of 375 gives 514, whereas 1482 / 1080 on its own would be cut to 1.
    m_bgImgView = imageView(this, QStringLiteral("LoginBg.png"), QRect(0, 0, W, W * 1482 / 1080));

    m_ruleLabel = label(this, RuleText, QColor(0x4d, 0x4c, 0x4c), systemFont(12));
    QFont ruleFont = m_ruleLabel->font();
    ruleFont.setUnderline(true);
    m_ruleLabel->setFont(ruleFont);
    // This width also drives the button size below, so a longer agreement text or a larger font
    // makes the button bigger too.
    const int w = QFontMetrics(ruleFont).horizontalAdvance(RuleText) + 2;
    m_ruleLabel->setGeometry((W - w) / 2, H - 20 - 30, w, 30);
    m_ruleLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its taps are picked up in eventFilter().
    m_ruleLabel->installEventFilter(this);

    // The button is 16 narrower than the line and shifted by 8, which centres it. With w = 216, b
    // is 200 and bh is 60, and the button's top lies 65 above the line's.
    const int b = w - 16;
    const int bh = b * 3 / 10;
    const QRect buttonFrame(m_ruleLabel->x() + 8, m_ruleLabel->y() - bh - 5, b, bh);
    m_wxButton = plainButton(this, QStringLiteral("微信登录"), Qt::white, boldSystemFont(17));
    m_wxButton->setGeometry(buttonFrame);
    // Appended to the existing style sheet, since setStyleSheet replaces the whole text and would
    // drop what plainButton set.
    m_wxButton->setStyleSheet(m_wxButton->styleSheet() +
                              QStringLiteral("QPushButton { border-image: url(%1); padding-bottom: 20px; }")
                                  .arg(imagePath(QStringLiteral("WxLoginBtn.png"))));
    connect(m_wxButton, &QPushButton::clicked, this, &SelectLoginCtrl::wxbtnAction);

    // Tested once, while the views are built. The WeChat button is hidden, not deleted, so
    // wxButton() stays valid; normalButton() is null when the client is installed.
    if (!WeChatApi::instance().isInstalled()) {
        m_wxButton->hide();
        m_normalButton =
            plainButton(this, QStringLiteral("账号登录>"), QColor(0x28, 0x27, 0x27), systemFont(14));
        m_normalButton->setGeometry(buttonFrame);
        connect(m_normalButton, &QPushButton::clicked, this, &SelectLoginCtrl::norbtnAction);
    }
}

bool SelectLoginCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ruleLabel && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt delivers the release to the label that took the press even if the pointer has since
        // moved off it, so a release outside the label counts as a cancelled tap.
        if (m_ruleLabel->rect().contains(mouse->position().toPoint()))
            gotoRuleTap();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

void SelectLoginCtrl::wxbtnAction()
{
    // Until the launch chain has stored its results, a tap re-runs the missing step instead.
    if (RavaveTools::isBlankString(DataUtil::maintaining())) {
        GetServerStatus::getServerStatusReq();
        return;
    }
    if (RavaveTools::isBlankString(DataUtil::netVersionInfo())) {
        CheckAppVersion::checkVersionReq();
        return;
    }
    if (RavaveTools::isBlankString(DataUtil::configMsg())) {
        GetGlobalConfig::getConfigReq();
        return;
    }
    // Comes after the blank tests, so the alert needs all three results: with the state at "1" but
    // no configuration stored, the tap fetches the configuration instead.
    if (DataUtil::maintaining() == QLatin1String("1")) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("服务器维护中!"));
        return;
    }
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("微信登录"),
                                                        QStringLiteral("WX_LOGIN"));
    LoginManager::shareInstance()->wxLogin();
}

void SelectLoginCtrl::norbtnAction()
{
    auto *nav = new ScreenRotationViewController(new LoginCtrl);
    nav->setNavigationBarHidden(true);
    presentViewController(nav, true);
}

void SelectLoginCtrl::gotoRuleTap()
{
    auto *web = new WebCtrl;
    web->setTitleStr(QStringLiteral("用户条款"));
    web->setIsVrJump(false);
    web->setUrl(AppConfig::instance().value(QStringLiteral("userAgreementUrl")));
    // The page has no parent until it is pushed, so without a navigation controller to take it, it
    // must be deleted here or it would leak.
    if (navigationController())
        navigationController()->pushViewController(web, true);
    else
        delete web;
}
