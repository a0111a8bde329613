/*
 * Builds the settings table, writes switch changes straight to the player's store, and carries
 * sign-out from the button to the choice screen. The switches read their state once, when the view
 * loads. Sign-out sends the request first and clears the session only when an answer or an error
 * comes back. That last step has two routes, one for a page that still exists and one for a page
 * already destroyed, and both go through the static clearSession.
 */
#include "personal/PersonalSetCtrl.h"

#include "personal/PersonalKit.h"
#include "personal/SCLoginManager.h"
#include "personal/StaticTableView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/list/SwitchControl.h"
#include "room/ChatSocketController.h"
#include "services/DataUtil.h"
#include "services/MyDataService.h"
#include "services/RavaveTools.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/ScreenRotationViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace clawplay;

PersonalSetCtrl::PersonalSetCtrl(bool showsUpdateEntry, QWidget *parent)
    : ViewController(parent), m_showsUpdateEntry(showsUpdateEntry)
{
}

PersonalSetCtrl::~PersonalSetCtrl() = default;

void PersonalSetCtrl::viewDidLoad()
{
    setObjectName(QStringLiteral("PersonalSetCtrl"));
    setBackgroundColor(PersonalKit::background());
    const int width = PersonalKit::screenWidth();
    const int height = PersonalKit::screenHeight();
    const int top = ScreenRotationViewController::kBarHeight;

    m_tableView = new StaticTableView(this);
    m_tableView->setGeometry(0, top, width, height - top);
    // Positions matter: section 0 holds music and sound in this order, and the update row, when
    // present, is section 1. The rowView(0, row) and valueLabel(1, 0) calls below rely on that.
    QList<QList<StaticTableView::Row>> sections{
        {{QStringLiteral("背景音乐"), false}, {QStringLiteral("音效"), false}}};
    if (m_showsUpdateEntry)
        sections.append({{QStringLiteral("版本更新"), false}});
    m_tableView->setContent(nullptr, sections, 10);
    auto makeSwitch = [this, width](int row, bool on, void (PersonalSetCtrl::*action)(bool)) {
        QWidget *rowView = m_tableView->rowView(0, row);
        auto *control = new SwitchControl(rowView);
        // Leaves 15 at the right edge and centres the switch vertically: at a width of 375 it
        // spans 309 to 360, and in a row 44 high it starts at 6.
        control->setGeometry(width - 66, (rowView->height() - 31) / 2, 51, 31);
        // The stored state is set before the signal is connected, so showing it does not write it
        // back through the action.
        control->setOn(on);
        connect(control, &SwitchControl::toggled, this,
                [this, action](bool value) { (this->*action)(value); });
        return control;
    };
    // Only the text "1" means on; an empty or other stored value shows the switch as off.
    m_bgmSwitch =
        makeSwitch(0, DataUtil::curUserBgmSwitch() == QLatin1String("1"), &PersonalSetCtrl::bgmSwitchAction);
    m_bgmSwitch->setObjectName(QStringLiteral("bgmSwitch"));
    m_voiceSwitch = makeSwitch(1, DataUtil::curUserVoiceSwitch() == QLatin1String("1"),
                               &PersonalSetCtrl::voiceChangeAction);
    m_voiceSwitch->setObjectName(QStringLiteral("voiceSwitch"));
    if (m_showsUpdateEntry) {
        m_updateLabel = m_tableView->valueLabel(1, 0);
        m_updateLabel->setObjectName(QStringLiteral("updateLabel"));
        const QString latest = DataUtil::netVersionInfo();
        const QString installed = RavaveTools::getAppVersion();
        QString digitsLatest = latest;
        QString digitsInstalled = installed;
        digitsLatest.remove(QLatin1Char('.'));
        digitsInstalled.remove(QLatin1Char('.'));
        const bool newer = !latest.isEmpty() && digitsLatest.toLongLong() > digitsInstalled.toLongLong();
        m_updateLabel->setText(newer ? QStringLiteral("发现新版本 %1").arg(latest)
                                     : QStringLiteral("已是最新版本"));
    }

    // The label is a child of the table's content, so it scrolls with the rows. It starts at 130,
    // or at 190 when the update row needs another 60.
    m_versionLabel =
        PersonalKit::label(m_tableView->widget(), QRect(0, 130 + (m_showsUpdateEntry ? 60 : 0), width, 18),
                           boldSystemFont(13), QStringLiteral("#aaaaaa"), Qt::AlignCenter,
                           QStringLiteral("%1：%2").arg(localizedString(QStringLiteral("version")),
                                                        RavaveTools::getAppVersion()));
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    // The content must reach past the label or the label would be cut off. QRect::bottom() is y +
    // height - 1, so with the update row the label ends at 207 and the content is at least 217
    // high.
    m_tableView->widget()->resize(
        width, qMax(m_tableView->widget()->height(), m_versionLabel->geometry().bottom() + 10));

    m_logoutButton = new QPushButton(QStringLiteral("退出登录"), this);
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->setFont(boldSystemFont(16));
    m_logoutButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #ff8064; background: #ffffff; border: none; }"
                       "QPushButton:pressed { background: #f2f2f2; }"));
    // Placed on the page rather than in the table, so it stays put while the table scrolls; 64
    // remain free below it.
    m_logoutButton->setGeometry(0, height - 50 - 64, width, 50);
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { logOutBtnAction(); });

    // Takes effect only when this page sits directly on the navigation stack; inside a container
    // initBar returns early.
    PersonalKit::initBar(this, localizedString(QStringLiteral("personal_settings")));
}

void PersonalSetCtrl::bgmSwitchAction(bool on)
{
    DataUtil::setCurUserBgmSwitch(on ? QStringLiteral("1") : QStringLiteral("0"));
}

void PersonalSetCtrl::voiceChangeAction(bool on)
{
    DataUtil::setCurUserVoiceSwitch(on ? QStringLiteral("1") : QStringLiteral("0"));
}

void PersonalSetCtrl::logOutBtnAction()
{
    logoutReq();
}

// Static, so it can run after the page is gone. The result covers the listed setters only; what
// signOut and disConnect achieve does not change it.
bool PersonalSetCtrl::clearSession()
{
    // Every value of the player is cleared even when an earlier one could not be.
    bool cleared = true;
// The setter stands left of && on purpose: with the operands swapped, the first failure would
// short-circuit the calls for the remaining keys.
#define CLAWPLAY_CLEAR_PLAYER_VALUE(setter) cleared = DataUtil::setter(QString()) && cleared;
    CLAWPLAY_DATAUTIL_PLAYER_KEYS(CLAWPLAY_CLEAR_PLAYER_VALUE)
#undef CLAWPLAY_CLEAR_PLAYER_VALUE
    SCLoginManager::shareLoginManager()->signOut();
    ChatSocketController::share()->disConnect();
    return cleared;
}

namespace {

void reportNotCleared()
{
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")),
                              localizedString(QStringLiteral("logout_not_cleared")));
}

} // namespace

// Unlike finishSignOut this opens no choice screen, as there may be no page left to open it from.
void PersonalSetCtrl::clearSessionAndReport()
{
    if (!clearSession())
        reportNotCleared();
}

// The session is cleared before the choice screen opens, so that screen starts without the old
// player's values.
void PersonalSetCtrl::finishSignOut()
{
    LoadViewAccess::shareInstance()->removeLoadingUI();
    const bool cleared = clearSession();
    RavaveTools::goToSelectLoginCtrl(this, QString(), false);
    // Over the choice screen: the alert lives on the window, not on the screen that is going.
    if (!cleared)
        reportNotCleared();
}

// The user and session identifiers are read while the request is built, before anything is
// cleared; after clearSession they would be empty.
void PersonalSetCtrl::logoutReq()
{
    if (m_signingOut)
        return;
    // Blocks a second tap while the request runs. It is not set back, because both outcomes lead
    // this page to the choice screen.
    m_signingOut = true;
    LoadViewAccess::shareInstance()->showLoadingUI(nullptr, localizedString(QStringLiteral("exiting")));
    QPointer<PersonalSetCtrl> guard(this);
    // Copied into the success and the failure handler. The weak pointer decides at reply time
    // whether the page can finish the job itself.
    auto done = [guard] {
        if (guard) {
            guard->finishSignOut();
        } else {
            // The loading view belongs to a shared instance, not to the page, so it has to be
            // taken down here even though the page is gone.
            LoadViewAccess::shareInstance()->removeLoadingUI();
            clearSessionAndReport();
        }
    };
    // Every outcome signs out here: the token is forgotten even when the back-end could not be told.
    PersonalKit::post(
        QStringLiteral("user/logout"),
        {{QStringLiteral("userId"), DataUtil::userID()}, {QStringLiteral("uuid"), DataUtil::uuid()}},
        std::nullopt, [done](const QJsonValue &) { done(); }, [done](const HttpError &) { done(); });
}
