#pragma once

#include <QHash>
#include <QReadWriteLock>
#include <QSize>
#include <QString>
#include <QStringList>

namespace clawplay {

// The settings of the program: addresses, identifiers and keys of the outside services, the emulated
// screen. Read from a config file (QSettings INI) and the command line; nothing secret is built in.
//
// Config file, first found wins: --config FILE, the environment variable CLAWPLAY_CONFIG, then
// "clawplay.ini" in the application's config folder. Keys: "gateway", "rsa/publicKey", "wechat/appId",
// "wechat/appSecret", "wechat/tokenEndpoint", "qq/appId", "qq/appKey", "weibo/appKey", "weibo/appSecret",
// "weibo/redirect", "push/appId", "push/appKey", "push/appSecret", "analytics/url", "analytics/appId",
// "kefu/appKey", "kefu/tenantId", "kefu/restServer", "userAgreementUrl", "tls/caFile", and "screen", "pad".
// Options: --gateway URL, --screen WxH (default 375x667), --pad, --config FILE; they win over the file.
//
// Threads: load() and setValue() on the main thread before or while others read; reads from any thread.
class AppConfig final
{
    Q_DISABLE_COPY_MOVE(AppConfig)
public:
    static inline const QString DefaultGatewayUrl =
        QStringLiteral("https://api.clawplay.invalid/gateway/rest/notice");
    static constexpr QSize DefaultScreenSize{375, 667};

    static AppConfig &instance();

    // Replaces every value with those of the config file and of `arguments` (argv, program name first).
    // Unknown options and bad values are reported on stderr and otherwise ignored.
    void load(const QStringList &arguments);
    // A missing or empty value reads as `fallback`.
    QString value(const QString &key, const QString &fallback = {}) const;
    void setValue(const QString &key, const QString &value);

    QSize screenSize() const;
    bool isPad() const;
    QString gatewayUrl() const;
    // The config file that load() read, empty when none.
    QString configFile() const;

private:
    AppConfig() = default;
    ~AppConfig() = default;

    static QSize parseSize(const QString &text);

    // Guards every field below.
    mutable QReadWriteLock m_lock;
    QHash<QString, QString> m_values;
    QString m_configFile;
};

} // namespace clawplay
