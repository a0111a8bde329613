/*
 * Asks the back-end for its newest version, compares it with the installed one and decides how the
 * launch goes on. When the installed version is equal or ahead, the global configuration is
 * requested at once. When it is behind, the update dialog shows and the configuration waits until
 * a dialog that is not forced is closed. A failed check still requests the configuration, and also
 * opens the sign-in choice when a launch advert is cached. The open-URL handler and the current
 * dialog live in function-local statics shared by the free functions and the class methods.
 */
#include "signin/CheckAppVersion.h"

#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "signin/GetGlobalConfig.h"
#include "signin/LoginManager.h"
#include "signin/VersionAlert.h"

#include <QDesktopServices>
#include <QPointer>
#include <QRegularExpression>

using namespace clawplay;

namespace {

// Returns a reference so that setOpenUrlHandler can replace the stored handler in place; the
// static is built on first use with the platform's operation as its value.
std::function<void(const QUrl &)> &openUrlHandler()
{
    static std::function<void(const QUrl &)> handler = [](const QUrl &url) {
        QDesktopServices::openUrl(url);
    };
    return handler;
}

// A QPointer, so the slot reads as null once the dialog has been destroyed and currentAlert never
// hands out a dangling pointer.
QPointer<VersionAlert> &alertSlot()
{
    static QPointer<VersionAlert> alert;
    return alert;
}

// The platform's reading of a text as a boolean: true when it starts with Y, y, T, t or a digit 1 to 9.
bool boolValue(const QString &text)
{
    // Surrounding blanks do not count: " true" gives true through its "t", while "0", "false" and
    // an empty text give false.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar c = trimmed.at(0);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

// Reads the digits at the start of a version part, so "3-beta" gives 3 and "beta" gives 0. Cutting
// to 18 digits keeps the number within 64 bits; without the cut an overlong part would fail to
// convert and count as 0.
qlonglong leadingNumber(const QString &part)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
    const auto match = digits.match(part);
    return match.hasMatch() ? match.captured(1).left(18).toLongLong() : 0;
}

// A failed check does not stop the launch: the configuration is requested all the same. The
// failure is then reported, and the sign-in choice opens if advert data is stored.
void versionCheckFailed()
{
    GetGlobalConfig::getConfigReq();
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("登录失败"),
                                                        QStringLiteral("CHECK_VERSION"));
    if (!RavaveTools::isBlankString(DataUtil::adDic()))
        LoginManager::shareInstance()->gotoSelectLoginCtr();
}

void showUpdateDialog(const QJsonObject &data)
{
    const bool forced = boolValue(textForm(data.value(QStringLiteral("forceUpdate"))));
    // An earlier dialog is hidden before its slot is overwritten, because afterwards nothing here
    // could reach it any more.
    if (alertSlot())
        alertSlot()->hideCustomAlert();
    auto *alert = new VersionAlert(QRect(0, 0, 260, 0), forced, false);
    alertSlot() = alert;
    alert->setContentDic(
        {{QStringLiteral("title"),
          QStringLiteral("%1 新版上线").arg(textForm(data.value(QStringLiteral("version"))))},
         {QStringLiteral("content"), textForm(data.value(QStringLiteral("content")))}});
    const QUrl updateUrl(textForm(data.value(QStringLiteral("updateUrl"))));
    // The address is captured by value, since the button is pressed long after the reply's data
    // has gone. This block neither closes the dialog nor requests the configuration.
    alert->setVersionOKBlock([updateUrl] {
        // The address comes from the server: only web addresses are handed to the platform.
        if (updateUrl.isValid() &&
            (updateUrl.scheme() == QLatin1String("https") || updateUrl.scheme() == QLatin1String("http")))
            openUrlHandler()(updateUrl);
    });
    // The dialog's own callback holds it weakly, so running the callback after the dialog was
    // destroyed does nothing to it.
    QPointer<VersionAlert> guard(alert);
    alert->setVersionCloseBlock([guard, forced] {
        if (guard)
            guard->hideCustomAlert();
        // Closing an optional dialog resumes the launch chain. For a forced update the
        // configuration is not requested, so the chain stays stopped here.
        if (!forced)
            GetGlobalConfig::getConfigReq();
    });
    alert->showCustomAlert();
}

} // namespace

int CheckAppVersion::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // The longer version sets the number of rounds. With "2.0.1" against "2", the third round
    // compares 1 with a filled-in 0 and returns 1.
    const qsizetype parts = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < parts; ++i) {
        const qlonglong x = i < left.size() ? leadingNumber(left.at(i)) : 0;
        const qlonglong y = i < right.size() ? leadingNumber(right.at(i)) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void CheckAppVersion::setOpenUrlHandler(std::function<void(const QUrl &)> handler)
{
    // An empty handler restores the platform's operation; storing it as it is would make the next
    // call throw std::bad_function_call.
    openUrlHandler() = handler ? std::move(handler) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

VersionAlert *CheckAppVersion::currentAlert()
{
    return alertSlot();
}

void CheckAppVersion::checkVersionReq()
{
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("version/check"), QStringLiteral("POST"), QJsonObject(),
        std::nullopt,
        [](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            const QString serverVersion =
                textForm(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("version")));
            DataUtil::setNetVersionInfo(serverVersion);
            DataUtil::setAppstoreUrl(textForm(data.value(QStringLiteral("updateUrl"))));

            // A reply without a version (a "FAIL", or no "data") tells nothing about which side is newer:
            // it is a failed check, not a sign that the installed version is ahead.
            if (reply.value(QStringLiteral("status")).toString() != QLatin1String("OK") ||
                RavaveTools::isBlankString(serverVersion)) {
                versionCheckFailed();
                return;
            }
            // The installed version is the left side, so a negative order means an update exists:
            // "1.2.9" against a server's "1.3.0" differs at the second part, 2 below 3, and gives
            // -1.
            const int order = compareVersions(RavaveTools::getAppVersion(), serverVersion);
            if (order == 0) {
                DataUtil::setIsShowVersionUpdate(QStringLiteral("1"));
                GetGlobalConfig::getConfigReq();
            } else if (order > 0) {
                DataUtil::setIsShowVersionUpdate(QStringLiteral("0"));
                GetGlobalConfig::getConfigReq();
            } else {
                DataUtil::setIsShowVersionUpdate(QStringLiteral("1"));
                // The configuration is not requested here; that is left to the dialog's close
                // block, so the launch waits for the player.
                showUpdateDialog(data);
            }
        },
        [](const HttpError &) { versionCheckFailed(); });
}
