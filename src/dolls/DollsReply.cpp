/*
 * Turns server replies into what the user sees: an alert, the sign-in choice, or a return to the
 * grid. The posting helper sends its outcomes through the failure helpers here, so the screens
 * that use it report errors alike. Callbacks hold QPointer guards, since a card or a screen can be
 * deleted before its callback runs.
 */
#include "dolls/DollsReply.h"

// CustomAlert.h needs the whole mask type first.
#include "widgets/MaskView.h"

#include "widgets/CustomAlert.h"

#include "dolls/MyDollCtrl.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/OverlayRequest.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>
#include <limits>

using namespace clawplay;

namespace DollsReply {

// Text is trimmed and parsed, so 12.7 and " 12.7 " both give 12. Unreadable text, booleans, null,
// zero and negative numbers all end as 0.
qint64 wholeNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble())
        number = value.toDouble();
    else if (value.isString())
        number = value.toString().trimmed().toDouble();
    // Qt also parses "inf" and "nan" as numbers, and neither could be converted to an integer
    // below.
    if (!std::isfinite(number) || number <= 0)
        return 0;
    // Anything past what a list can hold is as good as "very many".
    constexpr double kMax = double(std::numeric_limits<int>::max());
    // The cap comes before the conversion, so 3000000000 becomes 2147483647 and the result still
    // fits an int.
    return qint64(std::floor(std::min(number, kMax)));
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

void confirm(const QString &title, const QString &content, const QString &okTitle, std::function<void()> onOk)
{
    const ScreenMetrics &screen = ScreenMetrics::current();
    // On a 375 x 667 screen the card's top left corner is at 45, 246.
    const QRect frame((screen.width - 285) / 2, (screen.height - 174) / 2, 285, 174);
    auto *alert = new CustomAlert(frame,
                                  QJsonObject{{QStringLiteral("title"), title},
                                              {QStringLiteral("content"), content},
                                              {QStringLiteral("cancel_btn_name"), QStringLiteral("取消")},
                                              {QStringLiteral("ok_btn_name"), okTitle}},
                                  QStringLiteral("Normal"));
    // The alert stores these callbacks itself, so they refer to it weakly and check that it still
    // exists.
    QPointer<CustomAlert> guard(alert);
    alert->setNormalOkBlock([guard, onOk = std::move(onOk)] {
        // The action runs before the card is hidden, and it may be empty. It can also lead to the
        // card's deletion, hence the check that follows it.
        if (onOk)
            onOk();
        if (guard)
            guard->hideCustomAlert();
    });
    alert->setNormalCancelBlock([guard] {
        if (guard)
            guard->hideCustomAlert();
    });
    alert->showCustomAlert();
}

// A reply that is neither OK nor FAIL shows nothing here, but `replied` still runs for it.
void postThenReturnToGrid(ViewController *screen, const QString &path, const QJsonObject &params,
                          const QString &overlayText, const QString &toast, std::function<void()> replied)
{
    QPointer<ViewController> guard(screen);
    OverlayRequest::post(
        path, params, overlayText, screen,
        [guard, toast, replied](const QJsonObject &reply) {
            if (isOk(reply))
                MyDollCtrl::popBackWithToast(guard->navigationController(), toast);
            else if (isFail(reply))
                handleFail(guard, reply, tipTitle());
            // The guard is read again at this point because the pop above may have deleted the
            // screen.
            if (guard && replied)
                replied();
        },
        [replied] {
            showNetworkFail();
            if (replied)
                replied();
        });
}

void showNetworkFail()
{
    RavaveTools::showTipAlert(tipTitle(), MyDataService::failureText());
}

} // namespace DollsReply
