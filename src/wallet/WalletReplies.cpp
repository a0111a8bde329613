#include "wallet/WalletReplies.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>

using namespace clawplay;

namespace wallet {

QString displayText(const QJsonValue &value)
{
    return RavaveTools::isBlankString(value) ? QString() : textForm(value);
}

qint64 leadingInteger(const QString &text)
{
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
    return negative ? -value : value;
}

qint64 leadingInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number > 1e15 ? qint64(1e15) : number < -1e15 ? qint64(-1e15) : qint64(number);
    }
    return leadingInteger(displayText(value));
}

void showNetworkFail()
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
}

void showFail(QWidget *screen, const QJsonObject &reply)
{
    const QString message = firstErrorMessage(reply);
    if (firstErrorCode(reply) == kSessionErrorCode) {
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
