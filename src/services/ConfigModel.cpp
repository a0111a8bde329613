#include "services/ConfigModel.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace clawplay {

ConfigModel *ConfigModel::shareInstance()
{
    // Lives as long as the application object; created once, also when first asked from two threads.
    static ConfigModel *const instance = new ConfigModel(QCoreApplication::instance());
    return instance;
}

ConfigModel::ConfigModel(QObject *parent) : BaseModel(parent) {}

ConfigModel::~ConfigModel() = default;

ConfigModel *ConfigModel::initWithData(const QJsonValue &data)
{
    initWithDataDic(data);
    return this;
}

void ConfigModel::setAttributes(const QJsonValue &dataDic)
{
    BaseModel::setAttributes(dataDic);
    if (!dataDic.isObject())
        return;
    const QJsonObject object = dataDic.toObject();
    auto replace = [this, &object](QPointer<FirstModel> &group, const QString &key) {
        auto *model = new FirstModel(this);
        model->initWithDataDic(object.value(key));
        // A reader may still hold the previous group during this event; it goes once control returns.
        if (group)
            group->deleteLater();
        group = model;
    };
    replace(m_invitationInfo, QStringLiteral("invitationInfo"));
    replace(m_mallInfo, QStringLiteral("mallInfo"));
    replace(m_otherInfo, QStringLiteral("otherInfo"));
    replace(m_timeoutInfo, QStringLiteral("timeoutInfo"));
    replace(m_tpInfo, QStringLiteral("tpInfo"));
    Q_EMIT configurationChanged();
}

void ConfigModel::clear()
{
    for (QPointer<FirstModel> *group :
         {&m_invitationInfo, &m_mallInfo, &m_otherInfo, &m_timeoutInfo, &m_tpInfo}) {
        if (*group)
            (*group)->deleteLater();
        *group = nullptr;
    }
    Q_EMIT configurationChanged();
}

} // namespace clawplay
