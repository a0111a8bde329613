/*
 * Holds configuration values as loosely typed JSON values behind Qt properties, so that they can
 * be reached through C++ accessors and also by name through the meta-object. Every property is
 * backed by one member with a plain getter and setter, and no setter looks at another member,
 * checks the type, converts the value or signals a change. A member starts undefined and keeps
 * what it was last given until its setter runs again. Judging the type and choosing a fallback is
 * thus left to the code that reads a value.
 */
#pragma once

#include "services/BaseModel.h"

#include <QJsonValue>

namespace clawplay {

// One group of the global configuration. Every group has every key of every group; only those its group
// delivers are set, the others stay undefined (a missing key reads as an undefined QJsonValue, so a number
// read through it gives 0). Values are kept as delivered: "hxTenatId" may be a number or a text.
class FirstModel final : public BaseModel
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue available READ available WRITE setAvailable)
    Q_PROPERTY(QJsonValue mallEnable READ mallEnable WRITE setMallEnable)
    Q_PROPERTY(QJsonValue shareEnable READ shareEnable WRITE setShareEnable)
    Q_PROPERTY(QJsonValue myShare READ myShare WRITE setMyShare)
    Q_PROPERTY(QJsonValue successShare READ successShare WRITE setSuccessShare)
    Q_PROPERTY(QJsonValue successShareHasCode READ successShareHasCode WRITE setSuccessShareHasCode)
    Q_PROPERTY(QJsonValue mallUrl READ mallUrl WRITE setMallUrl)
    Q_PROPERTY(QJsonValue httpTimeout READ httpTimeout WRITE setHttpTimeout)
    Q_PROPERTY(QJsonValue payLimit READ payLimit WRITE setPayLimit)
    Q_PROPERTY(QJsonValue socketRetryInterval READ socketRetryInterval WRITE setSocketRetryInterval)
    Q_PROPERTY(QJsonValue socketRetryTimes READ socketRetryTimes WRITE setSocketRetryTimes)
    Q_PROPERTY(QJsonValue socketHeartInterval READ socketHeartInterval WRITE setSocketHeartInterval)
    Q_PROPERTY(QJsonValue roomRefreshInterval READ roomRefreshInterval WRITE setRoomRefreshInterval)
    Q_PROPERTY(QJsonValue invitationReward READ invitationReward WRITE setInvitationReward)
    Q_PROPERTY(QJsonValue loginReward READ loginReward WRITE setLoginReward)
    Q_PROPERTY(QJsonValue socketLostTime READ socketLostTime WRITE setSocketLostTime)
    Q_PROPERTY(QJsonValue urlSharing READ urlSharing WRITE setUrlSharing)
    Q_PROPERTY(QJsonValue gameTimeout READ gameTimeout WRITE setGameTimeout)
    Q_PROPERTY(QJsonValue waitingForAppointmentTimeout READ waitingForAppointmentTimeout WRITE
                   setWaitingForAppointmentTimeout)
    Q_PROPERTY(QJsonValue waitingForUserTimeout READ waitingForUserTimeout WRITE setWaitingForUserTimeout)
    Q_PROPERTY(QJsonValue data READ data WRITE setData)
    Q_PROPERTY(QJsonValue csEnable READ csEnable WRITE setCsEnable)
    Q_PROPERTY(QJsonValue fbEnable READ fbEnable WRITE setFbEnable)
    Q_PROPERTY(QJsonValue hxAppKey READ hxAppKey WRITE setHxAppKey)
    Q_PROPERTY(QJsonValue hxTarget READ hxTarget WRITE setHxTarget)
    Q_PROPERTY(QJsonValue hxTenatId READ hxTenatId WRITE setHxTenatId)
    Q_PROPERTY(QJsonValue hxWelcome READ hxWelcome WRITE setHxWelcome)
    Q_PROPERTY(QJsonValue expressInfo READ expressInfo WRITE setExpressInfo)
    Q_DISABLE_COPY_MOVE(FirstModel)
public:
    // Explicit, so that a bare QObject pointer does not turn into a model by accident. With a
    // parent the usual QObject ownership applies and the parent deletes the model; without one the
    // creator has to.
    explicit FirstModel(QObject *parent = nullptr);
    ~FirstModel() override;

    // The getters return a QJsonValue by value, so a caller keeps what it read even if the setter
    // runs later. There is no NOTIFY signal on the properties: a binding or a cached copy does not
    // learn of a change and has to read again.
    QJsonValue available() const { return m_available; }
    void setAvailable(const QJsonValue &value) { m_available = value; }
    // For switches like this one the delivered type matters. QJsonValue::toBool() gives true for a
    // JSON true only; a delivered number 1 or text "true" falls back to the default, which is
    // false unless the caller passes another.
    QJsonValue mallEnable() const { return m_mallEnable; }
    void setMallEnable(const QJsonValue &value) { m_mallEnable = value; }
    QJsonValue shareEnable() const { return m_shareEnable; }
    void setShareEnable(const QJsonValue &value) { m_shareEnable = value; }
    QJsonValue myShare() const { return m_myShare; }
    void setMyShare(const QJsonValue &value) { m_myShare = value; }
    QJsonValue successShare() const { return m_successShare; }
    void setSuccessShare(const QJsonValue &value) { m_successShare = value; }
    QJsonValue successShareHasCode() const { return m_successShareHasCode; }
    void setSuccessShareHasCode(const QJsonValue &value) { m_successShareHasCode = value; }
    QJsonValue mallUrl() const { return m_mallUrl; }
    void setMallUrl(const QJsonValue &value) { m_mallUrl = value; }
    QJsonValue httpTimeout() const { return m_httpTimeout; }
    void setHttpTimeout(const QJsonValue &value) { m_httpTimeout = value; }
    QJsonValue payLimit() const { return m_payLimit; }
    void setPayLimit(const QJsonValue &value) { m_payLimit = value; }
    QJsonValue socketRetryInterval() const { return m_socketRetryInterval; }
    void setSocketRetryInterval(const QJsonValue &value) { m_socketRetryInterval = value; }
    // A delivered 0 and a missing key both read as 0 through toInt(). Where "no retries" must
    // differ from "not configured", test isUndefined() or pass toInt() a default of its own.
    QJsonValue socketRetryTimes() const { return m_socketRetryTimes; }
    void setSocketRetryTimes(const QJsonValue &value) { m_socketRetryTimes = value; }
    QJsonValue socketHeartInterval() const { return m_socketHeartInterval; }
    void setSocketHeartInterval(const QJsonValue &value) { m_socketHeartInterval = value; }
    QJsonValue roomRefreshInterval() const { return m_roomRefreshInterval; }
    void setRoomRefreshInterval(const QJsonValue &value) { m_roomRefreshInterval = value; }
    QJsonValue invitationReward() const { return m_invitationReward; }
    void setInvitationReward(const QJsonValue &value) { m_invitationReward = value; }
    QJsonValue loginReward() const { return m_loginReward; }
    void setLoginReward(const QJsonValue &value) { m_loginReward = value; }
    QJsonValue socketLostTime() const { return m_socketLostTime; }
    void setSocketLostTime(const QJsonValue &value) { m_socketLostTime = value; }
    // For a nested value, toObject() on the result gives a separate copy. Changing that copy
    // leaves the model as it was; to store an edit, pass the whole changed object back through the
    // setter.
    QJsonValue urlSharing() const { return m_urlSharing; }
    void setUrlSharing(const QJsonValue &value) { m_urlSharing = value; }
    QJsonValue gameTimeout() const { return m_gameTimeout; }
    void setGameTimeout(const QJsonValue &value) { m_gameTimeout = value; }
    QJsonValue waitingForAppointmentTimeout() const { return m_waitingForAppointmentTimeout; }
    void setWaitingForAppointmentTimeout(const QJsonValue &value) { m_waitingForAppointmentTimeout = value; }
    QJsonValue waitingForUserTimeout() const { return m_waitingForUserTimeout; }
    void setWaitingForUserTimeout(const QJsonValue &value) { m_waitingForUserTimeout = value; }
    // While undefined, toObject() and toArray() on this value give an empty object or array, so a
    // chain of lookups through it ends in undefined instead of failing.
    QJsonValue data() const { return m_data; }
    void setData(const QJsonValue &value) { m_data = value; }
    QJsonValue csEnable() const { return m_csEnable; }
    void setCsEnable(const QJsonValue &value) { m_csEnable = value; }
    QJsonValue fbEnable() const { return m_fbEnable; }
    void setFbEnable(const QJsonValue &value) { m_fbEnable = value; }
    QJsonValue hxAppKey() const { return m_hxAppKey; }
    void setHxAppKey(const QJsonValue &value) { m_hxAppKey = value; }
    QJsonValue hxTarget() const { return m_hxTarget; }
    void setHxTarget(const QJsonValue &value) { m_hxTarget = value; }
    // The spelling of the property is part of the interface, since lookups by name compare the
    // text exactly. setProperty() with a corrected spelling such as "hxTenantId" would return
    // false and create a dynamic property, while this getter went on returning undefined.
    QJsonValue hxTenatId() const { return m_hxTenatId; }
    void setHxTenatId(const QJsonValue &value) { m_hxTenatId = value; }
    QJsonValue hxWelcome() const { return m_hxWelcome; }
    void setHxWelcome(const QJsonValue &value) { m_hxWelcome = value; }
    QJsonValue expressInfo() const { return m_expressInfo; }
    void setExpressInfo(const QJsonValue &value) { m_expressInfo = value; }

private:
    // The explicit Undefined is needed: a default-constructed QJsonValue is null, and null is also
    // what a delivered JSON null looks like. With this start value isUndefined() means "not set"
    // and isNull() means "delivered as null". A member added later needs the same initialiser, or
    // it would look delivered from the start.
    QJsonValue m_available{QJsonValue::Undefined};
    QJsonValue m_mallEnable{QJsonValue::Undefined};
    QJsonValue m_shareEnable{QJsonValue::Undefined};
    QJsonValue m_myShare{QJsonValue::Undefined};
    QJsonValue m_successShare{QJsonValue::Undefined};
    QJsonValue m_successShareHasCode{QJsonValue::Undefined};
    QJsonValue m_mallUrl{QJsonValue::Undefined};
    QJsonValue m_httpTimeout{QJsonValue::Undefined};
    QJsonValue m_payLimit{QJsonValue::Undefined};
    QJsonValue m_socketRetryInterval{QJsonValue::Undefined};
    QJsonValue m_socketRetryTimes{QJsonValue::Undefined};
    QJsonValue m_socketHeartInterval{QJsonValue::Undefined};
    QJsonValue m_roomRefreshInterval{QJsonValue::Undefined};
    QJsonValue m_invitationReward{QJsonValue::Undefined};
    QJsonValue m_loginReward{QJsonValue::Undefined};
    QJsonValue m_socketLostTime{QJsonValue::Undefined};
    QJsonValue m_urlSharing{QJsonValue::Undefined};
    QJsonValue m_gameTimeout{QJsonValue::Undefined};
    QJsonValue m_waitingForAppointmentTimeout{QJsonValue::Undefined};
    QJsonValue m_waitingForUserTimeout{QJsonValue::Undefined};
    QJsonValue m_data{QJsonValue::Undefined};
    QJsonValue m_csEnable{QJsonValue::Undefined};
    QJsonValue m_fbEnable{QJsonValue::Undefined};
    QJsonValue m_hxAppKey{QJsonValue::Undefined};
    QJsonValue m_hxTarget{QJsonValue::Undefined};
    QJsonValue m_hxTenatId{QJsonValue::Undefined};
    QJsonValue m_hxWelcome{QJsonValue::Undefined};
    QJsonValue m_expressInfo{QJsonValue::Undefined};
};

} // namespace clawplay
