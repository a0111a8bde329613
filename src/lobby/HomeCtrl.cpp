#include "lobby/HomeCtrl.h"

#include "lobby/GetAdStatus.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/Toast.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

using namespace clawplay;

HomeCtrl::HomeCtrl(QWidget *parent) : ViewController(parent) {}

HomeCtrl::~HomeCtrl() = default;

const QStringList &HomeCtrl::storyboardIdentifiers()
{
    static const QStringList names{
        QStringLiteral("MyCtrl"),
        QStringLiteral("MyCtrl_NoInviga"),
        QStringLiteral("SaleHistoryCtrl"),
        QStringLiteral("PayRuleCtrl"),
        QStringLiteral("SetContainerCtrl"),
        QStringLiteral("PersonalContainerCtrl"),
        QStringLiteral("PersonalContainerCtrl_NoUpdate"),
        QStringLiteral("DollDetailContainerCtrl"),
        QStringLiteral("DollDetailContainerCtrl_Send"),
        QStringLiteral("DollDetailContainerCtrl_New"),
        QStringLiteral("DollDetailContainerCtrl_Sending"),
        QStringLiteral("NewAddContainerCtrl"),
    };
    return names;
}

const QStringList &HomeCtrl::openableClassNames()
{
    static const QStringList names{
        QStringLiteral("MyCoinCtrl"),
        QStringLiteral("MyInvigationCodeCtrl"),
        QStringLiteral("MyDollCtrl"),
        QStringLiteral("PersonalSetCtrl"),
    };
    return names;
}

void HomeCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("HomeCtrl"));
    const QSize screen = size().isEmpty() ? QSize(375, 667) : size();

    auto *title = new QLabel(QStringLiteral("娃娃机大厅"), this);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setFont(boldSystemFont(18));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 20, screen.width(), 44);

    m_nickNameLabel = new QLabel(this);
    m_nickNameLabel->setObjectName(QStringLiteral("nickNameLabel"));
    m_nickNameLabel->setTextFormat(Qt::PlainText);
    m_nickNameLabel->setFont(boldSystemFont(16));
    m_nickNameLabel->setStyleSheet(QStringLiteral("color: #343232;"));
    m_nickNameLabel->setAlignment(Qt::AlignCenter);
    m_nickNameLabel->setGeometry(0, 120, screen.width(), 24);
    m_nickNameLabel->setText(DataUtil::nickName());

    m_coinsLabel = new QLabel(this);
    m_coinsLabel->setObjectName(QStringLiteral("coinsLabel"));
    m_coinsLabel->setTextFormat(Qt::PlainText);
    m_coinsLabel->setFont(systemFont(14));
    m_coinsLabel->setStyleSheet(QStringLiteral("color: #ff7865;"));
    m_coinsLabel->setAlignment(Qt::AlignCenter);
    m_coinsLabel->setGeometry(0, 150, screen.width(), 20);
    m_coinsLabel->setText(QStringLiteral("娃娃币: %1").arg(DataUtil::remainCoins()));

    ChatSocketController *socket = ChatSocketController::share();
    socket->setDelegate(this);
    socket->initSocket();
    GetAdStatus::getSplashADReq();
    showRewardOnce();
}

void HomeCtrl::showRewardOnce()
{
    const QString reward = DataUtil::userRewardInfo();
    if (RavaveTools::isBlankString(reward) || reward == QLatin1String("0"))
        return;
    Toast::toastWithMessage(QStringLiteral("登录+%1娃娃币").arg(reward))->showOnView(Window::keyWindow());
    DataUtil::setUserRewardInfo(QStringLiteral("0"));
}

ViewController *HomeCtrl::gotoCtrByName(const QString &name)
{
    if (!storyboardIdentifiers().contains(name) && !openableClassNames().contains(name))
        return nullptr;
    NavigationController *navigation = navigationController();
    if (!navigation)
        return nullptr;
    ViewController *screen = ScreenRegistry::instance().create(name);
    if (!screen)
        return nullptr;
    navigation->pushViewController(screen, true);
    return screen;
}

void HomeCtrl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf5, 0xf5, 0xf5));
    QLinearGradient gradient(0, 0, width(), 64);
    gradient.setColorAt(0.0, QColor(0xFF, 0x8E, 0x6E));
    gradient.setColorAt(1.0, QColor(0xFF, 0x6B, 0x53));
    painter.fillRect(QRect(0, 0, width(), 64), gradient);
}
