#include "personal/SCLoginManager.h"

#include "platform/core/AppConfig.h"
#include "services/ConfigModel.h"
#include "services/DataUtil.h"
#include "services/FirstModel.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

using namespace clawplay;

namespace {

QString keptOrFill(const QString &key, const QJsonValue &configured, const QString &settingKey)
{
    const QString kept = DataUtil::cleanNil(DataUtil::objectOfKey(key)).toString();
    if (!kept.isEmpty())
        return kept;
    QString value = RavaveTools::isBlankString(configured) ? QString() : textForm(configured);
    if (value.isEmpty())
        value = AppConfig::instance().value(settingKey);
    DataUtil::storeObjectWithKey(key, value);
    return value;
}

} // namespace

SCLoginManager *SCLoginManager::shareLoginManager()
{
    static SCLoginManager *instance = new SCLoginManager;
    return instance;
}

QString SCLoginManager::appkey()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return keptOrFill(QStringLiteral("KF_appkey"), other ? other->hxAppKey() : QJsonValue(),
                      QStringLiteral("kefu/appKey"));
}

QString SCLoginManager::tenantId()
{
    FirstModel *other = ConfigModel::shareInstance()->otherInfo();
    return keptOrFill(QStringLiteral("KF_tenantId"), other ? other->hxTenatId() : QJsonValue(),
                      QStringLiteral("kefu/tenantId"));
}
