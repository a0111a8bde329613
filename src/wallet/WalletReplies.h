#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "services/ReplyEnvelope.h"

class QWidget;

// How the wallet's screens read the reply envelope and show its common outcomes. Every reply value may be
// missing or of another JSON type: each reader has an explicit default and never yields "(null)".
namespace wallet {

// The error code that means the session is no longer valid: the player signs in again.
inline const QString &kSessionErrorCode = clawplay::reply::kSessionExpired;

using clawplay::reply::firstErrorCode;
using clawplay::reply::firstErrorMessage;
using clawplay::reply::isFail;
using clawplay::reply::isOk;
// The text form of a value for display: "" for missing, null or "(null)"-like values.
QString displayText(const QJsonValue &value);
// The integer a text starts with, as a phone reads "integerValue": leading blanks, an optional sign, then
// digits; 0 when there are none; clamped to the range of qint64's safe half.
qint64 leadingInteger(const QString &text);
qint64 leadingInteger(const QJsonValue &value);

// A recharge product's price in fen, when it is an amount of money: a positive number of yuan with at
// most two decimals ("6", "6.5", "6.05" or the JSON number 6.5). Anything else ("6abc", "1e3", "-6", "0",
// "6.123", a missing or non-text value) is no price at all, never read as its leading digits.
std::optional<qint64> priceInFen(const QJsonValue &price);
// An amount in fen as yuan with two decimals: 650 -> "6.50".
QString yuanText(qint64 fen);

// The tip alert of a failed request ("tip" / "networt_fail").
void showNetworkFail();
// A "FAIL" as most wallet requests answer it: the sign-in choice screen for the session code, the error
// message in a tip alert otherwise. `screen` is the screen or any view inside it.
void showFail(QWidget *screen, const QJsonObject &reply);

} // namespace wallet
