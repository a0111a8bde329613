/*
 * Signs the player in to the customer-service client and supplies the settings that service needs.
 * loginKefuSDK registers the account through registerIMuser and then calls login, unless the
 * client already holds this player's sign-in. When no account is stored, getEasemobAccount fetches
 * one and runs the same two steps on its own. The account lives in DataUtil, with a working copy
 * in the members that registerIMuser refreshes before login uses it. The other settings resolve
 * from the store, the configuration or the installation's defaults.
 */
#include "personal/SCLoginManager.h"

#include "personal/PersonalKit.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/CustomerServiceClient.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUuid>

using namespace clawplay;

namespace {

// The kept value; else the configuration's (kept); else the installation's default (not kept).
QString keptOrFill(const QString &key, const QJsonValue &configured, const QString &settingKey)
{
    // A kept value wins even over a newer configured one until it is emptied, as
    // refreshManagerData does.
    const QString kept = DataUtil::cleanNil(DataUtil::objectOfKey(key)).toString();
    if (!kept.isEmpty())
        return kept;
    if (!RavaveTools::isBlankString(configured)) {
        const QString value = textForm(configured);
        DataUtil::storeObjectWithKey(key, value);
        return value;
    }
    // Left out of the store so that a configuration arriving later can still take its place.
    return settingKey.isEmpty() ? QString() : AppConfig::instance().value(settingKey);
}

FirstModel *otherInfo()
{
    // Can be null, so the callers test it before reading a field.
    return ConfigModel::shareInstance()->otherInfo();
}

} // namespace

SCLoginManager *SCLoginManager::shareLoginManager()
{
    // Created on the first call and kept for the whole run, which is why the callbacks below may
    // capture this without a guard.
    static SCLoginManager *instance = [] {
        auto *manager = new SCLoginManager;
        manager->m_password = DataUtil::easemobPassword();
        return manager;
    }();
    return instance;
}

QString SCLoginManager::appkey()
{
    FirstModel *other = otherInfo();
    // Without configuration info an empty JSON value is passed on, leaving the kept value or the
    // installation's default.
    return keptOrFill(QStringLiteral("KF_appkey"), other ? other->hxAppKey() : QJsonValue(),
                      QStringLiteral("kefu/appKey"));
}

QString SCLoginManager::cname()
{
    FirstModel *other = otherInfo();
    return keptOrFill(QStringLiteral("KF_name"), other ? other->hxTarget() : QJsonValue(),
                      QStringLiteral("kefu/serviceAccount"));
}

QString SCLoginManager::tenantId()
{
    FirstModel *other = otherInfo();
    return keptOrFill(QStringLiteral("KF_tenantId"), other ? other->hxTenatId() : QJsonValue(),
                      QStringLiteral("kefu/tenantId"));
}

QString SCLoginManager::projectId()
{
    // Has no field in the configuration, so only the kept value and the installation's default can
    // answer.
    return keptOrFill(QStringLiteral("KF_projectId"), QJsonValue(), QStringLiteral("kefu/projectId"));
}

QString SCLoginManager::nickname()
{
    const QString kept = DataUtil::cleanNil(DataUtil::objectOfKey(QStringLiteral("KF_nickname"))).toString();
    // The fallback is not stored, so a later change of the player's nickname shows here at once.
    return kept.isEmpty() ? DataUtil::nickName() : kept;
}

// Storing an empty string undoes the override: keptOrFill treats it as nothing kept and looks at
// the configuration again. The same holds for the three setters that follow.
void SCLoginManager::setAppkey(const QString &value)
{
    DataUtil::storeObjectWithKey(QStringLiteral("KF_appkey"), value);
}

void SCLoginManager::setCname(const QString &value)
{
    DataUtil::storeObjectWithKey(QStringLiteral("KF_name"), value);
}

void SCLoginManager::setTenantId(const QString &value)
{
    DataUtil::storeObjectWithKey(QStringLiteral("KF_tenantId"), value);
}

void SCLoginManager::setProjectId(const QString &value)
{
    DataUtil::storeObjectWithKey(QStringLiteral("KF_projectId"), value);
}

void SCLoginManager::setNickname(const QString &value)
{
    DataUtil::storeObjectWithKey(QStringLiteral("KF_nickname"), value);
}

QUrl SCLoginManager::imServerAddress()
{
    // An address set for the installation comes first; otherwise one is derived from the room
    // socket's base.
    const QString configured = AppConfig::instance().value(QStringLiteral("kefu/imServer"));
    if (!configured.isEmpty())
        return QUrl(configured);
    const QString socketBase = DataUtil::socketPath();
    // With neither source the result is an empty QUrl, which registerIMuser hands on as it is.
    if (socketBase.isEmpty())
        return {};
    // Avoids a doubled or missing slash: bases ending in "/ws" and "/ws/" both give "/ws/kefu".
    return QUrl(socketBase.endsWith(QLatin1Char('/')) ? socketBase + QStringLiteral("kefu")
                                                      : socketBase + QStringLiteral("/kefu"));
}

void SCLoginManager::loginKefuSDK(const QObject *context, Done done)
{
    // The answer is dropped once the context object is destroyed. A null context counts as
    // destroyed, so done would not be called for it.
    QPointer<const QObject> guard(context);
    auto finish = [guard, done](bool ok) {
        if (guard && done)
            done(ok);
    };
    CustomerServiceClient &client = CustomerServiceClient::instance();
    // The name is compared too, so a sign-in left by another player is not taken for this one's.
    if (client.isLoggedInBefore() && client.currentUsername() == DataUtil::easemobUserName()) {
        finish(true);
        return;
    }
    registerIMuser([this, finish](bool registered) {
        if (!registered) {
            finish(false);
            return;
        }
        login(finish);
    });
}

void SCLoginManager::registerIMuser(Done done)
{
    // Read from the store each time, so an account fetched or cleared since the last call is
    // picked up.
    m_username = DataUtil::easemobUserName();
    m_password = DataUtil::easemobPassword();
    if (m_username.isEmpty() || m_password.isEmpty()) {
        // Starts the fetch and still reports false at once. The fetch signs in by itself when it
        // succeeds, but this caller is not told and has to ask again.
        getEasemobAccount();
        if (done)
            done(false);
        return;
    }
    CustomerServiceClient &client = CustomerServiceClient::instance();
    // Set before the registration so that the request goes to the right server.
    client.setImServer(imServerAddress());
    client.registerUser(m_username, m_password, [done](std::optional<int> error) {
        // An account that already exists is as good as a new one. This lets each sign-in go
        // through registration without first asking whether the player is known.
        if (!error || *error == CustomerServiceClient::kUserAlreadyExists) {
            if (done)
                done(true);
            return;
        }
        const QString message = *error == CustomerServiceClient::kNoPermission
                                    ? localizedString(QStringLiteral("without_permission"))
                                    : localizedString(QStringLiteral("network_anomalies"));
        RavaveTools::showTipAlert(QString(), message);
        if (done)
            done(false);
    });
}

void SCLoginManager::login(Done done)
{
    // Uses the members as registerIMuser left them, so it has to follow a successful registration;
    // signOut empties them.
    CustomerServiceClient::instance().login(m_username, m_password, [done](std::optional<int> error) {
        if (done)
            done(!error);
    });
}

void SCLoginManager::getEasemobAccount()
{
    // A reply that arrives after the player signed out (or another one signed in) is not theirs to keep.
    const QString session = DataUtil::uuid();
    // A refusal is shown to the player, while a transport failure is passed over silently and
    // leaves the stored account as it was.
    PersonalKit::post(
        QStringLiteral("user/easemob/account"), {}, std::nullopt,
        [this, session](const QJsonValue &value) {
            if (DataUtil::uuid() != session)
                return;
            const QJsonObject reply = value.toObject();
            const QString status = PersonalKit::status(reply);
            if (status == QLatin1String("FAIL")) {
                RavaveTools::showTipAlert(QStringLiteral("提示"), MyDataService::firstErrorMessage(reply));
                return;
            }
            if (status != QLatin1String("OK"))
                return;
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            const QJsonValue name = data.value(QStringLiteral("userName"));
            const QJsonValue password = data.value(QStringLiteral("password"));
            // An account without both parts is no account: nothing is kept.
            if (!name.isString() || !password.isString() || name.toString().isEmpty() ||
                password.toString().isEmpty())
                return;
            DataUtil::setEasemobUserName(name.toString());
            DataUtil::setEasemobPassword(password.toString());
            // Reads the name back from the store rather than using the reply's, because the setter
            // may have put the channel prefix before it. No caller waits for this sign-in, so
            // login gets an empty callback.
            registerIMuser([this](bool ok) {
                if (ok)
                    login({});
            });
        },
        [](const HttpError &) {});
}

void SCLoginManager::signOut()
{
    // Stored directly: the setter would keep the channel prefix alone.
    DataUtil::storeObjectWithKey(QStringLiteral("easemobUsername"), QString());
    DataUtil::setEasemobPassword(QString());
    DataUtil::storeObjectWithKey(QStringLiteral("KF_nickname"), QString());
    // The working copies go as well, or a later login call could still send the old player's
    // account.
    m_username.clear();
    m_password.clear();
    CustomerServiceClient::instance().logout(false);
}

QString SCLoginManager::getrandomUsername() const
{
    QString vendor = QUuid::createUuid().toString(QUuid::WithoutBraces);
    vendor.remove(QLatin1Char('-'));
    // The number is not padded: 7 is added as "7", not "00007". With the 32 hexadecimal digits
    // before it the name is 33 to 37 characters long.
    return vendor + QString::number(QRandomGenerator::global()->generate() % 100000);
}

// Empties the kept settings so that the next read resolves them again from the configuration or
// the defaults. The account in DataUtil is untouched, and registerIMuser reloads the two members
// from it.
void SCLoginManager::refreshManagerData()
{
    for (const char *name : {"KF_appkey", "KF_name", "KF_tenantId", "KF_projectId", "KF_nickname"})
        DataUtil::storeObjectWithKey(QString::fromLatin1(name), QString());
    m_username.clear();
    m_password.clear();
}
