#pragma once

#include "services/BaseModel.h"
#include "services/FirstModel.h"

#include <QPointer>

namespace clawplay {

// The global configuration of this launch, filled in place from the "data" object of the configuration
// reply. Its five groups are null until the first reply arrives; readers then take their own defaults.
// Created once on first use; read and filled on the main thread.
class ConfigModel final : public BaseModel
{
    Q_OBJECT
    // Read-only for the base rule: the groups are built by setAttributes() below, never set from a value.
    Q_PROPERTY(clawplay::FirstModel *invitationInfo READ invitationInfo)
    Q_PROPERTY(clawplay::FirstModel *mallInfo READ mallInfo)
    Q_PROPERTY(clawplay::FirstModel *otherInfo READ otherInfo)
    Q_PROPERTY(clawplay::FirstModel *timeoutInfo READ timeoutInfo)
    Q_PROPERTY(clawplay::FirstModel *tpInfo READ tpInfo)
    Q_DISABLE_COPY_MOVE(ConfigModel)
public:
    static ConfigModel *shareInstance();

    // Refills this object from the configuration's "data" object; returns this.
    ConfigModel *initWithData(const QJsonValue &data);
    // The base rule, then one new group model from each of the five sub-objects, replacing the groups; a
    // sub-object that is missing or not an object gives an empty group. Anything but an object changes
    // nothing.
    void setAttributes(const QJsonValue &dataDic) override;

    FirstModel *invitationInfo() const { return m_invitationInfo; }
    FirstModel *mallInfo() const { return m_mallInfo; }
    FirstModel *otherInfo() const { return m_otherInfo; }
    FirstModel *timeoutInfo() const { return m_timeoutInfo; }
    FirstModel *tpInfo() const { return m_tpInfo; }

    // Back to the state before the first reply (all groups null): a configuration belongs to one run of
    // the program, which ends with the application delegate.
    void clear();

Q_SIGNALS:
    // The groups were replaced (a configuration arrived) or cleared: screens showing a configured value
    // read it again.
    void configurationChanged();

private:
    explicit ConfigModel(QObject *parent = nullptr);
    ~ConfigModel() override;

    QPointer<FirstModel> m_invitationInfo;
    QPointer<FirstModel> m_mallInfo;
    QPointer<FirstModel> m_otherInfo;
    QPointer<FirstModel> m_timeoutInfo;
    QPointer<FirstModel> m_tpInfo;
};

} // namespace clawplay
