/*
 * Asks the gateway for the state of the service and either stops the launch or lets it go on. In
 * maintenance the flag is stored, a tip shows and nothing further starts. Otherwise the reply's
 * addresses are stored, then the version check and the device report begin. A network error is
 * reported and leads to the sign-in choice if advert data is stored.
 */
#include "signin/GetServerStatus.h"

#include "platform/ui/LocalizedStrings.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "signin/CheckAppVersion.h"
#include "signin/LoginManager.h"
#include "signin/PostDeviceInfo.h"

using namespace clawplay;

namespace {
// Compared with the text form of "maintaining", not with the raw JSON value.
const QString kMaintainingFlag = QStringLiteral("1");
} // namespace

void GetServerStatus::getServerStatusReq()
{
    MyDataService::requestAFURL(
        RavaveTools::getServerStatus(), QStringLiteral("POST"),
        QJsonObject{{QStringLiteral("testing"), false}}, std::nullopt,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            const QString maintaining = textForm(reply.value(QStringLiteral("maintaining")));
            if (maintaining == kMaintainingFlag) {
                // Kept so that the sign-in choice screen's maintenance alert shows on later taps; the
                // addresses of the previous launch stay as they were.
                DataUtil::setMaintaining(maintaining);
                RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                                          localizedString(QStringLiteral("服务器正在维护中")));
                return;
            }
            // Stored before the two requests below start, so that they run with this reply's
            // addresses in place.
            savePathInfo(reply);
            CheckAppVersion::checkVersionReq();
            // Started right after the version check without waiting for its result; the rest of
            // the launch hangs on the version check alone.
            PostDeviceInfo::submitDeviceInfoReq();
        },
        [](const HttpError &) {
            TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("登录失败"),
                                                                QStringLiteral("SYNC_GATEWAY"));
            // Without stored advert data there is no change of screen here, only the report.
            if (!RavaveTools::isBlankString(DataUtil::adDic()))
                LoginManager::shareInstance()->gotoSelectLoginCtr();
        });
}

void GetServerStatus::savePathInfo(const QJsonObject &dic)
{
    // Also overwrites a maintenance flag kept from an earlier launch, so the alert on the choice
    // screen does not outlive the maintenance.
    DataUtil::setMaintaining(textForm(dic.value(QStringLiteral("maintaining"))));
    DataUtil::setServerPath(textForm(dic.value(QStringLiteral("serverPath"))));
    DataUtil::setSocketPath(textForm(dic.value(QStringLiteral("websocketPath"))));
    DataUtil::setAvatarPath(textForm(dic.value(QStringLiteral("imagePath"))));
    DataUtil::setPayServerPath(textForm(dic.value(QStringLiteral("payServerPath"))));
}
