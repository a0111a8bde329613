/*
 * Shows the invitation-code screen and lets the player out of it by an accepted code or by a skip.
 * A code goes from the button through the blank check to the "user/invite" request, whose reply
 * either ends the screen or shows a tip and leaves it open for another try. A skip is first
 * counted for the player in DataUtil and reported. Both ways end in presentLobby, which emits
 * gatePassed and leaves the change of screen to the receiver. The skip views exist only if the
 * stored configuration allows skipping, so they may be null.
 */
#include "signin/InvigationCodeCtrl.h"

#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"
#include "signin/SignInWidgets.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LoadingView.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;
using namespace signinwidgets;

namespace {
// The value of "invitationInfo.available" in the configuration that makes the skip button and its
// tap area appear.
const QString SkipAble = QStringLiteral("SKIP_ABLE");
// The number of skips after which the gate lets a player through without asking.
constexpr qint64 MaxSkips = 3;
} // namespace

bool InvigationCodeCtrl::acceptedCode(const QJsonValue &data)
{
    // A number other than 0 accepts the code, whether it comes as a number, as its text or as true.
    if (data.isBool())
        return data.toBool();
    // A text that is not a number converts to 0 and is refused: " 2 " accepts, "0" and "abc" do
    // not.
    if (data.isString())
        return data.toString().trimmed().toDouble() != 0;
    // Null, missing, array and object data fall back to 0 here, so they refuse the code.
    return data.toDouble() != 0;
}

InvigationCodeCtrl::InvigationCodeCtrl(QWidget *parent) : ViewController(parent) {}

InvigationCodeCtrl::~InvigationCodeCtrl() = default;

void InvigationCodeCtrl::viewDidLoad()
{
    initViews();
    setBackgroundColor(QColor(0xee, 0xee, 0xee));
}

void InvigationCodeCtrl::initViews()
{
    const int W = ScreenMetrics::current().width;
    const int H = ScreenMetrics::current().height;

    imageView(this, QStringLiteral("SecondBg.png"), QRect(0, 0, W, H));

    // Read from the settings text that the configuration step stored. If the text or one of the
    // keys is missing, the rule is empty and the screen offers no skip.
    const QJsonObject config = RavaveTools::dicFromjsonStr(DataUtil::configMsg()).toObject();
    const QString rule = config.value(QStringLiteral("invitationInfo"))
                             .toObject()
                             .value(QStringLiteral("available"))
                             .toString();
    if (rule == SkipAble) {
        // An invisible area in the top right corner, larger than the button, so that a tap close
        // to "跳过" counts too. A plain widget has no click signal, hence the event filter.
        m_skipArea = new QWidget(this);
        m_skipArea->setGeometry(W - 100, 0, 100, 100);
        m_skipArea->installEventFilter(this);
        m_skipButton = plainButton(this, QStringLiteral("跳过"), Qt::white, systemFont(14));
        m_skipButton->setGeometry(W - 50, 29, 40, 25);
        connect(m_skipButton, &QPushButton::clicked, this, &InvigationCodeCtrl::skipBtnAction);
    }

    auto *title = label(this, QStringLiteral("邀请码"), Qt::white, systemFont(17));
    title->setGeometry(0, 34, W, 18);
    // The title runs the whole width: the way to skip lies above it, or a tap on "跳过" would land on it.
    if (m_skipArea) {
        // The area goes up first and the button after it; the other way round the area would cover
        // the button and take its clicks.
        m_skipArea->raise();
        m_skipButton->raise();
    }
    auto *prompt = label(this, QStringLiteral("填写好友给你的邀请码"), Qt::white, boldSystemFont(18));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: the
    // title covers rows 34 to 51, and the prompt starts at 51 + 1 + 80 = 132.
    prompt->setGeometry(0, title->geometry().bottom() + 1 + 80, W, 19);

    auto *box = new QWidget(this);
    box->setGeometry((W - 246) / 2, prompt->geometry().bottom() + 1 + 22, 246, 53);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("background: white; border-radius: 26px;"));

    m_textField = new QLineEdit(box);
    m_textField->setGeometry((246 - 200) / 2, (53 - 25) / 2, 200, 25);
    m_textField->setFont(boldSystemFont(23));
    m_textField->setFrame(false);
    // Only a hint for on-screen keyboards; it does not keep other characters from being typed.
    m_textField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_textField->setStyleSheet(QStringLiteral("QLineEdit { color: #343232; background: transparent; }"));

    // Half the button's height as its corner radius gives round ends; the integer division makes
    // it 26, the same as the box above.
    m_okButton = plainButton(this, QStringLiteral("提交"), Qt::white, systemFont(18),
                             QColor(0xf6, 0xca, 0x43), 53 / 2);
    m_okButton->setGeometry(box->x(), box->geometry().bottom() + 1 + 30, 246, 53);
    connect(m_okButton, &QPushButton::clicked, this, &InvigationCodeCtrl::okBtnAction);

    // The keyboard is open from the start.
    m_textField->setFocus();
}

bool InvigationCodeCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_skipArea && event->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the area. A press that slides off before the release is no
        // tap, yet the event is still consumed.
        if (m_skipArea->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            skipViewTap();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

void InvigationCodeCtrl::okBtnAction()
{
    // A blank code is turned down here, before the loading view shows and a request is sent.
    if (RavaveTools::isBlankString(m_textField->text())) {
        RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("邀请码不能为空"));
        return;
    }
    m_textField->clearFocus();
    invitationCodeReq();
}

void InvigationCodeCtrl::invitationCodeReq()
{
    LoadViewAccess::shareInstance()->showLoadingUI(Window::keyWindow(),
                                                   localizedString(QStringLiteral("loading")));
    const QJsonObject params{{QStringLiteral("userId"), DataUtil::userID()},
                             {QStringLiteral("uuid"), DataUtil::uuid()},
                             {QStringLiteral("invitationCode"), m_textField->text()}};
    // The screen may be destroyed before the reply arrives; the callbacks hold it weakly and check
    // it before use.
    QPointer<InvigationCodeCtrl> guard(this);
    MyDataService::requestAFURL(
        RavaveTools::getPrexifURl() + QStringLiteral("user/invite"), QStringLiteral("POST"), params,
        std::nullopt,
        [guard](const QJsonValue &value) {
            const QJsonObject reply = value.toObject();
            // Removed before the guard check: the loading view sits on the key window, not on this
            // screen, and would stay there if the screen had gone.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!guard)
                return;
            if (reply.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
                if (acceptedCode(reply.value(QStringLiteral("data")))) {
                    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("输入邀请码"));
                    guard->presentLobby();
                } else {
                    // "OK" means just that the request was handled; whether the code is right is
                    // told by "data". A wrong code leaves the screen open.
                    RavaveTools::showTipAlert(QStringLiteral("提示"), QStringLiteral("输入邀请码有误！"));
                }
                return;
            }
            RavaveTools::showTipAlert(QStringLiteral("提示"), MyDataService::firstErrorMessage(reply));
        },
        [guard](const HttpError &) {
            LoadViewAccess::shareInstance()->removeLoadingUI();
            if (!guard)
                return;
            RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), MyDataService::failureText());
        });
}

void InvigationCodeCtrl::presentLobby()
{
    // The lobby takes the place of the screens that led to it, this one included, so that none of them
    // goes on reacting underneath; the sign-in flow owns that step.
    emit gatePassed();
}

// The skip is counted before presentLobby, because the receiver of gatePassed may take this screen
// down.
void InvigationCodeCtrl::skipBtnAction()
{
    setCurUserInviteState();
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("邀请码界面跳过事件"));
    presentLobby();
}

// Same steps as the button's skip, but a tap on the surrounding area is reported under its own
// event name.
void InvigationCodeCtrl::skipViewTap()
{
    setCurUserInviteState();
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("邀请码界面"));
    presentLobby();
}

// Counts are kept as texts under the player's id, and other players' entries stay untouched. For
// player "7" a blank store gives {"7":"1"}, further skips give "2" and "3", and from then on the
// entry stays "3".
QJsonObject InvigationCodeCtrl::nextSkipCounts(const QString &stored, const QString &userId)
{
    QJsonObject counts =
        RavaveTools::isBlankString(stored) ? QJsonObject() : RavaveTools::dicFromjsonStr(stored).toObject();
    const QString entry = textForm(counts.value(userId));
    if (RavaveTools::isBlankString(entry)) {
        counts.insert(userId, QStringLiteral("1"));
    } else {
        // An entry that is not a number reads as 0, so the count starts again at "1".
        const qint64 n = entry.toLongLong();
        if (n < MaxSkips)
            counts.insert(userId, QString::number(n + 1));
    }
    return counts;
}

void InvigationCodeCtrl::setCurUserInviteState()
{
    // The whole object is read, changed and written back, since one stored text holds the counts
    // of all players on this device.
    m_userSkipMsgDic = nextSkipCounts(DataUtil::userSkipInvitedMsg(), DataUtil::userID());
    DataUtil::setUserSkipInvitedMsg(RavaveTools::jsonStringFromDictionary(m_userSkipMsgDic));
}
