#pragma once

#include <QJsonValue>
#include <QString>

// The envelope every API reply comes in: {"status": "OK" | "FAIL", "data": ..., "error": [{"errorCode",
// "errorMessage"}]}. Any part of it may be missing or of another JSON type: the readers below fall back to
// the empty text and never yield "(null)".
namespace clawplay::reply {

// The error code of a session that is no longer valid: the player signs in again.
inline const QString kSessionExpired = QStringLiteral("01-006-002");

// "status" when it is a text ("" otherwise).
QString status(const QJsonValue &reply);
bool isOk(const QJsonValue &reply);
bool isFail(const QJsonValue &reply);
// "errorCode" / "errorMessage" of the first entry of "error" as text: a text or a number; "" for anything
// else, for a blank text and for the "(null)" / "<null>" placeholders.
QString firstErrorCode(const QJsonValue &reply);
QString firstErrorMessage(const QJsonValue &reply);
// A "FAIL" whose first error is the expired-session code.
bool isSessionExpired(const QJsonValue &reply);

} // namespace clawplay::reply
