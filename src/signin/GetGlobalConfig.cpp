/*
 * Fetches the global configuration, stores it and hands the launch over to automatic sign-in. An
 * "OK" reply passes through in a fixed order: the settings text without its wrapped part, the
 * ConfigModel, the unwrapped outside-service values, then the sign-in. A "FAIL" reply or a network
 * error shows a tip, reports the failed step and returns to the sign-in choice if advert data is
 * stored. The work runs in the request's callbacks, after getConfigReq has returned.
 */
#include "signin/GetGlobalConfig.h"

#include "platform/core/AppConfig.h"
#include "platform/core/RsaCrypto.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "signin/LoginManager.h"

#include <QJsonDocument>

using namespace clawplay;

namespace {

// Sent as the package name when the settings hold no "bundleId".
const QString kDefaultBundleId = QStringLiteral("org.clawplay.client");

// Shared by both failure paths. With no advert data stored it does nothing, and the player stays
// on the current screen.
void backToChoiceWhenAdvertCached()
{
    if (!RavaveTools::isBlankString(DataUtil::adDic()))
        LoginManager::shareInstance()->gotoSelectLoginCtr();
}

QString valueText(const QJsonObject &values, const char *key)
{
    const QJsonValue value = values.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    // Fifteen significant digits keep a long numeric id in plain form: 1106543210 stays
    // "1106543210", while the default of six would give "1.10654e+09".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    // Missing keys, null, booleans, arrays and objects all end up as an empty text.
    return {};
}

} // namespace

QJsonObject GetGlobalConfig::unwrapTpInfo(const QJsonArray &data, const QString &publicKey)
{
    QByteArray plain;
    for (const QJsonValue &element : data) {
        // One block that cannot be recovered discards the whole result, since the joined text
        // would have a gap. An empty array recovers nothing, does not parse and so gives an empty
        // object as well.
        const auto recovered = RsaCrypto::recoverFromBase64(element.toString(), publicKey);
        if (!recovered)
            return {};
        plain += *recovered;
    }
    // Joined as bytes first: a block boundary may fall inside a multi-byte character.
    const QJsonDocument document = QJsonDocument::fromJson(plain);
    return document.isObject() ? document.object() : QJsonObject();
}

// Each call writes all seven values, so one missing from `values` replaces the stored one with an
// empty text.
void GetGlobalConfig::storeTpInfo(const QJsonObject &values)
{
    DataUtil::setQQAppID(valueText(values, "qqAppId"));
    DataUtil::setQQAppKey(valueText(values, "qqAppKey"));
    DataUtil::setSinaAppId(valueText(values, "sinaAppId"));
    DataUtil::setSinaAppKey(valueText(values, "sinaAppKey"));
    DataUtil::setWxAppId(valueText(values, "wxAppId"));
    DataUtil::setWxAppKey(valueText(values, "wxAppSecret"));
    DataUtil::setQomziPayId(valueText(values, "qomziPayId"));
}

void GetGlobalConfig::getConfigReq()
{
    const QString bundleId = AppConfig::instance().value(QStringLiteral("bundleId"), kDefaultBundleId);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("misc/global/config"), QStringLiteral("POST"),
        QJsonObject{{QStringLiteral("packageName"), bundleId}}, std::nullopt,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            const QString status = reply.value(QStringLiteral("status")).toString();
            // The server answered but refused: its own message goes both to the player and into
            // the report.
            if (status == QLatin1String("FAIL")) {
                const QString message = MyDataService::firstErrorMessage(reply);
                RavaveTools::showTipAlert(QStringLiteral("提示"), message);
                // A configuration failure is a failed launch step, whatever way the player signs in.
                TalkingDataManager::shareInstance().sendBaseMessage(
                    QStringLiteral("登录失败"), QStringLiteral("SYNC_GLOBALCONFIG"),
                    QJsonObject{{QStringLiteral("errorMessage"), message}});
                backToChoiceWhenAdvertCached();
                return;
            }
            if (status != QLatin1String("OK"))
                return;
            const QJsonValue data = reply.value(QStringLiteral("data"));
            // The plain settings copy leaves the wrapped outside-service values out: anyone holding the
            // public key (a setting) recovers them, and they belong in the secure store only.
            QJsonObject stored = data.toObject();
            // `stored` is a separate copy. `data` keeps its "tpInfo", which the model below still
            // needs.
            stored.remove(QStringLiteral("tpInfo"));
            // Data that is not an object would have become an empty object in `stored`, so it is
            // written unchanged instead.
            DataUtil::setConfigMsg(
                RavaveTools::jsonStringFromDictionary(data.isObject() ? QJsonValue(stored) : data));
            ConfigModel *config = ConfigModel::shareInstance()->initWithData(data);
            QJsonArray wrapped;
            // Without a "tpInfo" model the list stays empty, which unwraps to an empty object and
            // clears the seven stored values.
            if (FirstModel *tp = config->tpInfo())
                wrapped = tp->data().toArray();
            storeTpInfo(unwrapTpInfo(wrapped, RavaveTools::getRSAPublicKey()));
            // Comes last, so that the settings, the model and the outside-service values of this
            // reply are in place when sign-in starts.
            LoginManager::shareInstance()->initLogin();
        },
        [](const HttpError &) {
            // No reply to quote here, so the tip shows the general failure text and the report
            // carries a fixed message.
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
            TalkingDataManager::shareInstance().sendBaseMessage(
                QStringLiteral("登录失败"), QStringLiteral("SYNC_GLOBALCONFIG"),
                QJsonObject{{QStringLiteral("errorMessage"), QStringLiteral("获取配置文件失败")}});
            backToChoiceWhenAdvertCached();
        });
}
