#pragma once

#include <QString>

namespace clawplay {

// Stand-in until the platform core lands: settings of the program from the environment.
class AppConfig final
{
public:
    static AppConfig &instance();
    QString value(const QString &key, const QString &fallback = {}) const;
    QString gatewayUrl() const { return value(QStringLiteral("gateway")); }
};

} // namespace clawplay
