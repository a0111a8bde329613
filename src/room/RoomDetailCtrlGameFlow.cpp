// The game flow's place in the room: asking for a game, resuming a running one, the countdowns and the
// results. The game-flow work fills these in; until then the room only watches, and none of them claims a
// game that the server did not grant.
#include "room/RoomDetailCtrl.h"

#include "room/FirstPageView.h"

#include <QLabel>
#include <QTimer>

namespace clawplay {

void RoomDetailCtrl::startReq()
{
    // "room/intend/play" belongs to the game flow; the wish is kept so that it can be sent from here.
    m_startRequested = true;
}

void RoomDetailCtrl::getPlayingDataReq()
{
    // "room/playing/game/info" (resuming this player's running game) belongs to the game flow.
}

void RoomDetailCtrl::removeTimer(QTimer *timer)
{
    if (timer)
        timer->stop();
    if (_firstPageView && _firstPageView->thirtySecLabel()) {
        _firstPageView->thirtySecLabel()->clear();
        _firstPageView->thirtySecLabel()->hide();
    }
}

void RoomDetailCtrl::handleClawResult(const QJsonObject &message)
{
    // The banner for everybody and this player's own result views belong to the game flow.
    Q_UNUSED(message);
}

} // namespace clawplay
