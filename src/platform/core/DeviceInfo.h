#pragma once

#include <QString>

namespace clawplay {

// Facts about this device and program, as a phone would give them, with desktop values where a phone has
// something a desktop lacks (carrier, advertising identifier). None of them fails: a fact that cannot be
// read gives the empty text (or "error" for the IP address).
//
// Threads: any thread, except screenResolution(), which reads the screen (main thread).
class DeviceInfo final
{
public:
    DeviceInfo() = delete;

    // The machine field of uname(2), e.g. "x86_64".
    static QString hardwareModel();
    // The kind of device, e.g. "Desktop".
    static QString deviceModel();
    // The operating system's product name and version, e.g. "debian" and "12".
    static QString osName();
    static QString osVersion();
    // The first of the user's preferred languages as a BCP 47 tag in the form a phone gives it:
    // "zh-Hans-CN", "zh-Hant-TW", "en-US" ("en-US" for the C locale).
    static QString preferredLanguage();
    // The emulated screen in pixels: its size in points times the device pixel ratio, as "%gx%g".
    static QString screenResolution();
    // No cellular provider or advertising identifier on a desktop: always "".
    static QString carrierName();
    static QString advertisingIdentifier();
    // The first non-loopback interface with a hardware address: "AA:BB:CC:DD:EE:FF", or "" when none.
    static QString macAddress();
    // The IPv4 address of that interface in dotted form, or "error" when it has none.
    static QString ipv4Address();
    // A UUID made once and kept in the application's data folder ("device-id"), upper-case,
    // 36 characters; made anew (and kept when possible) if the file is missing or damaged.
    static QString identifierForVendor();
    // The application's version (QCoreApplication::applicationVersion) and build number
    // (the "build" dynamic property of the application object, else the version).
    static QString appVersion();
    static QString buildVersion();
};

} // namespace clawplay
