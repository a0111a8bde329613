/*
 * Answers calls that web pages make by operation name. WebCtrl gives its WebView the operations()
 * table, which maps names to functions, and isTrustedPage, which judges a page's address. The two
 * operations that open screens share pushOnTop, which works on whatever screen is topmost at that
 * moment. The class keeps no state, and only getUserData returns text with content.
 */
#include "lobby/JSApi.h"

#include "lobby/HomeCtrl.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "widgets/LobbyValues.h"

#include <QJsonObject>

using namespace clawplay;

namespace {

// The result is empty whether or not a screen was pushed, so it can't tell a caller that nothing
// opened.
QString pushOnTop(const QString &name)
{
    ViewController *top = RavaveTools::theTopviewControler();
    NavigationController *navigation = top ? top->navigationController() : nullptr;
    if (!navigation)
        return {};
    // The registry is asked only once a navigation stack is known, so no screen is created without
    // a place to go.
    if (ViewController *screen = ScreenRegistry::instance().create(name))
        navigation->pushViewController(screen, true);
    return {};
}

} // namespace

const QStringList &JSApi::pageNames()
{
    // The class names of the lobby's table of screens opened by name.
    return HomeCtrl::openableClassNames();
}

QString JSApi::getUserData(const QJsonValue &)
{
    const QJsonObject data{{QStringLiteral("userId"), DataUtil::userID()},
                           {QStringLiteral("uuid"), DataUtil::uuid()},
                           {QStringLiteral("channel"), QStringLiteral("appstore")},
                           {QStringLiteral("deviceId"), RavaveTools::getUdid()},
                           {QStringLiteral("version"), RavaveTools::getAppVersion()},
                           {QStringLiteral("versionCode"), RavaveTools::getBundleVersion()},
                           {QStringLiteral("osName"), QStringLiteral("iOS")},
                           {QStringLiteral("model"), RavaveTools::getPlatForm()}};
    return RavaveTools::jsonStringFromDictionary(data);
}

QString JSApi::callPage(const QJsonValue &argument)
{
    const QString page = lobby::shownText(argument.toObject().value(QStringLiteral("page")));
    // Names outside the list are dropped before the registry sees them, so registering a screen
    // does not by itself open it to pages.
    if (pageNames().contains(page))
        pushOnTop(page);
    return {};
}

QString JSApi::gotoMyInvitationCode(const QJsonValue &)
{
    return pushOnTop(QStringLiteral("MyInvigationCodeCtrl"));
}

QString JSApi::callWeb(const QJsonValue &)
{
    return {};
}

QHash<QString, WebView::Operation> JSApi::operations()
{
    return {{QStringLiteral("getUserData"), &JSApi::getUserData},
            {QStringLiteral("callPage"), &JSApi::callPage},
            {QStringLiteral("gotoMyInvitationCode"), &JSApi::gotoMyInvitationCode},
            {QStringLiteral("callWeb"), &JSApi::callWeb}};
}

bool JSApi::isTrustedPage(const QUrl &url)
{
    if (url.scheme() == QLatin1String("qrc"))
        return true;
    return lobby::isOperatorOrigin(url);
}
