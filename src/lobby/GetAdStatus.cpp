#include "lobby/GetAdStatus.h"

#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"

#include <QJsonObject>

using namespace clawplay;

void GetAdStatus::getSplashADReq()
{
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("misc/home/ad/get"), QStringLiteral("POST"),
        QJsonObject(), std::nullopt,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("FAIL"))
                return;
            // Only an object is an advert; null, an array or any other value leaves none for the next
            // launch.
            const QJsonValue data = reply.value(QStringLiteral("data"));
            DataUtil::setAdDic(data.isObject() ? RavaveTools::jsonStringFromDictionary(data) : QString());
        },
        [](const HttpError &) {});
}
