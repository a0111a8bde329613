#include "dolls/DollsReply.h"

#include "platform/ui/LocalizedStrings.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace clawplay;

namespace DollsReply {

namespace {

QJsonObject firstError(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("error")).toArray().at(0).toObject();
}

QString scalarText(const QJsonValue &value)
{
    return value.isString() || value.isDouble() ? textForm(value) : QString();
}

} // namespace

QString status(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("status")).toString();
}

bool isOk(const QJsonObject &reply)
{
    return status(reply) == QLatin1String("OK");
}

bool isFail(const QJsonObject &reply)
{
    return status(reply) == QLatin1String("FAIL");
}

QString errorCode(const QJsonObject &reply)
{
    return scalarText(firstError(reply).value(QStringLiteral("errorCode")));
}

QString errorMessage(const QJsonObject &reply)
{
    return scalarText(firstError(reply).value(QStringLiteral("errorMessage")));
}

qint64 wholeNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble())
        number = value.toDouble();
    else if (value.isString())
        number = value.toString().trimmed().toDouble();
    if (!std::isfinite(number) || number <= 0)
        return 0;
    // Anything past what a list can hold is as good as "very many".
    constexpr double kMax = double(std::numeric_limits<int>::max());
    return qint64(std::floor(std::min(number, kMax)));
}

qint64 pageCount(qint64 total, qint64 pageSize)
{
    return pageSize <= 0 ? 0 : (total + pageSize - 1) / pageSize;
}

QString tipTitle()
{
    return localizedString(QStringLiteral("tip"));
}

void handleFail(ViewController *screen, const QJsonObject &reply, const QString &title)
{
    if (errorCode(reply) == kInvalidSession)
        RavaveTools::goToSelectLoginCtrl(screen, errorMessage(reply), false);
    else
        RavaveTools::showTipAlert(title, errorMessage(reply));
}

void showNetworkFail()
{
    RavaveTools::showTipAlert(tipTitle(), localizedString(QStringLiteral("networt_fail")));
}

} // namespace DollsReply
