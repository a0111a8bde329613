#pragma once

#include <QMetaType>
#include <QString>

namespace clawplay {

// One stored in-app purchase receipt that the back-end has not confirmed yet.
class TransactionVO final
{
    Q_GADGET
    Q_PROPERTY(QString orderId READ orderId WRITE setOrderId)
    Q_PROPERTY(QString receipt READ receipt WRITE setReceipt)
    Q_PROPERTY(QString userId READ userId WRITE setUserId)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid)
    Q_PROPERTY(QString chooseEnv READ chooseEnv WRITE setChooseEnv)
public:
    QString orderId() const { return m_orderId; }
    void setOrderId(const QString &value) { m_orderId = value; }
    // The App Store receipt as Base64 text.
    QString receipt() const { return m_receipt; }
    void setReceipt(const QString &value) { m_receipt = value; }
    QString userId() const { return m_userId; }
    void setUserId(const QString &value) { m_userId = value; }
    // The session token to send the receipt with. The store never keeps one on disk: it reads back empty,
    // and whoever sends the receipt puts the current session in.
    QString uuid() const { return m_uuid; }
    void setUuid(const QString &value) { m_uuid = value; }
    // Environment flag, "1" or "0".
    QString chooseEnv() const { return m_chooseEnv; }
    void setChooseEnv(const QString &value) { m_chooseEnv = value; }

private:
    QString m_orderId;
    QString m_receipt;
    QString m_userId;
    QString m_uuid;
    QString m_chooseEnv;
};

} // namespace clawplay

Q_DECLARE_METATYPE(clawplay::TransactionVO)
