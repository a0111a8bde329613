#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include "services/ReplyEnvelope.h"

#include <functional>
#include <optional>

class QObject;
class QJsonObject;

namespace clawplay {
class ViewController;
}

// Reply values and request helpers that the lobby's screens began with and the room shares with them.
namespace clawplay::lobby {

// What a reply value shows on screen: text as it is, a number in its text form, anything else (missing,
// null, an object) as the empty text, so a hostile or missing value never shows "(null)".
QString shownText(const QJsonValue &value);
// A value as a whole number: a JSON number, or a text that is one; nothing otherwise.
std::optional<qint64> wholeNumber(const QJsonValue &value);
// A value as a whole number, 0 when it is none.
qint64 numberOr0(const QJsonValue &value);
using clawplay::reply::firstErrorCode;
using clawplay::reply::firstErrorMessage;
using clawplay::reply::isFail;
using clawplay::reply::isOk;

// POSTs `params` (the caller's own; the common parameters are added) to the API base plus `path`. The
// callbacks run on the main thread, only while `context` is alive.
void postApi(const QString &path, const QJsonObject &params, const QObject *context,
             std::function<void(const QJsonValue &reply)> onReply, std::function<void()> onFailure);
// On a "FAIL" reply with the expired-session code, presents the sign-in choice over `screen` and returns
// true.
bool goToSignInWhenExpired(const QJsonValue &reply, clawplay::ViewController *screen);
// The one-button tip alert with the localised "tip" and "networt_fail".
void showNetworkFailure();
// Shows the loading overlay on the key window / takes it away.
void showLoading(const QString &text);
void removeLoading();

// Whether `host` is one of the operator's own: the hosts of the gateway and of the addresses it handed
// out, and those the setting "operatorHosts" (comma-separated) names.
bool isOperatorHost(const QString &host);
// `address` with `params` appended as a percent-encoded query ("&" when it has a query already).
QString withQuery(const QString &address, const QList<QPair<QString, QString>> &params);

} // namespace clawplay::lobby

// One model property that keeps its value as delivered.
#define CLAWPLAY_JSON_PROPERTY(name, Name)                                                                   \
public:                                                                                                      \
    QJsonValue name() const                                                                                  \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void set##Name(const QJsonValue &value)                                                                  \
    {                                                                                                        \
        m_##name = value;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    QJsonValue m_##name;
