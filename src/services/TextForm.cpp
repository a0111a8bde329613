/*
 * Turns JSON and variant values into display text, with the variant overload settling the cases
 * where JSON would lose something and passing the rest to the JSON overload.
 */
#include "services/TextForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace clawplay {

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("(null)");
    case QJsonValue::Null:
        return QStringLiteral("<null>");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // A double holds each whole number up to 2^53 exactly, so the cast to qint64 loses
        // nothing: 42.0 gives "42". Fractions and larger values take the line below the test: 0.25
        // gives "0.25" and 1e20 gives "1e+20".
        const double number = value.toDouble();
        // Whole numbers up to 2^53 print exactly, without an exponent.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) <= 9007199254740992.0)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("(null)");
}

QString textForm(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    // Unwrapped first so that an undefined value and a JSON null inside a variant keep their
    // separate texts.
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return textForm(value.value<QJsonValue>());
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QStringLiteral("<null>");
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Integers are printed directly because the JSON overload reads numbers as doubles:
    // 9007199254740993 would come out ending in 2. The char types print their number, so 'A' gives
    // "65".
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    default:
        break;
    }
    // Doubles, lists and maps arrive here and follow the JSON rules, so a variant holding 2.0
    // gives "2".
    return textForm(QJsonValue::fromVariant(value));
}

} // namespace clawplay
