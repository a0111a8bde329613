#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The customer-service account: the service's settings (app key, service account, tenant id, project id,
// visitor name), kept in the plain settings under "KF_appkey", "KF_name", "KF_tenantId", "KF_projectId" and
// "KF_nickname"; and the IM account the back-end hands out ("user/easemob/account"), registered and signed
// in with the chat client.
//
// A setting that holds nothing is read from the configuration's "otherInfo" ("hxAppKey", "hxTarget",
// "hxTenatId") and kept; when the configuration has not arrived, the installation's default ("kefu/...") is
// used but not kept, so the configuration still wins once it arrives.
//
// Signing in never blocks: each step answers through its callback on the main thread.
class SCLoginManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SCLoginManager)
public:
    using Done = std::function<void(bool ok)>;

    static SCLoginManager *shareLoginManager();

    QString appkey();
    QString cname();
    QString tenantId();
    QString projectId();
    QString nickname();
    void setAppkey(const QString &value);
    void setCname(const QString &value);
    void setTenantId(const QString &value);
    void setProjectId(const QString &value);
    void setNickname(const QString &value);

    QString username() const { return m_username; }
    QString password() const { return m_password; }

    // Signs the chat client in: at once when it is signed in already, else registration and then login.
    // `done` runs once, on the main thread, unless `context` is gone by then.
    void loginKefuSDK(const QObject *context, Done done);
    void registerIMuser(Done done);
    void login(Done done);
    // POST "user/easemob/account": keeps the account handed out, then registers and signs it in.
    void getEasemobAccount();
    // Forgets the IM account and signs the chat client out (the next player starts with none).
    void signOut();

    QString getrandomUsername() const;
    void refreshManagerData();

    // The chat service's address: the setting "kefu/imServer", else the gateway's socket base + "kefu".
    static QUrl imServerAddress();

private:
    SCLoginManager() = default;

    QString m_username;
    QString m_password;
};
