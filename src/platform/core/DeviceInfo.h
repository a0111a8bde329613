#pragma once

#include <QString>

namespace clawplay {

// Stand-in until the platform core lands.
class DeviceInfo final
{
public:
    static QString model();
    static QString osVersion();
    static QString language();
    static QString macAddress();
    static QString ipv4Address();
    static QString identifierForVendor();
    static QString appVersion();
    static QString appBuild();
};

} // namespace clawplay
