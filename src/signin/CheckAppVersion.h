#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class VersionAlert;

// The version step of the launch chain: "version/check" gives the newest version the back-end knows;
// when it is newer than ours the update dialog shows (forced or not), and the global configuration is
// requested once the dialog is closed (a forced dialog cannot be closed). Class methods only; main thread.
class CheckAppVersion final
{
public:
    CheckAppVersion() = delete;

    static void checkVersionReq();

    // Compares dotted versions part by part as whole numbers ("1.10" is newer than "1.9"; a missing part
    // counts as 0, so "1.2" equals "1.2.0"). Each part is read from its leading digits. Returns -1 when
    // `a` is older, 0 when equal, 1 when newer.
    static int compareVersions(const QString &a, const QString &b);

    // How the update button leaves for the store (the platform's open-URL operation unless replaced, e.g.
    // by tests). Only http and https addresses are handed on.
    static void setOpenUrlHandler(std::function<void(const QUrl &)> handler);
    // The dialog on screen, if any.
    static VersionAlert *currentAlert();
};
