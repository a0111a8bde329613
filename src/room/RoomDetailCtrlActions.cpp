// The upper page's actions: the page itself and its blocks, and leaving the room. Starting, booking,
// recharging, the control pad, sharing and the sounds are the page-action work's; their blocks are
// wired to the named operations they will fill.
#include "room/RoomDetailCtrl.h"

#include "dolls/MyDollCtrl.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/FirstPageView.h"
#include "room/RoomPager.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"

#include <QPointer>

namespace clawplay {

void RoomDetailCtrl::initFirstPageViews()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _firstPageView =
        new FirstPageView(QRect(0, 0, metrics.width, metrics.height - 5), _bgScrollView->contentView());
    _firstPageView->setObjectName(QStringLiteral("firstPageView"));
    if (_roomStatus != StatusPlaying)
        addCdnVideoView();
    QPointer<RoomDetailCtrl> weak(this);
    _firstPageView->backBtnBlock = [weak] {
        if (weak)
            weak->backAction();
    };
    _firstPageView->changeVideoBtnBlock = [weak] {
        if (!weak)
            return;
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_镜头切换"));
        weak->changeVideo();
    };
    _firstPageView->beginDragBlock = [weak] {
        if (weak)
            weak->startReq();
    };
    _firstPageView->avatarTapBtnBlock = [weak](const QString &userId) {
        if (weak)
            weak->openDollList(userId);
    };
    _firstPageView->show();
}

void RoomDetailCtrl::initAudio()
{
    // The room's background music belongs to the page actions; exitRoom stops the player named
    // "roomMusic" when there is one.
}

void RoomDetailCtrl::openDollList(const QString &userId)
{
    NavigationController *navigation = navigationController();
    if (!navigation || userId.isEmpty() || m_exited)
        return;
    auto *dolls = new MyDollCtrl;
    dolls->setIsOther(userId != DataUtil::userID());
    dolls->setOtherUserID(userId);
    navigation->pushViewController(dolls, true);
}

void RoomDetailCtrl::backAction()
{
    TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("房间内_离开房间"));
    exitRoom();
    NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // Back to the machine list the room came from, else the lobby (unless the personal page is in the
    // stack, which the room then returns to), else the screen below.
    ViewController *list = nullptr;
    ViewController *lobby = nullptr;
    bool personal = false;
    for (ViewController *screen : navigation->viewControllers()) {
        const QByteArray name = screen->metaObject()->className();
        if (name == "HomeListCtrl")
            list = screen;
        else if (name == "HomeCtrl")
            lobby = screen;
        else if (name == "MyCtrl")
            personal = true;
    }
    if (list)
        navigation->popToViewController(list, true);
    else if (lobby && !personal)
        navigation->popToViewController(lobby, true);
    else
        navigation->popViewControllerAnimated(true);
}

} // namespace clawplay
