#include "wallet/MyCoinCtrl.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Fonts.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>

using namespace clawplay;

MyCoinCtrl::MyCoinCtrl(QWidget *parent) : ViewController(parent) {}

MyCoinCtrl::~MyCoinCtrl() = default;

void MyCoinCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("MyCoinCtrl"));
    setBackgroundColor(Qt::white);
    const int width = size().isEmpty() ? 375 : size().width();
    m_balanceLabel = new QLabel(this);
    m_balanceLabel->setObjectName(QStringLiteral("balanceLabel"));
    m_balanceLabel->setTextFormat(Qt::PlainText);
    m_balanceLabel->setFont(boldSystemFont(20));
    m_balanceLabel->setStyleSheet(QStringLiteral("color: #ff7865;"));
    m_balanceLabel->setAlignment(Qt::AlignCenter);
    m_balanceLabel->setGeometry(0, ScreenRotationViewController::kBarHeight + 40, width, 30);
    showBalance();

    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(QStringLiteral("充值"));
        QPointer<MyCoinCtrl> guard(this);
        navigation->setLeftBtnEventBlock([guard] {
            if (guard)
                guard->backAction();
        });
    }
    NotificationCenter::defaultCenter().addObserver(UpdateFinanceNoty, this,
                                                    [this](const Notification &) { updateFinacy(); });
}

void MyCoinCtrl::showBalance()
{
    if (m_balanceLabel)
        m_balanceLabel->setText(QStringLiteral("余额: %1 娃娃币").arg(DataUtil::remainCoins()));
}

void MyCoinCtrl::updateFinacy()
{
    getCoinsReq();
}

void MyCoinCtrl::getCoinsReq()
{
    QPointer<MyCoinCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("wallet/coin/get"), QStringLiteral("POST"),
        QJsonObject(), std::nullopt,
        [guard](const QJsonValue &value) {
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            const QString status = reply.value(QStringLiteral("status")).toString();
            if (status == QLatin1String("OK")) {
                DataUtil::setRemainCoins(textForm(reply.value(QStringLiteral("data"))));
                guard->showBalance();
            } else if (status == QLatin1String("FAIL")) {
                const QString message = MyDataService::firstErrorMessage(reply);
                RavaveTools::goToSelectLoginCtrl(guard, message, false);
            }
        },
        [](const HttpError &) {});
}

void MyCoinCtrl::backAction()
{
    NavigationController *navigation = navigationController();
    if (m_isVRJump) {
        if (navigation)
            navigation->dismissViewControllerAnimated(true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}
