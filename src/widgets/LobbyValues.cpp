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
#include <QUrlQuery>

namespace clawplay::lobby {

QString shownText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return textForm(value);
    return {};
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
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

qint64 numberOr0(const QJsonValue &value)
{
    return wholeNumber(value).value_or(0);
}

void postApi(const QString &path, const QJsonObject &params, const QObject *context,
             std::function<void(const QJsonValue &reply)> onReply, std::function<void()> onFailure)
{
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

bool isOperatorHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    const QStringList addresses{RavaveTools::getServerStatus(), DataUtil::serverPath(),
                                DataUtil::avatarPath(), DataUtil::payServerPath(), DataUtil::socketPath()};
    for (const QString &address : addresses) {
        if (QUrl(address).host().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    const QStringList named = AppConfig::instance()
                                  .value(QStringLiteral("operatorHosts"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : named) {
        if (name.trimmed().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString withQuery(const QString &address, const QList<QPair<QString, QString>> &params)
{
    QUrlQuery query;
    for (const auto &[key, value] : params)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    const QString encoded = query.toString(QUrl::FullyEncoded);
    if (encoded.isEmpty())
        return address;
    return address + (QUrl(address).hasQuery() ? QLatin1Char('&') : QLatin1Char('?')) + encoded;
}

} // namespace clawplay::lobby
