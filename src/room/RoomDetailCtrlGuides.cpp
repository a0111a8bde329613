// The two first-visit guides, the glue to the chat (overlay and input bar, the per-room store of the last
// five lines), going to the background and back, and the keyboard.
#include "room/RoomDetailCtrl.h"

#include "platform/media/LivePlayer.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "room/ChatViewController.h"
#include "room/FirstPageView.h"
#include "room/QVChatView.h"
#include "room/RoomButton.h"
#include "room/RoomImageView.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TextForm.h"

#include <QJsonArray>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTransform>

namespace clawplay {

namespace {

constexpr int kStoredChatLines = 5;
// The stored lines come back a moment after the overlay is made.
constexpr int kRefillDelayMs = 500;

QRect frame(qreal x, qreal y, qreal w, qreal h)
{
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

// The dimmed full-screen view behind a guide.
class GuideBackground final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 204)); }
    // The guide takes every touch: nothing beneath reacts while it is shown.
    void mousePressEvent(QMouseEvent *) override {}
};

// The chat guide's pointer: the picture of `frame` turned by 252 degrees about its centre and mirrored
// horizontally. The view is the bounding box of the turned picture, so none of it is cut off.
class TurnedPointer final : public QWidget
{
public:
    TurnedPointer(const QRectF &frame, QWidget *parent) : QWidget(parent), m_picture(frame.size())
    {
        setObjectName(QStringLiteral("chatGuidePointer"));
        QRectF box = turn().mapRect(
            QRectF(QPointF(), frame.size()).translated(-frame.width() / 2, -frame.height() / 2));
        box.moveCenter(frame.center());
        setGeometry(box.toAlignedRect());
    }
    static QTransform turn() { return QTransform().rotate(252).scale(-1, 1); }
    QSizeF pictureSize() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.setTransform(turn(), true);
        const QRectF target(-m_picture.width() / 2, -m_picture.height() / 2, m_picture.width(),
                            m_picture.height());
        const QPixmap picture = NamedImage::pixmap(QStringLiteral("GuideBtn.png"), m_picture.toSize());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }

private:
    QSizeF m_picture;
};

} // namespace

void RoomDetailCtrl::creatGuideView()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    const qreal W = metrics.width;
    QWidget *host = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    auto *guide = new GuideBackground(host);
    guide->setObjectName(QStringLiteral("roomGuide"));
    guide->setGeometry(metrics.bounds());
    _guideBgView = guide;
    const QRect badge = _firstPageView->changeImgView()->geometry();
    const QRect video = _firstPageView->videoControlView()->geometry();
    const QRect camera = frame(badge.x() + (badge.width() - 34) / 2.0 + video.x(),
                               badge.y() + (badge.height() - 34) / 2.0 + 64, 34, 34);
    (new RoomImageView(guide, QStringLiteral("ChangeBtn_Normal.png")))->setGeometry(camera);
    const QRect pointer = frame(camera.x() - 8 - 91, camera.bottom() + 1 - 3, 91, 94);
    (new RoomImageView(guide, QStringLiteral("GuideBtn.png")))->setGeometry(pointer);
    const QRect text = frame((W - 282) / 2, pointer.bottom() + 1 + 16, 282, 21);
    (new RoomImageView(guide, QStringLiteral("ContentDes.png")))->setGeometry(text);
    auto *know = new RoomButton(guide);
    know->setObjectName(QStringLiteral("knowButton"));
    know->setImage(RoomButton::State::Normal, QStringLiteral("KnowBtn.png"));
    know->setGeometry(frame((W - 170) / 2, text.bottom() + 1 + 26, 170, 62));
    connect(know, &QAbstractButton::clicked, this, &RoomDetailCtrl::knowBtnAction);
    guide->show();
    guide->raise();
}

void RoomDetailCtrl::knowBtnAction()
{
    DataUtil::setIsNeedShowGuidePage(QStringLiteral("0"));
    if (_guideBgView)
        _guideBgView->deleteLater();
    _guideBgView.clear();
    creatChatGuideView();
}

void RoomDetailCtrl::creatChatGuideView()
{
    const ScreenMetrics &metrics = ScreenMetrics::current();
    const qreal W = metrics.width;
    const qreal H = metrics.height;
    QWidget *host = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    auto *guide = new GuideBackground(host);
    guide->setObjectName(QStringLiteral("chatGuide"));
    guide->setGeometry(metrics.bounds());
    _guideBgView = guide;
    // The chat lines and their arrow, placed for the guide.
    ChatViewController *chat =
        ChatViewController::of(this) ? ChatViewController::of(this) : new ChatViewController(this);
    chat->createTableview(true, guide);
    chat->createHiddenBtn(true, guide);
    const qreal contentW = 860.0 / 1080 * W;
    const qreal contentH = 58.0 / 1920 * H;
    (new RoomImageView(guide, QStringLiteral("ChatGuideContent.png")))
        ->setGeometry(frame((W - contentW) / 2, H / 3 - contentH / 2, contentW, contentH));
    const qreal buttonW = 511.0 / 1080 * W;
    const qreal buttonH = 185.0 / 1920 * H;
    auto *know = new RoomButton(guide);
    know->setObjectName(QStringLiteral("knowChatButton"));
    know->setImage(RoomButton::State::Normal, QStringLiteral("KnowBtn.png"));
    know->setGeometry(frame((W - buttonW) / 2, H / 3 + 20, buttonW, buttonH));
    connect(know, &QAbstractButton::clicked, this, &RoomDetailCtrl::knowChatBtnAction);
    const qreal w = 250.0 / 1080 * W;
    new TurnedPointer(QRectF(w / 2 + 0.0875 * W, buttonH + H / 3 + 25, w, 326.0 / 1920 * H), guide);
    guide->show();
    guide->raise();
    // The stored last lines of this room come into the guide's overlay a moment later.
    QPointer<RoomDetailCtrl> weak(this);
    QTimer::singleShot(kRefillDelayMs, chat, [weak] {
        if (weak && weak->_guideBgView)
            weak->refillChatMessages();
    });
}

void RoomDetailCtrl::knowChatBtnAction()
{
    DataUtil::setIsNeedShowChatGuidePage(QStringLiteral("1"));
    if (_guideBgView)
        _guideBgView->deleteLater();
    _guideBgView.clear();
    m_isNeedReloadChatMsg = true;
    initChatShowView();
}

void RoomDetailCtrl::initChatView()
{
    if (_chatView || m_exited)
        return;
    const ScreenMetrics &metrics = ScreenMetrics::current();
    _chatView = new QVChatView(
        QRect(0, metrics.height - QVChatView::kHeight, metrics.width, QVChatView::kHeight), this, true);
}

void RoomDetailCtrl::initChatShowView()
{
    QPointer<RoomDetailCtrl> weak(this);
    _firstPageView->chatBtnBlock = [weak] {
        if (weak)
            weak->initChatView();
    };
    if (RavaveTools::isBlankString(DataUtil::isNeedShowChatGuidePage()) && _roomStatus != StatusPlaying)
        return; // the chat guide places the overlay
    // This room's own overlay: the lines of another room never reach it.
    ChatViewController *chat =
        ChatViewController::of(this) ? ChatViewController::of(this) : new ChatViewController(this);
    chat->createTableview(false, _firstPageView->videoControlView());
    chat->createHiddenBtn(false, _firstPageView->videoControlView());
    if (m_isNeedReloadChatMsg)
        QTimer::singleShot(kRefillDelayMs, chat, [weak] {
            if (weak)
                weak->refillChatMessages();
        });
}

void RoomDetailCtrl::refillChatMessages()
{
    const QJsonValue stored = RavaveTools::dicFromjsonStr(DataUtil::curFiveMessages());
    _chatDic = stored.isObject() ? stored.toObject() : QJsonObject();
    // The stored last lines of this room, oldest first.
    ChatViewController *chat = ChatViewController::of(this);
    const QJsonArray lines = _chatDic.value(textForm(m_roomId)).toArray();
    for (const QJsonValue &line : lines) {
        if (chat)
            chat->addChatMessage(line);
    }
}

void RoomDetailCtrl::storeChatMessage(const QJsonObject &data)
{
    if (ChatViewController *chat = ChatViewController::of(this))
        chat->addChatMessage(data);
    // The store keeps the last five lines of this room under this room's own id (a message need not name
    // its room).
    while (_chatMsgArr.size() >= kStoredChatLines)
        _chatMsgArr.removeFirst();
    _chatMsgArr.append(data);
    _chatDic.insert(textForm(m_roomId), _chatMsgArr);
    DataUtil::setCurFiveMessages(RavaveTools::jsonStringFromDictionary(_chatDic));
}

void RoomDetailCtrl::appHasGoneInForeground()
{
    // The application went to the background.
    if (_roomStatus == StatusPlaying)
        closeVideoSocket();
}

void RoomDetailCtrl::appInForeground()
{
    if (m_player) {
        m_player->play();
        if (m_player2)
            m_player2->play();
    } else if (_roomStatus == StatusPlaying) {
        playWsVideo();
    } else {
        playCdnVideo();
        closeVideoSocket();
    }
}

void RoomDetailCtrl::keyboardDown()
{
    // Later, not now: the keyboard may be hiding because the bar itself is closing.
    if (_chatView)
        _chatView->deleteLater();
    _chatView.clear();
}

} // namespace clawplay
