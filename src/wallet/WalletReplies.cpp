/*
 * Turns loosely typed reply values into text, integers and prices, and shows failed requests to
 * the player. The readers differ in strictness: displayText() and leadingInteger() fall back to a
 * default on odd input, while priceInFen() refuses anything that is not exactly an amount of
 * money. Amounts of money are whole fen, which yuanText() turns back into yuan.
 */
#include "wallet/WalletReplies.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace clawplay;

namespace wallet {

QString displayText(const QJsonValue &value)
{
    return RavaveTools::isBlankString(value) ? QString() : textForm(value);
}

qint64 leadingInteger(const QString &text)
{
    // Clamping after each digit keeps the next step within range: at most 10 times this limit plus
    // 9, far below the maximum of qint64. Digits beyond it leave the value at the limit.
    constexpr qint64 kLimit = 1'000'000'000'000'000LL;
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = std::min(kLimit, value * 10 + (c.unicode() - '0'));
    }
    // "  -12abc" gives -12; a lone sign or a text without leading digits gives 0.
    return negative ? -value : value;
}

qint64 leadingInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Bounded before the cast, since converting an out-of-range double is undefined. The cast
        // drops the fraction, so -0.5 becomes 0 and no longer counts as negative.
        return number > 1e15 ? qint64(1e15) : number < -1e15 ? qint64(-1e15) : qint64(number);
    }
    return leadingInteger(displayText(value));
}

std::optional<qint64> priceInFen(const QJsonValue &price)
{
    // Up to a thousand million yuan: far above any price, far below an overflow.
    constexpr int kMaxYuanDigits = 9;
    constexpr double kMaxYuan = 1e9;
    if (price.isDouble()) {
        const double yuan = price.toDouble();
        // Written as a negated comparison so that NaN is refused too.
        if (!(yuan > 0) || yuan >= kMaxYuan)
            return std::nullopt;
        // Most two-decimal prices have no exact binary form, so the product is rounded and then
        // compared within a tolerance: 6.123 gives 612.3, which is 0.3 away from 612 and is
        // refused.
        const qint64 fen = qRound64(yuan * 100);
        // 6.5 is 650 fen; 6.123 is no amount of money.
        if (fen <= 0 || std::abs(yuan * 100 - double(fen)) > 1e-6)
            return std::nullopt;
        return fen;
    }
    if (!price.isString())
        return std::nullopt;
    const QString text = price.toString();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    auto digitsOnly = [](const QString &part) {
        return std::all_of(part.cbegin(), part.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    // digitsOnly() is true for an empty part, so emptiness is tested separately; that is what
    // refuses ".5" and "6.".
    if (whole.isEmpty() || whole.size() > kMaxYuanDigits || !digitsOnly(whole) ||
        (point >= 0 && (fraction.isEmpty() || fraction.size() > 2 || !digitsOnly(fraction))))
        return std::nullopt;
    // Padding on the right gives the fraction its place value: "6.5" becomes 600 + 50, "6.05"
    // becomes 600 + 5, and "6" becomes 600 + 0.
    const qint64 fen = whole.toLongLong() * 100 + (fraction + QStringLiteral("00")).left(2).toLongLong();
    if (fen <= 0)
        return std::nullopt;
    return fen;
}

QString yuanText(qint64 fen)
{
    // The remainder is padded to two digits, so 605 becomes "6.05" and not "6.5".
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

void showNetworkFail()
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
}

void showFail(QWidget *screen, const QJsonObject &reply)
{
    const QString message = firstErrorMessage(reply);
    if (firstErrorCode(reply) == kSessionErrorCode) {
        // Climbs from the given view to the nearest enclosing ViewController, starting with the
        // view itself. If there is none, the login call receives nullptr.
        QWidget *widget = screen;
        while (widget && !qobject_cast<ViewController *>(widget))
            widget = widget->parentWidget();
        RavaveTools::goToSelectLoginCtrl(qobject_cast<ViewController *>(widget), message, false);
        return;
    }
    RavaveTools::showTipAlert(QStringLiteral("提示"),
                              message.isEmpty() ? QStringLiteral("操作失败") : message);
}

} // namespace wallet
