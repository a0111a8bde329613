/*
 * Turns loosely typed reply values into text and numbers, sends API requests tied to a living
 * context, and decides which pages count as the operator's own. A reply handed on by postApi can
 * go through goToSignInWhenExpired first, whose result tells the caller whether to stop there.
 * postApi neither shows nor removes the loading overlay, so a caller that uses showLoading has to
 * call removeLoading on the reply path and on the failure path. The page check reduces each URL to
 * an Origin and compares those, ignoring path and query.
 */
#include "widgets/LobbyValues.h"

#include "platform/core/AppConfig.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/LoadViewAccess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

namespace clawplay::lobby {

QString shownText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return textForm(value);
    return {};
}

// A fraction in a JSON number is cut towards zero (3.7 gives 3), but a text must be an integer
// throughout: " 42 " gives 42 and "3.7" gives nothing.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Inside this range, just below 2^53, a double holds each whole number exactly. Beyond it
        // digits may already be lost, and a large enough value would not fit the cast to qint64.
        if (number >= -9.0e15 && number <= 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// A real 0 and an unusable value look the same here; wholeNumber keeps them apart.
qint64 numberOr0(const QJsonValue &value)
{
    return wholeNumber(value).value_or(0);
}

void postApi(const QString &path, const QJsonObject &params, const QObject *context,
             std::function<void(const QJsonValue &reply)> onReply, std::function<void()> onFailure)
{
    // The guard is tested when the answer arrives, not when the request is sent. A null `context`
    // leaves it null from the start, so neither callback runs.
    QPointer<const QObject> guard(context);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), params, std::nullopt,
        [guard, onReply = std::move(onReply)](const QJsonValue &reply) {
            if (guard && onReply)
                onReply(reply);
        },
        [guard, onFailure = std::move(onFailure)](const HttpError &) {
            if (guard && onFailure)
                onFailure();
        });
}

// Any other reply returns false with nothing presented, so the caller carries on with it.
bool goToSignInWhenExpired(const QJsonValue &reply, ViewController *screen)
{
    if (!reply::isSessionExpired(reply))
        return false;
    RavaveTools::goToSelectLoginCtrl(screen ? screen : RavaveTools::theTopviewControler(),
                                     firstErrorMessage(reply), false);
    return true;
}

void showNetworkFailure()
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
}

void showLoading(const QString &text)
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(), text);
}

void removeLoading()
{
    LoadViewAccess::shareInstance()->removeLoadingUI();
}

namespace {

// The scheme, host and port of a page that an address stands for: web socket addresses stand for the
// pages of their host and port.
struct Origin
{
    QString scheme;
    QString host;
    int port = -1;

    static std::optional<Origin> of(const QUrl &url)
    {
        QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("wss"))
            scheme = QStringLiteral("https");
        else if (scheme == QLatin1String("ws"))
            scheme = QStringLiteral("http");
        if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
            return std::nullopt;
        // Filling in the default port makes an address without a port equal to one that spells it
        // out: https alone and https with :443 both give 443.
        const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
        return Origin{scheme, url.host().toLower(), port};
    }

    bool operator==(const Origin &other) const = default;
};

} // namespace

bool isOperatorOrigin(const QUrl &url)
{
    const std::optional<Origin> page = Origin::of(url);
    // The comparison below includes the scheme, so a plain http or ws address in the list cannot
    // match a page that got past this test.
    if (!url.isValid() || !page || page->scheme != QLatin1String("https"))
        return false;
    QStringList addresses{RavaveTools::getServerStatus(), DataUtil::serverPath(), DataUtil::avatarPath(),
                          DataUtil::payServerPath(), DataUtil::socketPath()};
    // A named host without a scheme is an https host, on the default port unless it names one.
    const QStringList named = AppConfig::instance()
                                  .value(QStringLiteral("operatorHosts"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : named) {
        const QString trimmed = name.trimmed();
        // "host:8443" gets the https prefix and keeps its port. A blank entry such as the middle
        // of "a, ,b" becomes a prefix without a host, which Origin::of turns down.
        addresses.append(trimmed.contains(QLatin1String("://")) ? trimmed
                                                                : QStringLiteral("https://") + trimmed);
    }
    for (const QString &address : std::as_const(addresses)) {
        // An empty or unusable address yields an empty optional, which is never equal to `page`,
        // known to hold a value here.
        if (Origin::of(QUrl(address)) == page)
            return true;
    }
    return false;
}

// For example "p?a=1#x" with the pair b, "2 3" splits into "p?a=1" and "#x" and comes back as
// "p?a=1&b=2%203#x". Encoding also covers "&" and "=" inside a key or value, so they cannot split
// a parameter.
QString withQuery(const QString &address, const QList<QPair<QString, QString>> &params)
{
    QStringList items;
    for (const auto &[key, value] : params)
        items.append(
            QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    if (items.isEmpty())
        return address;
    // The parameters go into the query, before a fragment: what follows "#" never reaches the server.
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? address : address.left(hash);
    const QString fragment = hash < 0 ? QString() : address.mid(hash);
    QString separator = QStringLiteral("?");
    // A base that already ends in "?" or "&" needs no separator; adding one would leave an empty
    // item in the query.
    if (base.contains(QLatin1Char('?')))
        separator = base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&')) ? QString()
                                                                                       : QStringLiteral("&");
    return base + separator + items.join(QLatin1Char('&')) + fragment;
}

} // namespace clawplay::lobby
