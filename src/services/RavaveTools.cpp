/*
 * Forwards most questions to DeviceInfo, AppConfig and DataUtil and adds the fallbacks and text
 * forms that callers get. The blank tests for JSON values and variants end in the QString one,
 * which getUdid and the JSON parsing use too, and the pattern tests go through matchesWhole. Two
 * answers leave a trace for later calls: getUdid saves the identifier it settles on, and
 * isAppFirstRun records the current version. The network state is held in an atomic that the main
 * thread writes and other threads read.
 */
#include "services/RavaveTools.h"

#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Reachability.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScreen>
#include <QUuid>
#include <QWidget>

#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace clawplay {

const QString RavaveTools::kNetNotReachable = QStringLiteral("NotReachable");
const QString RavaveTools::kNetViaWWAN = QStringLiteral("ReachableViaWWAN");
const QString RavaveTools::kNetViaWiFi = QStringLiteral("ReachableViaWiFi");
const QString RavaveTools::kNetUnknown = QStringLiteral("Unknown");

namespace {

// These name values that outlive a run. With another "udid" text getUdid would no longer find the
// saved identifier, and with another version key isAppFirstRun would answer true once more.
const QString kUdidKey = QStringLiteral("udid");
const QString kPushBlackKey = QStringLiteral("Push_Black");
const QString kLastRunVersionKey = QStringLiteral("last_run_version_key");

// The reachability status for callers on any thread: the monitor lives on the main thread, which keeps
// this copy up to date from its reports.
std::atomic<int> g_reachability{Reachability::NotDetermined};
// Guards the set-up of the copy: without it each call would add one more connection to
// statusChanged.
std::once_flag g_followReachability;

// The main thread asks the monitor itself; other threads get the copy, which stays NotDetermined
// until the task handed to runOnMain has run.
int currentReachability()
{
    // Without an application object there is no main thread to compare with below. Leaving before
    // call_once also keeps the flag unused, so a later call can still start the following.
    if (!QCoreApplication::instance())
        return Reachability::NotDetermined;
    std::call_once(g_followReachability, [] {
        runOnMain([] {
            Reachability &monitor = Reachability::instance();
            // The signal reports later changes, so the state at the start has to be copied by
            // hand.
            g_reachability = monitor.status();
            QObject::connect(&monitor, &Reachability::statusChanged, &monitor,
                             [](int status) { g_reachability = status; });
        });
    });
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return Reachability::instance().status();
    return g_reachability;
}

// The group keeps alternatives together: without it "a|b" would tie \A to "a" and \z to "b" alone.
// Unlike "$", \z also refuses a line break at the end of the text.
bool matchesWhole(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(QStringLiteral("\\A(?:%1)\\z").arg(pattern));
    return expression.match(text).hasMatch();
}

} // namespace

QString RavaveTools::getPrexifURl()
{
    return DataUtil::serverPath();
}

QString RavaveTools::getAvatarPrexifURl()
{
    return DataUtil::avatarPath();
}

QString RavaveTools::getServerStatus()
{
    return AppConfig::instance().gatewayUrl();
}

QString RavaveTools::getRSAPublicKey()
{
    return AppConfig::instance().value(QStringLiteral("rsa/publicKey"), QString());
}

// The placeholders are compared after trimming, so " (null)\t" is blank too, while a lone line
// break is not.
bool RavaveTools::isBlankString(const QString &object)
{
    if (object.isNull())
        return true;
    QString trimmed = object;
    // The emptiness test has to come first, as front() and back() may not be called on an empty
    // string.
    while (!trimmed.isEmpty() &&
           (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
        trimmed.chop(1);
    return trimmed.isEmpty() || trimmed == QLatin1String("(null)") || trimmed == QLatin1String("<null>");
}

// Numbers, booleans, lists and objects count as content, even 0, false and [].
bool RavaveTools::isBlankString(const QJsonValue &object)
{
    if (object.isUndefined() || object.isNull())
        return true;
    if (object.isString())
        return isBlankString(object.toString());
    return false;
}

bool RavaveTools::isBlankString(const QVariant &object)
{
    if (!object.isValid() || object.isNull())
        return true;
    // A JSON value inside a variant is unwrapped, so that a JSON null or a blank JSON text is
    // judged by the JSON rules.
    if (object.metaType() == QMetaType::fromType<QJsonValue>())
        return isBlankString(object.value<QJsonValue>());
    if (object.typeId() == QMetaType::QString)
        return isBlankString(object.toString());
    return false;
}

// True when no character fails the digit test: "12" passes and "12a" does not. An empty text
// passes, and so do decimal digits of other scripts, which QChar::isDigit accepts.
bool RavaveTools::isPureNumandCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// An empty text also gives true, because the pattern asks for at least one ASCII letter or digit.
bool RavaveTools::isHasOtherChar(const QString &text)
{
    return !matchesWhole(QStringLiteral("[A-Za-z0-9]+"), text);
}

// ASCII letters, digits and the ideographs U+4E00 to U+9FA5 are accepted; blanks, punctuation and
// an empty text give true.
bool RavaveTools::JudgeTheillegalCharacter(const QString &text)
{
    return !matchesWhole(QStringLiteral("[A-Za-z0-9\\x{4e00}-\\x{9fa5}]+"), text);
}

// One matching pattern is enough, and each asks for exactly 11 digits starting with 1. 13812345678
// fits the first as 1, 38 and eight digits; 15412345678 fits none. A country prefix or blanks
// inside make the test fail.
bool RavaveTools::isMobileNumber(const QString &text)
{
    static const QStringList patterns{
        QStringLiteral("1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}"),           // any mobile number
        QStringLiteral("1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}"), // China Mobile
        QStringLiteral("1(3[0-2]|5[256]|8[56])\\d{8}"),                 // China Unicom
        QStringLiteral("1((33|53|8[09])[0-9]|349)\\d{7}"),              // China Telecom
    };
    for (const QString &pattern : patterns) {
        if (matchesWhole(pattern, text))
            return true;
    }
    return false;
}

QColor RavaveTools::colorForHex(const QString &hex)
{
    QString text = hex.trimmed().toUpper();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Short forms such as "#FFF" end here as black; from here on the three pairs can be cut
    // without a range check.
    if (text.size() != 6)
        return QColor(0, 0, 0);
    // Each pair is read by itself: "FF8000" gives 255, 128 and 0. A pair that is not hexadecimal
    // counts as 0 and leaves the other two as they are.
    auto pair = [&text](int from) {
        bool ok = false;
        const int value = text.mid(from, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    return QColor(pair(0), pair(2), pair(4));
}

QString RavaveTools::jsonStringFromDictionary(const QJsonValue &object)
{
    if (object.isObject())
        return QString::fromUtf8(QJsonDocument(object.toObject()).toJson(QJsonDocument::Indented));
    if (object.isArray())
        return QString::fromUtf8(QJsonDocument(object.toArray()).toJson(QJsonDocument::Indented));
    return {};
}

// The same conversion as for a dictionary, so an object given here becomes text as well.
QString RavaveTools::jsonStringFromArr(const QJsonValue &array)
{
    return jsonStringFromDictionary(array);
}

// Undefined marks a failure, which keeps it apart from a valid but empty "{}" or "[]". Callers
// should test for it before they convert the result, since toObject() would turn both into an
// empty object.
QJsonValue RavaveTools::dicFromjsonStr(const QString &jsonString)
{
    if (isBlankString(jsonString))
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonString.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Undefined);
}

// Does not insist on a list: the text of an object comes back as an object.
QJsonValue RavaveTools::arrFromjsonStr(const QString &jsonString)
{
    return dicFromjsonStr(jsonString);
}

QJsonObject RavaveTools::objToDic(const QObject *object)
{
    QJsonObject dictionary;
    if (!object)
        return dictionary;
    const QMetaObject *meta = object->metaObject();
    // propertyOffset() is the index of the first property the object's most derived class
    // declares; starting at 0 would add inherited ones such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(object);
        if (!value.isValid())
            continue;
        // A property that already holds a QJsonValue is taken out directly, so its undefined state
        // reaches the test below.
        const QJsonValue json = value.metaType() == QMetaType::fromType<QJsonValue>()
                                    ? value.value<QJsonValue>()
                                    : QJsonValue::fromVariant(value);
        if (json.isUndefined())
            continue;
        dictionary.insert(QString::fromLatin1(property.name()), json);
    }
    return dictionary;
}

QString RavaveTools::getBundleVersion()
{
    return DeviceInfo::buildVersion();
}

QString RavaveTools::getAppVersion()
{
    return DeviceInfo::appVersion();
}

QString RavaveTools::getBundleDisplayName()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

QString RavaveTools::getBundleName()
{
    return QCoreApplication::applicationName();
}

QString RavaveTools::getDeviceLanguage()
{
    return DeviceInfo::preferredLanguage();
}

// The same value as getDeviceLanguage; the two cannot differ.
QString RavaveTools::getOSLanguage()
{
    return DeviceInfo::preferredLanguage();
}

QString RavaveTools::getOSVersion()
{
    return DeviceInfo::osVersion();
}

QString RavaveTools::getPlatForm()
{
    return DeviceInfo::hardwareModel();
}

QString RavaveTools::getScreenResolution()
{
    return DeviceInfo::screenResolution();
}

QString RavaveTools::getMobileCarrier()
{
    return DeviceInfo::carrierName();
}

QString RavaveTools::getIDFA()
{
    return DeviceInfo::advertisingIdentifier();
}

QString RavaveTools::getMACAdress()
{
    const QString mac = DeviceInfo::macAddress();
    if (mac.isEmpty()) {
        std::fputs("Error: if_nametoindex error/n", stdout);
        return {};
    }
    return mac.toUpper();
}

// A missing address comes back as the text "error", so callers have to compare with that and not
// test for an empty text.
QString RavaveTools::getIpAddresses()
{
    const QString address = DeviceInfo::ipv4Address();
    return address.isEmpty() ? QStringLiteral("error") : address;
}

QString RavaveTools::getOpenUdid()
{
    return QStringLiteral(""); // no identifier shared between applications on a desktop
}

// Tries the saved identifier, then the vendor identifier, then a random UUID. A blank saved value,
// "(null)" included, counts as missing and is replaced.
QString RavaveTools::getUdid()
{
    SecureStore &store = SecureStore::instance();
    const QString stored = store.value(kUdidKey);
    if (!isBlankString(stored))
        return stored;
    QString fresh = DeviceInfo::identifierForVendor();
    if (isBlankString(fresh))
        fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (isBlankString(fresh))
        return QStringLiteral("");
    // Saving before returning keeps the identifier stable: a random UUID would otherwise differ on
    // each call.
    store.setValue(kUdidKey, fresh);
    return fresh;
}

// QHostInfo::fromName blocks the calling thread until the lookup ends, so keep it off the main
// thread. The first IPv4 address wins; a failed lookup or a host with IPv6 addresses alone gives a
// null text.
QString RavaveTools::getIPAddressByHostName(const QString &hostName)
{
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}

QString RavaveTools::getCurrentNetStatus()
{
    switch (currentReachability()) {
    case Reachability::NotReachable:
        return kNetNotReachable;
    case Reachability::ReachableViaMobile:
        return kNetViaWWAN;
    case Reachability::ReachableViaWiFi:
        return kNetViaWiFi;
    // NotDetermined lands here, so "Unknown" is also the answer before the first report.
    default:
        return kNetUnknown;
    }
}

QString RavaveTools::getCurrentDate()
{
    return dateText(QDateTime::currentDateTime());
}

QString RavaveTools::dateText(const QDateTime &time)
{
    // "HH": the day's 24 hours, never folded to 12.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int RavaveTools::getDays(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Has to stand before the table access, which has entries for 1 to 12 only; callers see 0 for
    // any other month.
    if (month < 1 || month > 12)
        return 0;
    // Gregorian leap years: 2000 (divisible by 400) and 2024 have 29 days, 1900 has 28.
    if (month == 2 && ((year % 400 == 0) || (year % 4 == 0 && year % 100 != 0)))
        return 29;
    return kDays[month - 1];
}

// Gives the weekday of the month's first day: that of 1 January plus the days of the months
// before, modulo 7. For March 2024, 1 January is a Monday (1), 1 + 31 + 29 = 61 and 61 % 7 = 5, a
// Friday. A month below 2 gives the weekday of 1 January.
int RavaveTools::GetTheWeekOfDayByYear(int year, int month)
{
    // QDate::dayOfWeek: 1 Monday .. 7 Sunday.
    int weekday = QDate(year, 1, 1).dayOfWeek() % 7;
    for (int m = 1; m < month; ++m)
        weekday += getDays(year, m);
    return weekday % 7;
}

// A length of 0 or less gives a single line. Others are rounded down to a multiple of four, but
// not below 4: 10 becomes 8, so 24 encoded characters make three lines of 8.
QString RavaveTools::base64Encoding(const QByteArray &data, int lineLength)
{
    const QByteArray encoded = data.toBase64();
    if (lineLength <= 0)
        return QString::fromLatin1(encoded);
    // Line length counts in whole groups of four output characters.
    const int groupLength = qMax(4, (lineLength / 4) * 4);
    QString result;
    for (qsizetype i = 0; i < encoded.size(); i += groupLength) {
        const QByteArray line = encoded.mid(i, groupLength);
        result += QString::fromLatin1(line);
        // Breaks stand between lines, not after the last: with 24 characters in lines of 8, the
        // line at 16 gets none because 16 + 8 is not below 24.
        if (line.size() == groupLength && i + groupLength < encoded.size())
            result += QLatin1Char('\n');
    }
    return result;
}

// Asking changes the answer: the first call for a version records it and gives true, later ones
// give false. A caller that needs the result twice has to keep it. An update to another version
// counts as a first run again.
bool RavaveTools::isAppFirstRun()
{
    SettingsStore &store = DataUtil::defaults();
    const QString version = getAppVersion();
    if (store.value(kLastRunVersionKey).toString() == version)
        return false;
    store.setValue(kLastRunVersionKey, version);
    return true;
}

void RavaveTools::showTipAlert(const QString &title, const QString &content)
{
    AlertController *alert = AlertController::create(title, content);
    alert->setObjectName(QStringLiteral("tipAlert"));
    alert->addAction(localizedString(QStringLiteral("ok")));
    alert->show();
}

ViewController *RavaveTools::theTopviewControler()
{
    return Window::topViewController();
}

// A null `controller` also gives nullptr, before any screen is created. The sign-in screen is made
// before its stack, so an unregistered one leaves nothing to clean up.
ViewController *RavaveTools::goToSelectLoginCtrl(ViewController *controller, const QString &msg,
                                                 bool isShowTip)
{
    Q_UNUSED(msg); // callers pass the server's message; the sign-in choice screen does not show it
    if (!controller)
        return nullptr;
    ViewController *screen = ScreenRegistry::instance().create(QStringLiteral("SelectLoginCtrl"));
    if (!screen)
        return nullptr;
    // The screen declares "isShowTip" as a property; otherwise it is kept as a dynamic one.
    screen->setProperty("isShowTip", isShowTip);
    NavigationController *stack = nullptr;
    if (ViewController *made =
            ScreenRegistry::instance().create(QStringLiteral("ScreenRotationViewController"))) {
        // The registered screen can serve as the stack only if it is a NavigationController. Any
        // other type is deleted here, as no later step takes it over, and a plain stack is built
        // below.
        stack = qobject_cast<NavigationController *>(made);
        if (!stack)
            delete made;
    }
    if (stack)
        stack->setViewControllers({screen});
    else
        stack = new NavigationController(screen);
    stack->setNavigationBarHidden(true);
    controller->presentViewController(stack, true);
    return stack;
}

// The view's current geometry is taken as the final one, so it has to be set before the call.
// `duration` is in seconds: 0.5 becomes 500 ms.
void RavaveTools::animationShowWithView(QWidget *view, double duration)
{
    if (!view)
        return;
    // A pop-in from a tenth of its size about its centre to its full size.
    const QRect end = view->geometry();
    // A view of 200 x 100 starts at 20 x 10; the lower bound of 1 keeps views under ten pixels
    // from starting with no size.
    QRect start(0, 0, qMax(1, end.width() / 10), qMax(1, end.height() / 10));
    start.moveCenter(end.center());
    // The view is the animation's parent, so destroying the view midway ends the animation too;
    // otherwise it deletes itself when it stops.
    auto *animation = new QPropertyAnimation(view, "geometry", view);
    animation->setDuration(int(duration * 1000));
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reads the account from DataUtil at the moment of the call, so the player's data has to be stored
// first. A wealth level that is not a number is reported as 0.
void RavaveTools::SetTalkingDataGA(int accountType)
{
    TalkingDataManager::shareInstance().setGameAccount(DataUtil::userID(), accountType, DataUtil::nickName(),
                                                       DataUtil::wealthLevel().toInt());
}

// Overwrites a list stored earlier, so calling it again empties the list.
void RavaveTools::initPushBalckName()
{
    // An empty array, as the JSON text every stored value is.
    DataUtil::defaults().setValue(kPushBlackKey, QStringLiteral("[]"));
}

} // namespace clawplay
