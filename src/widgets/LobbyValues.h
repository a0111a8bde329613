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
class QUrl;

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

// Whether `url` is an https page of the operator: its scheme, host and port are those of one of the
// addresses the gateway handed out (web socket addresses stand for https on their host and port) or of
// one the setting "operatorHosts" names (comma-separated "host" or "host:port", https, port 443 unless
// given). Only such pages get the session token and the JavaScript bridge.
bool isOperatorOrigin(const QUrl &url);
// `address` with `params` appended, percent-encoded, to its query ("&" when it has one already), before
// its fragment.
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
