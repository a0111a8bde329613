/*
 * Turns the personal screens' common needs into single calls: building addresses, styling widgets,
 * installing the bar, sending requests and reporting failures. A screen usually sends through
 * post, reads the outcome with status, and passes a refusal to showFailure or a transport error to
 * showNetworkFail. Nothing is stored here between calls, so the functions can be used in any
 * order.
 */
#include "personal/PersonalKit.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"
#include "widgets/ScreenRotationViewController.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

// The prefix test is case-sensitive and no slash is inserted: "u/7.png" becomes the base followed
// directly by "u/7.png". An empty value gives the base alone.
QString PersonalKit::avatarAddress(const QString &stored)
{
    if (stored.startsWith(QLatin1String("https://")))
        return stored;
    // The text forms of a missing or null value are no picture path.
    if (stored == QLatin1String("(null)") || stored == QLatin1String("<null>"))
        return RavaveTools::getAvatarPrexifURl();
    return RavaveTools::getAvatarPrexifURl() + stored;
}

void PersonalKit::initBar(ViewController *screen, const QString &title, const QString &rightText,
                          std::function<void()> rightBlock)
{
    // The cast gives null both when there is no navigation controller and when it is of another
    // class; either way the screen goes without this bar.
    auto *navigation = qobject_cast<ScreenRotationViewController *>(screen->navigationController());
    // An embedded screen leaves the bar to its container.
    if (!navigation || screen->parentViewController() != navigation)
        return;
    navigation->initVCNavigationBar(title, nullptr,
                                    rightText.isEmpty() ? NavBarItem() : NavBarItem(rightText));
    // The handlers are kept by the navigation controller, so they hold weak pointers that turn
    // null on destruction instead of keeping or touching a dead object.
    QPointer<NavigationController> stack(navigation);
    navigation->setLeftBtnEventBlock([stack] {
        if (stack)
            stack->popViewControllerAnimated(true);
    });
    QPointer<ViewController> guard(screen);
    navigation->setRightBtnEventBlock([guard, rightBlock] {
        // Calling an empty std::function throws, so the default rightBlock has to be tested as
        // well as the screen.
        if (guard && rightBlock)
            rightBlock();
    });
}

QLabel *PersonalKit::label(QWidget *parent, const QRect &frame, const QFont &font, const QString &colour,
                           Qt::Alignment alignment, const QString &text)
{
    auto *label = new QLabel(parent);
    // Plain text keeps Qt from reading tags in names or messages as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(frame);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    label->setText(text);
    return label;
}

QPushButton *PersonalKit::roundButton(QWidget *parent, const QRect &frame, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setGeometry(frame);
    button->setFont(boldSystemFont(17));
    button->setCursor(Qt::PointingHandCursor);
    // The bar's colour; Qt's border images do not follow a corner radius.
    button->setStyleSheet(QStringLiteral("QPushButton { color: #ffffff; border: none; border-radius: 22px;"
                                         " background-color: #ff7a65; }"
                                         "QPushButton:pressed { background-color: #e8654f; }"));
    return button;
}

void PersonalKit::post(const QString &path, QJsonObject params,
                       const std::optional<MyDataService::ImageData> &imgData,
                       MyDataService::Completion completion, MyDataService::Failure failure)
{
    // The base and path are joined without a separator, so the base has to end with the slash that
    // a path such as "user/logout" lacks.
    MyDataService::requestAFURL(RavaveTools::getPrexifURl() + path, QStringLiteral("POST"), std::move(params),
                                imgData, std::move(completion), std::move(failure));
}

QString PersonalKit::status(const QJsonValue &reply)
{
    // A reply that is no object, or has no text or number here, gives an empty string, which
    // matches neither "OK" nor "FAIL".
    const QJsonValue value = reply.toObject().value(QStringLiteral("status"));
    return value.isString() || value.isDouble() ? textForm(value) : QString();
}

void PersonalKit::showNetworkFail()
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
}

void PersonalKit::showFailure(ViewController *screen, const QJsonObject &reply)
{
    const QString message = MyDataService::firstErrorMessage(reply);
    // QJsonArray::first() on an empty array gives an undefined value, so a reply without "error"
    // passes through this chain unharmed.
    const QJsonValue code =
        reply.value(QStringLiteral("error")).toArray().first().toObject().value(QStringLiteral("errorCode"));
    // With this code and no screen, the function returns without showing anything; the message
    // alert below is for other codes.
    if (textForm(code) == QLatin1String("01-006-002")) {
        if (screen)
            RavaveTools::goToSelectLoginCtrl(screen, message, false);
        return;
    }
    // A refusal without a message of its own still says that something went wrong.
    RavaveTools::showTipAlert(QStringLiteral("提示"), RavaveTools::isBlankString(message)
                                                          ? localizedString(QStringLiteral("error"))
                                                          : message);
}

int PersonalKit::screenWidth()
{
    return ScreenMetrics::current().width;
}

int PersonalKit::screenHeight()
{
    return ScreenMetrics::current().height;
}
