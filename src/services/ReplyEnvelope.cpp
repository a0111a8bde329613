/*
 * Reads replies through QJsonValue conversions that yield an empty object, list or text for a
 * wrong type, so a malformed reply is neither OK nor FAIL and has no error code or message.
 */
#include "services/ReplyEnvelope.h"

#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>
#include <QJsonObject>

namespace clawplay::reply {

namespace {

// Undefined when "error" is missing, not a list or empty.
QJsonObject firstError(const QJsonValue &reply)
{
    return reply.toObject().value(QStringLiteral("error")).toArray().at(0).toObject();
}

QString scalarText(const QJsonValue &value)
{
    // Lists, objects, booleans and null are refused before textForm sees them; a number passes,
    // since the blank test applies to texts.
    if (!(value.isString() || value.isDouble()) || RavaveTools::isBlankString(value))
        return {};
    return textForm(value);
}

} // namespace

QString status(const QJsonValue &reply)
{
    return reply.toObject().value(QStringLiteral("status")).toString();
}

bool isOk(const QJsonValue &reply)
{
    return status(reply) == QLatin1String("OK");
}

bool isFail(const QJsonValue &reply)
{
    return status(reply) == QLatin1String("FAIL");
}

QString firstErrorCode(const QJsonValue &reply)
{
    return scalarText(firstError(reply).value(QStringLiteral("errorCode")));
}

QString firstErrorMessage(const QJsonValue &reply)
{
    return scalarText(firstError(reply).value(QStringLiteral("errorMessage")));
}

// The code alone is not enough: a reply that carries it without the status "FAIL" does not count.
bool isSessionExpired(const QJsonValue &reply)
{
    return isFail(reply) && firstErrorCode(reply) == kSessionExpired;
}

} // namespace clawplay::reply
