/*
 * Builds a flat JSON description of the device and posts it to the back-end; the caller hears
 * nothing of the outcome, as a reply is dropped and a failure only leaves a statistics message.
 */
#include "signin/PostDeviceInfo.h"

#include "platform/core/DeviceInfo.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"

using namespace clawplay;

QJsonObject PostDeviceInfo::deviceInfo()
{
    // Apart from the fixed osName, each value is asked for again on every call, so nothing here
    // goes stale between two reports.
    return {
        {QStringLiteral("appVersion"), RavaveTools::getAppVersion()},
        {QStringLiteral("idfa"), RavaveTools::getIDFA()},
        {QStringLiteral("mac"), RavaveTools::getMACAdress()},
        {QStringLiteral("carrier"), RavaveTools::getMobileCarrier()},
        {QStringLiteral("model"), DeviceInfo::deviceModel()},
        {QStringLiteral("platform"), RavaveTools::getPlatForm()},
        {QStringLiteral("openudid"), RavaveTools::getOpenUdid()},
        {QStringLiteral("osLang"), RavaveTools::getOSLanguage()},
        {QStringLiteral("osName"), QStringLiteral("iOS")},
        {QStringLiteral("osVersion"), RavaveTools::getOSVersion()},
        {QStringLiteral("screenResolution"), RavaveTools::getScreenResolution()},
        {QStringLiteral("udid"), RavaveTools::getUdid()},
        {QStringLiteral("ip"), RavaveTools::getIpAddresses()},
    };
}

void PostDeviceInfo::submitDeviceInfoReq()
{
    // The empty success handler means that even a reply reporting an error in its body goes
    // unnoticed; only a request that fails reaches the second handler.
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("device/submit"), QStringLiteral("POST"), deviceInfo(),
        std::nullopt, [](const QJsonValue &) {},
        [](const HttpError &) {
            TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("统计设备信失败"));
        });
}
