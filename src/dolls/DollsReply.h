#pragma once

#include <QJsonObject>
#include <QString>

#include "services/ReplyEnvelope.h"

#include <functional>

namespace clawplay {
class ViewController;
}

// What every doll screen reads of a reply envelope, and the alerts it shows for a failure, in one place.
namespace DollsReply {

// The sign-in is no longer valid.
inline const QString &kInvalidSession = clawplay::reply::kSessionExpired;

using clawplay::reply::isFail;
using clawplay::reply::isOk;
inline QString errorCode(const QJsonValue &reply)
{
    return clawplay::reply::firstErrorCode(reply);
}
inline QString errorMessage(const QJsonValue &reply)
{
    return clawplay::reply::firstErrorMessage(reply);
}
// A whole, non-negative number of a value given as a number or a decimal text (0 otherwise).
qint64 wholeNumber(const QJsonValue &value);

// A "FAIL": "01-006-002" presents the sign-in choice over `screen` (the message not shown); any other
// code shows the message in the tip alert titled `tipTitle`.
void handleFail(clawplay::ViewController *screen, const QJsonObject &reply, const QString &tipTitle);
// The tip alert for a failed transport: the localised "tip" and "networt_fail".
void showNetworkFail();
// The two-button confirmation card (285 x 174, centred): "取消" closes it; `okTitle` closes it after `onOk`.
void confirm(const QString &title, const QString &content, const QString &okTitle,
             std::function<void()> onOk);
// Posts `path` under the loading overlay (`overlayText`); on "OK" pops back to the won-dolls grid with
// `toast`, on "FAIL" or a failed transport shows why. `replied` runs afterwards while `screen` lives.
void postThenReturnToGrid(clawplay::ViewController *screen, const QString &path, const QJsonObject &params,
                          const QString &overlayText, const QString &toast, std::function<void()> replied);
// The localised "tip".
QString tipTitle();

// Tags the requests of one kind so that only the reply to the newest one is applied.
class RequestTag final
{
public:
    int next() { return ++m_latest; }
    bool isLatest(int tag) const { return tag == m_latest; }

private:
    int m_latest = 0;
};

} // namespace DollsReply
