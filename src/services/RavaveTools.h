#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

class QObject;
class QWidget;

namespace clawplay {

class ViewController;

// The tool box every screen uses: server address prefixes, text tests, colours, JSON text, facts about the
// application and the device, the tip alert, the top screen and the return to the sign-in choice screen.
// Class methods only. Everything may be called from any thread except the three that touch screens
// (showTipAlert, theTopviewControler, goToSelectLoginCtrl), which run on the main thread.
class RavaveTools final
{
public:
    RavaveTools() = delete;

    // Server addresses: callers append a path without a leading slash.
    static QString getPrexifURl();
    static QString getAvatarPrexifURl();
    static QString getServerStatus(); // the gateway address (setting "gateway")
    static QString getRSAPublicKey(); // setting "rsa/publicKey"

    // Blank: nothing, null, text empty after trimming blanks and tabs (not line breaks), "(null)", "<null>".
    static bool isBlankString(const QJsonValue &object);
    static bool isBlankString(const QVariant &object);
    static bool isBlankString(const QString &object);
    static bool isBlankString(const char *object) { return isBlankString(QString::fromUtf8(object)); }
    static bool isPureNumandCharacters(const QString &text);
    static bool isHasOtherChar(const QString &text);
    static bool JudgeTheillegalCharacter(const QString &text);
    static bool isMobileNumber(const QString &text);

    // An opaque colour from "#RRGGBB" / "RRGGBB" (blanks around allowed); anything else gives black.
    static QColor colorForHex(const QString &hex);

    // Pretty-printed JSON text of an object or array; a null text when the value is neither.
    static QString jsonStringFromDictionary(const QJsonValue &object);
    static QString jsonStringFromArr(const QJsonValue &array);
    // The parsed value of a JSON text (object or array); undefined for a blank or non-JSON text.
    static QJsonValue dicFromjsonStr(const QString &jsonString);
    static QJsonValue arrFromjsonStr(const QString &jsonString);
    // Name -> value of every property declared by the object's own class; properties without value left out.
    static QJsonObject objToDic(const QObject *object);

    // Application and device facts.
    static QString getBundleVersion();
    static QString getAppVersion();
    static QString getBundleDisplayName();
    static QString getBundleName();
    static QString getDeviceLanguage();
    static QString getOSLanguage();
    static QString getOSVersion();
    static QString getPlatForm();
    static QString getScreenResolution();
    static QString getMobileCarrier();
    static QString getIDFA();
    static QString getMACAdress(); // a null text when there is none
    static QString getIpAddresses();
    static QString getOpenUdid();
    static QString getUdid();
    static QString getIPAddressByHostName(const QString &hostName);

    // Network state names; getCurrentNetStatus() returns one of them.
    static const QString kNetNotReachable;
    static const QString kNetViaWWAN;
    static const QString kNetViaWiFi;
    static const QString kNetUnknown;
    static QString getCurrentNetStatus();
    static QString getCurrentDate(); // local time, "yyyy-MM-dd HH:mm:ss"
    // The text getCurrentDate gives for `time`.
    static QString dateText(const QDateTime &time);

    // Calendar helpers: month 1..12; weekday 0 Sunday .. 6 Saturday.
    static int GetTheWeekOfDayByYear(int year, int month);
    static int getDays(int year, int month);
    static QString base64Encoding(const QByteArray &data, int lineLength);
    static bool isAppFirstRun();

    // Screens (main thread).
    // A one-button alert (the localised "ok") over the key window; the button only closes it.
    static void showTipAlert(const QString &title, const QString &content);
    // The screen on top: from the window's root through presented screens, then down navigation stacks.
    static ViewController *theTopviewControler();
    // Presents, animated, a new sign-in choice screen ("SelectLoginCtrl" from the screen registry) as the
    // root of a new navigation stack with its bar hidden, over `controller`. The message is not shown and
    // the session is not cleared. Returns the presented stack, or nullptr when the screen is not registered.
    static ViewController *goToSelectLoginCtrl(ViewController *controller, const QString &msg,
                                               bool isShowTip);
    static void animationShowWithView(QWidget *view, double duration);

    // Analytics and push.
    static void SetTalkingDataGA(int accountType);
    static void initPushBalckName();
};

} // namespace clawplay
