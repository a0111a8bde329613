#pragma once

#include "services/MyDataService.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace clawplay {
class ViewController;
}

// What the personal centre's screens share: the avatar address rule, their custom bar, labels and round
// buttons in the centre's look, and the request to the API base with the reply's status.
class PersonalKit final
{
public:
    PersonalKit() = delete;

    // A stored avatar beginning "https://" as it is, anything else under the picture base.
    static QString avatarAddress(const QString &stored);
    // The custom bar on `screen` with `title`; its back arrow pops the top screen of the stack. A right
    // text button runs `rightBlock` (through a guard: it does nothing once the screen is gone).
    static void initBar(clawplay::ViewController *screen, const QString &title, const QString &rightText = {},
                        std::function<void()> rightBlock = {});
    static QLabel *label(QWidget *parent, const QRect &frame, const QFont &font, const QString &colour,
                         Qt::Alignment alignment, const QString &text = {});
    // The centre's wide button: the bar picture as background, white bold 17 title, corner radius 22.
    static QPushButton *roundButton(QWidget *parent, const QRect &frame, const QString &title);
    // A POST to the API base ("path" appended as it is).
    static void post(const QString &path, QJsonObject params,
                     const std::optional<clawplay::MyDataService::ImageData> &imgData,
                     clawplay::MyDataService::Completion completion,
                     clawplay::MyDataService::Failure failure);
    // The reply's "status" in its text form ("OK", "FAIL", ...).
    static QString status(const QJsonValue &reply);
    static void showNetworkFail();
    // A "FAIL" of the profile forms: the sign-in choice screen over `screen` for an invalid session
    // ("01-006-002"), else the server's message under "提示".
    static void showFailure(clawplay::ViewController *screen, const QJsonObject &reply);
    static int screenWidth();
    static int screenHeight();
    static QColor background() { return QColor(0xee, 0xee, 0xee); }
};
