#include "personal/PersonalSetCtrl.h"

#include "platform/ui/LocalizedStrings.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "signin/SelectLoginCtrl.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"

#include <QPointer>
#include <QPushButton>

using namespace clawplay;

PersonalSetCtrl::PersonalSetCtrl(QWidget *parent) : ViewController(parent) {}

PersonalSetCtrl::~PersonalSetCtrl() = default;

void PersonalSetCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PersonalSetCtrl"));
    setBackgroundColor(QColor(0xee, 0xee, 0xee));
    const int width = size().isEmpty() ? 375 : size().width();
    m_logoutButton = new QPushButton(QStringLiteral("退出登录"), this);
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->setFlat(true);
    m_logoutButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #ff8862; border: none;"
                       " border-radius: 22px; font-size: 17px; }"));
    m_logoutButton->setGeometry(25, ScreenRotationViewController::kBarHeight + 40, width - 50, 45);
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { logoutReq(); });

    if (auto *navigation = qobject_cast<ScreenRotationViewController *>(navigationController())) {
        navigation->initVCNavigationBar(localizedString(QStringLiteral("personal_settings")));
        QPointer<NavigationController> stack(navigation);
        navigation->setLeftBtnEventBlock([stack] {
            if (stack)
                stack->popViewControllerAnimated(true);
        });
    }
}

void PersonalSetCtrl::presentSelectLogin()
{
    auto *navigation = new ScreenRotationViewController(new SelectLoginCtrl);
    navigation->setNavigationBarHidden(true);
    presentViewController(navigation, true);
}

void PersonalSetCtrl::logoutReq()
{
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("exiting")));
    QPointer<PersonalSetCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/logout"), QStringLiteral("POST"),
        QJsonObject{{QStringLiteral("userId"), DataUtil::userID()},
                    {QStringLiteral("uuid"), DataUtil::uuid()}},
        std::nullopt,
        [guard](const QJsonValue &value) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!guard)
                return;
            const QJsonObject reply = value.toObject();
            const QString status = reply.value(QStringLiteral("status")).toString();
            if (status == QLatin1String("OK")) {
                DataUtil::setUserID(QString());
                DataUtil::setUuid(QString());
                DataUtil::setWxOpenID(QString());
                DataUtil::setWxAccessToken(QString());
                DataUtil::setWxRefreshToken(QString());
                DataUtil::setAutoLoginMsg(QString());
                DataUtil::setAutoLoginType(QString());
                guard->presentSelectLogin();
                ChatSocketController::share()->disConnect();
            } else if (status == QLatin1String("FAIL")) {
                // The server's message is not shown; nothing is cleared.
                const QString message = MyDataService::firstErrorMessage(reply);
                RavaveTools::goToSelectLoginCtrl(guard, message, false);
            }
        },
        [](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                      localizedString(QStringLiteral("networt_fail")));
        });
}
