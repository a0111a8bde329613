// The room's pictures: the two camera streams while the player watches, the video socket while the player
// plays, the camera switch, the fallback to the streams once per game, and the players' errors.
#include "room/RoomDetailCtrl.h"

#include "platform/core/Dispatch.h"
#include "platform/media/LivePlayer.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"
#include "room/FirstPageView.h"
#include "room/SocketController.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"
#include "services/TextForm.h"

#include <QLabel>
#include <QVariantList>

namespace clawplay {

namespace {

constexpr int kSecondCameraDelayMs = 500;
constexpr int kStreamsGoneDelayMs = 1000;
constexpr int kFallbackDelayMs = 1000;

// Each player-error alert shows at most once a run, whichever room or player: the codes shown are kept
// on the phone window, which lives as long as the run. True the first time `code` is asked about.
bool firstShowOfPlayerError(int code)
{
    static const char *const kShown = "clawplayShownPlayerErrors";
    QWidget *window = Window::current();
    if (!window)
        return true;
    QVariantList shown = window->property(kShown).toList();
    if (shown.contains(code))
        return false;
    shown.append(code);
    window->setProperty(kShown, shown);
    return true;
}

QString errorLabel(int code)
{
    switch (code) {
    case LivePlayer::ErrorTimedOut:
        return QStringLiteral("TIMED_OUT");
    case LivePlayer::ErrorOutOfMemory:
        return QStringLiteral("OUT_OF_MEMORY");
    case LivePlayer::ErrorHttpBadRequest:
        return QStringLiteral("HTTP_BAD_REQUEST");
    case LivePlayer::ErrorHttpNotFound:
        return QStringLiteral("HTTP_NOT_FOUND");
    case LivePlayer::ErrorHttpUnauthorized:
        return QStringLiteral("HTTP_UNAUTHORIZED");
    case LivePlayer::ErrorHttpForbidden:
        return QStringLiteral("HTTP_FORBIDDEN");
    case LivePlayer::ErrorHttpOther4xx:
        return QStringLiteral("HTTP_OTHER_4XX");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

bool hasGame(const QJsonValue &gameId)
{
    return (gameId.isDouble() || gameId.isString()) && textForm(gameId) != QLatin1String("0") &&
           !textForm(gameId).trimmed().isEmpty();
}

} // namespace

QRect RoomDetailCtrl::videoFrame()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    if (metrics.isPad)
        return QRect(0, 0, qRound(metrics.width * 4.0 / 5), qRound(metrics.height * 4.0 / 5));
    return QRect(0, 0, qRound(float(metrics.width * 1040.0 / 1080)),
                 qRound(float(metrics.height * 1386.0 / 1920)));
}

QString RoomDetailCtrl::playerErrorAlert(int code)
{
    if (code == LivePlayer::ErrorUnknown)
        return QStringLiteral("视频未知错误，请退出房间重试");
    if (code == LivePlayer::ErrorTimedOut)
        return QStringLiteral("视频请求超时，请退出房间重试");
    return {};
}

void RoomDetailCtrl::initCdnVideo()
{
    initVideoLayer();
    initVideoLayer2();
}

void RoomDetailCtrl::initVideoLayer()
{
    const QUrl url(_cdnArray.value(0));
    if (!url.isValid() || url.scheme().isEmpty())
        return; // an entry reply with fewer addresses: this camera stays dark
    m_player = new LivePlayer(url, LivePlayerOptions::defaultOptions(), this);
    m_player->setObjectName(QStringLiteral("camera1"));
    observePlayerErrors(m_player);
    m_player->view()->setGeometry(videoFrame());
    m_player->setScalingMode(VideoSurface::Scaling::AspectFill);
    m_player->setShouldAutoplay(true);
    m_player->prepareToPlay();
}

void RoomDetailCtrl::initVideoLayer2()
{
    const QUrl url(_cdnArray.value(1));
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    m_player2 = new LivePlayer(url, LivePlayerOptions::defaultOptions(), this);
    m_player2->setObjectName(QStringLiteral("camera2"));
    observePlayerErrors(m_player2);
    m_player2->view()->setGeometry(videoFrame());
    m_player2->setScalingMode(VideoSurface::Scaling::AspectFill);
    m_player2->setShouldAutoplay(true);
    m_player2->prepareToPlay();
}

void RoomDetailCtrl::observePlayerErrors(LivePlayer *player)
{
    // Each player is watched from the moment it exists, also the ones made again after a game.
    connect(player, &LivePlayer::playbackError, this, [this](LivePlayer *, const QVariantMap &userInfo) {
        sendErrorMessage(userInfo.value(QStringLiteral("error")).toInt());
    });
}

void RoomDetailCtrl::addCdnVideoView()
{
    if (!_firstPageView)
        return;
    QWidget *area = _firstPageView->videoControlView();
    // Without any camera address there is nothing to play: the video area says so.
    auto *noVideo = area->findChild<QLabel *>(QStringLiteral("noVideoLabel"));
    if (!noVideo) {
        noVideo = new QLabel(QStringLiteral("暂时没有画面，请退出房间重试"), area);
        noVideo->setObjectName(QStringLiteral("noVideoLabel"));
        noVideo->setAlignment(Qt::AlignCenter);
        noVideo->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 14px;"));
        noVideo->setGeometry(area->rect());
        noVideo->stackUnder(_firstPageView->changeImgView());
    }
    noVideo->setVisible(!m_player && !m_player2);
    if (m_player && m_player->view()) {
        m_player->view()->setParent(area);
        m_player->view()->stackUnder(_firstPageView->changeImgView());
        m_player->view()->show();
    }
    after(kSecondCameraDelayMs, this, [this] {
        if (!m_player2 || !m_player2->view() || !_firstPageView)
            return;
        m_player2->view()->setParent(_firstPageView->videoControlView());
        QWidget *above = m_player && m_player->view() ? static_cast<QWidget *>(m_player->view())
                                                      : _firstPageView->changeImgView();
        m_player2->view()->stackUnder(above);
        m_player2->view()->show();
    });
}

void RoomDetailCtrl::releasePlayer(QPointer<LivePlayer> &player)
{
    if (!player)
        return;
    player->stop();
    player->shutdown();
    delete player->view();
    delete player.data();
    player.clear();
}

void RoomDetailCtrl::removeCdnVideoView()
{
    releasePlayer(m_player);
    releasePlayer(m_player2);
}

void RoomDetailCtrl::playCdnVideo()
{
    if (m_player)
        removeCdnVideoView();
    initCdnVideo();
    addCdnVideoView();
}

void RoomDetailCtrl::addWsVideoView()
{
    if (!_firstPageView)
        return;
    const QRect video = videoFrame();
    auto *view = new QWidget(_firstPageView->videoControlView());
    view->setObjectName(QStringLiteral("wsVideoView"));
    view->setGeometry(-1, 0, video.width() + 2, video.height());
    _videoView = view;
    setSuperView(view);
    view->stackUnder(_firstPageView->changeImgView());
    view->show();
}

void RoomDetailCtrl::removeWsVideoView()
{
    delete _videoView.data();
    _videoView.clear();
}

void RoomDetailCtrl::setSuperView(QWidget *view)
{
    SocketController::share().setGLPlayerPresentView(view);
}

void RoomDetailCtrl::openVideoSocket()
{
    if (!hasGame(m_gameId) || _currentWSUrlIndex >= _wsArray.size())
        return;
    SocketController::share().setUrl(_wsArray.at(_currentWSUrlIndex), textForm(m_gameId), _wawajiId,
                                     QString::number(_currentWSUrlIndex + 1));
    SocketController::share().connect();
}

void RoomDetailCtrl::switchVideoSocket()
{
    if (!hasGame(m_gameId))
        return;
    const int next = 1 - _currentWSUrlIndex;
    if (next >= _wsArray.size())
        return; // only one camera address: nothing to switch to
    _currentWSUrlIndex = next;
    SocketController::share().setUrl(_wsArray.at(_currentWSUrlIndex), textForm(m_gameId), _wawajiId,
                                     QString::number(_currentWSUrlIndex + 1));
    SocketController::share().replay();
}

void RoomDetailCtrl::closeVideoSocket()
{
    SocketController::share().disConnect();
    SocketController::share().removeGLlayer();
    removeWsVideoView();
}

void RoomDetailCtrl::playWsVideo()
{
    if (_wsArray.value(_currentWSUrlIndex).isEmpty()) {
        // No game camera for this machine: the game goes on over the camera streams.
        if (!m_player && !m_player2)
            playCdnVideo();
        return;
    }
    addWsVideoView();
    openVideoSocket();
    // The streams stay visible while the socket connects.
    after(kStreamsGoneDelayMs, this, [this] { removeCdnVideoView(); });
}

void RoomDetailCtrl::changeVideo()
{
    playSoundEffect(QStringLiteral("button"), QStringLiteral("mp3"));
    TalkingDataManager &analytics = TalkingDataManager::shareInstance();
    // A game that fell back to the streams has closed its video socket: the button switches the streams,
    // as while watching, instead of opening a socket with no view to draw into.
    const bool fellBack = hasGame(m_gameId) && _gameIDSwitchCDNTimes.contains(textForm(m_gameId));
    if (_roomStatus == StatusPlaying && !fellBack) {
        switchVideoSocket();
        analytics.sendOPMessage(
            QStringLiteral("switchVideoCamera"), DataUtil::userID(),
            QJsonObject{{QStringLiteral("videoState"), SocketController::share().getConnectStatus()},
                        {QStringLiteral("roomStatus"), QStringLiteral("selfUsing")}});
        return;
    }
    if (m_player && m_player->view())
        m_player->view()->setHidden(!m_player->view()->isHidden());
    const QString roomStatus =
        _roomStatus == StatusPlaying ? QStringLiteral("selfUsing") : QStringLiteral("otherUsing");
    analytics.sendOPMessage(QStringLiteral("switchVideoCamera"), DataUtil::userID(),
                            QJsonObject{{QStringLiteral("videoState"), QStringLiteral("notOpen")},
                                        {QStringLiteral("roomStatus"), roomStatus}});
}

void RoomDetailCtrl::switchCDNAction()
{
    if (m_exited || !hasGame(m_gameId))
        return;
    const QString game = textForm(m_gameId);
    if (_gameIDSwitchCDNTimes.contains(game))
        return; // a game falls back once
    // The video socket is closed, not only hidden: it would keep receiving for a view nobody sees.
    closeVideoSocket();
    removeCdnVideoView();
    _gameIDSwitchCDNTimes.insert(game, 1);
    after(kFallbackDelayMs, this, [this] {
        if (!m_exited)
            playCdnVideo();
    });
}

void RoomDetailCtrl::sendErrorMessage(int code)
{
    if (m_exited)
        return;
    TalkingDataManager::shareInstance().sendDecoderMessage(QStringLiteral("livePlayerError"),
                                                           errorLabel(code));
    const QString alert = playerErrorAlert(code);
    if (alert.isEmpty() || !firstShowOfPlayerError(code))
        return;
    RavaveTools::showTipAlert(localizedString(QStringLiteral("tip")), alert);
}

} // namespace clawplay
