#include "platform/core/AppConfig.h"

namespace clawplay {

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}

QString AppConfig::value(const QString &key, const QString &fallback) const
{
    QString name = QStringLiteral("CLAWPLAY_") + key.toUpper();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString v = qEnvironmentVariable(name.toLatin1().constData());
    return v.isEmpty() ? fallback : v;
}

} // namespace clawplay
