#include "room/SocketController.h"

#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/FrameSlot.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/H264ParameterSets.h"
#include "platform/media/VideoSurface.h"
#include "platform/net/WebSocketClient.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QtEndian>

#include <cstring>

namespace clawplay {

const QString SocketController::kStatusConnecting = QStringLiteral("connecting");
const QString SocketController::kStatusOpen = QStringLiteral("open");
const QString SocketController::kStatusClosing = QStringLiteral("closing");
const QString SocketController::kStatusClosed = QStringLiteral("closed");
const QString SocketController::kStatusUnknown = QStringLiteral("unknown");

namespace {

constexpr qsizetype kInitialOutputBytes = 480'000;

// Parameter sets that parse but describe pictures beyond what the decoder takes: no picture of the stream
// can ever be shown.
bool refusedBySize(const QByteArray &sps)
{
    const std::optional<QSize> size = H264ParameterSets::pictureSize(sps);
    return size && qint64(size->width()) * size->height() > H264Decoder::kMaxPicturePixels;
}

} // namespace

void SocketController::ThreadStopper::operator()(QThread *thread) const
{
    thread->quit();
    thread->wait();
    delete thread;
}

SocketController &SocketController::share()
{
    // Created once, on first use; thread-safe by the language's rule for local statics. It lives for the
    // whole run, like the application.
    static SocketController *instance = new SocketController;
    return *instance;
}

SocketController::SocketController(QObject *parent) : SocketController(H264Decoder::StatusSource(), parent) {}

SocketController::SocketController(H264Decoder::StatusSource decodeStatusSource, QObject *parent)
    : QObject(parent), m_decodeStatusSource(std::move(decodeStatusSource)), m_decodeThread(new QThread)
{
    m_decodeThread->setObjectName(QStringLiteral("VideoSocketDecode"));
    m_decodeContext = new QObject;
    m_decodeContext->moveToThread(m_decodeThread.get());
    m_decodeThread->start();
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_quietTimer, &QTimer::timeout, this, &SocketController::endUnitAfterQuietGap);
    m_stallTimer.setSingleShot(true);
    QObject::connect(&m_stallTimer, &QTimer::timeout, this, &SocketController::webSocketDidStall);
}

SocketController::~SocketController()
{
    if (webSocket) {
        QObject::disconnect(webSocket, nullptr, this, nullptr);
        delete webSocket;
    }
    m_decodeThread.reset(); // waits for the unit being decoded; later queued units are dropped
    delete m_decodeContext;
}

void SocketController::setUrl(const QString &url, const QString &gameId_, const QJsonValue &wawajiId,
                              const QString &cameraId)
{
    addr = url;
    gameId = gameId_;
    waId = wawajiId;
    caId = cameraId;
}

void SocketController::connect()
{
    // The socket belongs to the main thread; opening from there, asynchronously, keeps the caller's order.
    QMetaObject::invokeMethod(this, &SocketController::initSocket, Qt::QueuedConnection);
}

void SocketController::replay()
{
    QMetaObject::invokeMethod(this, &SocketController::initSocket, Qt::QueuedConnection);
}

void SocketController::resetStream()
{
    data.reset();
    disConnect();
    m_previousFrameBytes = 0;
    m_cutFrameBytes = 0;
    m_unitsInOwnFrame = 0;
    m_lastUnitAt.invalidate();
    m_frameIntervalMs = 0;
}

void SocketController::initSocket()
{
    resetStream();
    if (m_firstInit) {
        m_firstInit = false;
        socketRetryTimes = 0;
        maxRetryTimes = 2;
        // decodeFailTimes starts at 30 on the decoding thread.
    }
    m_disconnected = false;
    webSocket = new WebSocketClient(this);
    QObject::connect(webSocket, &WebSocketClient::opened, this, &SocketController::webSocketDidOpen);
    QObject::connect(webSocket, &WebSocketClient::binaryMessage, this,
                     &SocketController::webSocketDidReceiveBinary);
    QObject::connect(webSocket, &WebSocketClient::failed, this, &SocketController::webSocketDidFail);
    QObject::connect(webSocket, &WebSocketClient::closed, this, &SocketController::webSocketDidClose);
    // Text frames from the video server mean nothing to the client. A frame or message larger than a whole
    // unit can be is refused before it is read (the connection closes, and the retry rule follows).
    webSocket->setMaxIncomingSize(kMaxIncomingBytes, kMaxIncomingBytes);
    webSocket->open(QUrl(addr), kOpenTimeoutMs);
    reportSocket(QStringLiteral("videoSocketOpen"));
}

void SocketController::disConnect()
{
    if (webSocket) {
        QObject::disconnect(webSocket, nullptr, this, nullptr);
        webSocket->close();
        webSocket->deleteLater();
        webSocket = nullptr;
    }
    m_quietTimer.stop();
    m_stallTimer.stop();
    m_disconnected = true;
    // The pictures of this connection end here: a picture decoding now is not written over the one its
    // layer shows. Those of a connection the server ended are still shown (finishStream).
    if (m_lastSlot && m_lastSlotGeneration != m_endedGeneration)
        m_lastSlot->close();
    ++m_generation;
    // Queued behind the units already handed over: the session is released only between decodes.
    QMetaObject::invokeMethod(
        m_decodeContext, [this] { clearDecoder(); }, Qt::QueuedConnection);
}

void SocketController::reconnect()
{
    QMetaObject::invokeMethod(
        m_decodeContext, [this] { decodeFailTimes = 30; }, Qt::QueuedConnection);
    disConnect();
    initSocket();
    reportSocket(QStringLiteral("videoSocketReconnect"));
}

void SocketController::setGLPlayerPresentView(QWidget *view)
{
    m_presentView = view;
}

void SocketController::removeGLlayer()
{
    after(1000, this, [this] {
        if (m_previousLayer) {
            m_previousLayer->hide();
            m_previousLayer->deleteLater();
        }
        m_previousLayer = nullptr;
    });
}

QString SocketController::getConnectStatus() const
{
    // Without a connection object: "connecting" before the first one, "closed" once disConnect ended one.
    const int state = webSocket ? webSocket->readyState() : (m_disconnected ? 3 : 0);
    switch (state) {
    case 0:
        return kStatusConnecting;
    case 1:
        return kStatusOpen;
    case 2:
        return kStatusClosing;
    case 3:
        return kStatusClosed;
    default:
        return kStatusUnknown;
    }
}

void SocketController::sendMsg(const QString &message)
{
    QString error;
    bool sent = false;
    if (webSocket) {
        const WebSocketClient::Result result = webSocket->sendText(message);
        sent = result.ok();
        error = result.error();
    }
    if (sent)
        return;
    // The session token never reaches the analytics service.
    QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    object.remove(QStringLiteral("session_id"));
    QJsonObject parameters{{QStringLiteral("msg"), object.isEmpty()
                                                       ? QString()
                                                       : QString::fromUtf8(QJsonDocument(object).toJson())}};
    if (!error.isEmpty())
        parameters.insert(QStringLiteral("error"), error);
    reportSocket(QStringLiteral("videoSocketSendMsgError"), parameters);
}

void SocketController::webSocketDidOpen()
{
    const QJsonObject greeting{
        {QStringLiteral("wawaji_id"), waId},         {QStringLiteral("cam_id"), caId},
        {QStringLiteral("uid"), DataUtil::userID()}, {QStringLiteral("session_id"), DataUtil::uuid()},
        {QStringLiteral("game_id"), gameId},
    };
    sendMsg(QString::fromUtf8(QJsonDocument(greeting).toJson(QJsonDocument::Indented)));
    reportSocket(QStringLiteral("videoSockeConnectSuccess"));
    removeGLlayer();
    addDrawingLayer();
    // A server that accepts and then sends nothing is a failure too.
    m_stallTimer.start(kOpenTimeoutMs);
}

void SocketController::addDrawingLayer()
{
    if (!m_presentView)
        return;
    if (m_previousLayer) // a removal still pending from an earlier switch: that layer is hidden already
        m_previousLayer->deleteLater();
    m_previousLayer = m_currentLayer;
    auto *layer = new VideoSurface(m_presentView);
    layer->setScaling(VideoSurface::Scaling::AspectFit);
    layer->setGeometry(0, 0, m_presentView->width(), m_presentView->height());
    layer->show();
    layer->raise();
    m_currentLayer = layer;
}

void SocketController::webSocketDidReceiveBinary(const QByteArray &frame)
{
    socketRetryTimes = 0;
    m_quietTimer.stop();
    if (webSocket)
        m_stallTimer.start(stallTimeoutMs());
    // A frame that begins inside a NAL unit shows that the frame before it was cut from a longer stretch of
    // the stream (a relay's blocks, or a unit sent in several frames): a frame that long may always be cut.
    const bool beginsNal =
        frame.startsWith(QByteArrayLiteral("\0\0\1")) || frame.startsWith(QByteArrayLiteral("\0\0\0\1"));
    const qsizetype previousFrame = std::exchange(m_previousFrameBytes, frame.size());
    if (!beginsNal && previousFrame > 0 && !frame.isEmpty())
        m_cutFrameBytes = m_cutFrameBytes > 0 ? qMin(m_cutFrameBytes, previousFrame) : previousFrame;
    const qsizetype pendingBefore = data.pendingBytes();
    data.append(frame, [this](AccessUnit &&unit) { handOver(std::move(unit), false); });
    // Measured once the frame is in: a frame that begins the next unit first completes the one before it.
    if (data.pendingBytes() > kMaxUnitBytes)
        data.dropUntilNextUnit();
    // Units that each came in one frame of their own, in a row: the frame that began the unit before this
    // one held all of it.
    const bool beganUnit = data.pendingBytes() == frame.size();
    if (beganUnit && pendingBefore > 0 && pendingBefore == previousFrame)
        m_unitsInOwnFrame = qMin(m_unitsInOwnFrame + 1, 1000);
    else if (!beganUnit || pendingBefore > 0)
        m_unitsInOwnFrame = 0;
    // The bytes received may end on a whole picture: it holds as many slices as the last picture (any
    // number, for the first), the frame is not as long as frames that were cut, and units begin at the
    // front of frames (where a server cuts its stream anywhere, a unit ends inside a frame, and is complete
    // at once when the next one begins there). The frames of one unit arrive back to back, so a short quiet
    // gap tells whether more of it is on the way; where every unit has come in a frame of its own, the gap
    // is only until the frames received already are handled. A wrong guess costs no picture if it is a key
    // picture: the whole unit is decoded again when it is complete.
    const bool allSlices = data.pendingHasPicture() &&
                           (data.lastUnitSlices() == 0 || data.pendingSlices() >= data.lastUnitSlices());
    const bool mayBeCut =
        (m_cutFrameBytes > 0 && frame.size() >= m_cutFrameBytes) || data.unitBeganInsidePiece();
    if (allSlices && !mayBeCut)
        m_quietTimer.start(m_unitsInOwnFrame >= kUnitsInOwnFrameTrusted ? 0 : kQuietGapMs);
}

void SocketController::endUnitAfterQuietGap()
{
    if (!data.pendingHasPicture())
        return; // a delimiter or parameter sets alone wait for their picture
    AccessUnit unit = data.peekPending();
    if (!unit.isEmpty())
        handOver(std::move(unit), true);
}

void SocketController::finishStream()
{
    // The last unit and the pictures the decoder holds for reordering are still shown on the current
    // layer, until the next connection draws.
    endUnitAfterQuietGap();
    m_endedGeneration = m_generation.load();
    QMetaObject::invokeMethod(
        m_decodeContext, [this, generation = m_endedGeneration.load()] { endOfStream(generation); },
        Qt::QueuedConnection);
}

void SocketController::handOver(AccessUnit &&unit, bool peeked)
{
    if (unit.replacesPeeked()) {
        // Not a new picture: the rest of one handed over already.
    } else if (m_lastUnitAt.isValid()) {
        const double interval = double(qMin<qint64>(m_lastUnitAt.restart(), 1000));
        m_frameIntervalMs = m_frameIntervalMs > 0 ? 0.9 * m_frameIntervalMs + 0.1 * interval : interval;
    } else {
        m_lastUnitAt.start();
    }
    const quint64 generation = m_generation;
    m_queuedBytes += unit.size();
    QMetaObject::invokeMethod(
        m_decodeContext,
        [this, unit = std::move(unit), generation, peeked] { decodeFile(unit, generation, peeked); },
        Qt::QueuedConnection);
}

int SocketController::stallTimeoutMs() const
{
    return qMax(kMinStallMs, int(kStallFrameIntervals * m_frameIntervalMs));
}

void SocketController::webSocketDidStall()
{
    if (!webSocket)
        return;
    reportSocket(QStringLiteral("videoSockeConnectFail"),
                 QJsonObject{{QStringLiteral("error"),
                              QStringLiteral("No video data for %1 ms.").arg(m_stallTimer.interval())}});
    afterFailure();
}

void SocketController::webSocketDidFail(const QString &error)
{
    reportSocket(QStringLiteral("videoSockeConnectFail"), QJsonObject{{QStringLiteral("error"), error}});
    afterFailure();
}

void SocketController::webSocketDidClose(int, const QString &)
{
    reportSocket(QStringLiteral("videoSocketClose"));
    finishStream();
    if (webSocket) {
        QObject::disconnect(webSocket, nullptr, this, nullptr);
        webSocket->deleteLater();
        webSocket = nullptr;
        m_disconnected = true; // the state reads "closed", not "connecting"
    }
    afterFailure();
}

void SocketController::afterFailure()
{
    m_quietTimer.stop();
    m_stallTimer.stop();
    ++socketRetryTimes;
    if (socketRetryTimes < maxRetryTimes)
        reconnect();
    else
        postSwitchCdn();
}

void SocketController::postSwitchCdn()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSwitchCdnNotification));
}

void SocketController::reportSocket(const QString &event, const QJsonObject &parameters)
{
    TalkingDataManager::shareInstance().sendSocketMessage(
        event, DataUtil::userID(), parameters.isEmpty() ? TalkingDataManager::Parameters() : parameters);
}

void SocketController::reportDecoderStatus(int status)
{
    TalkingDataManager::shareInstance().sendDecoderMessage(
        QStringLiteral("VTDecompressionSessionStatus"), DataUtil::userID(),
        QJsonObject{{QStringLiteral("status"), QString::number(status)}});
}

void SocketController::deliverPicture(const std::shared_ptr<FrameSlot> &slot, quint64 generation)
{
    slot->acknowledge();
    if (generation != m_generation && generation != m_endedGeneration)
        return;
    m_lastSlot = slot;
    m_lastSlotGeneration = generation;
    if (!m_currentLayer)
        return;
    m_currentLayer->setPicture(std::shared_ptr<const FrameSlot>(slot));
    Q_EMIT pictureShown();
}

QImage SocketController::lastPicture() const
{
    return m_lastSlot ? m_lastSlot->picture() : QImage();
}

void SocketController::waitForDecoder()
{
    QMetaObject::invokeMethod(
        m_decodeContext, [] {}, Qt::BlockingQueuedConnection);
}

const uint8_t *SocketController::findNalStartCode(const uint8_t *p, const uint8_t *end)
{
    return AccessUnitAssembler::findStartCode(p, end);
}

SocketController::ConvertedUnit SocketController::convertUnit(const QByteArray &unit)
{
    ConvertedUnit out;
    convertUnit(unit, out);
    return out;
}

void SocketController::convertUnit(const QByteArray &unit, ConvertedUnit &out)
{
    out.lengthPrefixed.resize(0); // keeps the capacity
    out.sps.clear();
    out.pps.clear();
    out.keyPicture = false;
    out.hasPicture = false;
    if (out.lengthPrefixed.capacity() < kInitialOutputBytes)
        out.lengthPrefixed.reserve(kInitialOutputBytes);
    const auto *begin = reinterpret_cast<const uint8_t *>(unit.constData());
    const uint8_t *end = begin + unit.size();
    const uint8_t *p = findNalStartCode(begin, end);
    for (;;) {
        while (p < end && *p == 0)
            ++p;
        if (p < end) // the 01 of the start code
            ++p;
        if (p >= end)
            break;
        const uint8_t *next = findNalStartCode(p, end);
        const qsizetype length = next - p;
        if (length > 0) {
            const int type = p[0] & 0x1F;
            if (type == 7) {
                if (out.sps.isEmpty())
                    out.sps = QByteArray(reinterpret_cast<const char *>(p), length);
            } else if (type == 8) {
                if (out.pps.isEmpty())
                    out.pps = QByteArray(reinterpret_cast<const char *>(p), length);
            } else {
                if (type == 5)
                    out.keyPicture = true;
                if (type == 1 || type == 2 || type == 5)
                    out.hasPicture = true;
                const quint32 be = qToBigEndian(quint32(length));
                // QByteArray grows to fit: no unit is ever cut or written past the end.
                out.lengthPrefixed.append(reinterpret_cast<const char *>(&be), 4);
                out.lengthPrefixed.append(reinterpret_cast<const char *>(p), length);
            }
        }
        p = next;
    }
}

void SocketController::decodeFile(const AccessUnit &unit, quint64 generation, bool peeked)
{
    const qsizetype waiting = m_queuedBytes -= unit.size(); // bytes of the units queued behind this one
    if (generation != m_generation && generation != m_endedGeneration)
        return; // handed over before a disConnect
    auto skip = [this] { ++m_unitsSkipped; };
    if (unit.replacesPeeked()) {
        // The unit peeked before went on: what its decode gave is void, and the decoder, which took a unit
        // cut short, is not to be trusted with the next one (a flush does not make it whole again). A new
        // session decodes a key picture again; a picture that refers to others cannot be decoded again, so
        // the pictures up to the next key picture are passed over, as for any new session.
        const std::optional<PeekedUnit> cut = std::exchange(m_peeked, std::nullopt);
        if (cut && cut->decoded) {
            flushDecoder(generation); // the pictures it held for reordering before that one
            _deocderSession.reset();
            m_hasSession = false;
        }
    } else {
        settlePeekedUnit();
    }
    // The unit's frames were not copied on the main thread; a unit of several frames is gathered here.
    convertUnit(unit.bytes(m_unitBytes), m_output);
    if (waiting >= kMaxQueuedBytes)
        m_catchingUp = true;
    if (m_catchingUp) {
        if (!m_output.keyPicture)
            return skip(); // the pictures it refers to were passed over too
        m_catchingUp = false;
    }
    // Parameter sets stay until new ones replace them: encoders write each in a NAL unit of its own and
    // repeat them only at key pictures.
    if (!m_output.sps.isEmpty())
        _sps = m_output.sps;
    if (!m_output.pps.isEmpty())
        _pps = m_output.pps;
    if (_deocderSession && (_sps != m_sessionSps || _pps != m_sessionPps)) {
        // Another size or profile: its pictures cannot be decoded with the old session, and none can be
        // decoded before its first key picture.
        if (!m_output.keyPicture)
            return skip();
        flushDecoder(generation);
        _deocderSession.reset();
        m_hasSession = false;
    }
    if (!m_output.hasPicture) {
        initH264Decoder(); // parameter sets alone may make the session; there is nothing to decode
        ++m_unitsDecoded;
        return;
    }
    if (!_deocderSession && !m_output.keyPicture)
        return skip(); // a session starts at a key picture; the pictures before it refer to missing ones
    if (initH264Decoder()) {
        const int status = decode(reinterpret_cast<const uint8_t *>(m_output.lengthPrefixed.constData()),
                                  std::size_t(m_output.lengthPrefixed.size()), generation);
        if (peeked)
            m_peeked =
                PeekedUnit{true, m_output.keyPicture,
                           status == H264Decoder::kStatusOk ? std::nullopt : std::optional<int>(status)};
        else if (status != H264Decoder::kStatusOk)
            decodeFailed(status);
    }
    ++m_unitsDecoded;
}

void SocketController::settlePeekedUnit()
{
    const std::optional<PeekedUnit> peeked = std::exchange(m_peeked, std::nullopt);
    if (peeked && peeked->failure)
        decodeFailed(*peeked->failure);
}

void SocketController::endOfStream(quint64 generation)
{
    settlePeekedUnit();
    flushDecoder(generation);
}

bool SocketController::initH264Decoder()
{
    if (_deocderSession)
        return true;
    if (_sps.isEmpty() || _pps.isEmpty())
        return false;
    if (_sps == m_refusedSps && _pps == m_refusedPps)
        return false; // refused and reported already: the units that follow are passed over quietly
    _deocderSession = H264Decoder::create(_sps, _pps, m_decodeStatusSource);
    m_hasSession = _deocderSession != nullptr;
    if (m_hasSession) {
        m_sessionSps = _sps;
        m_sessionPps = _pps;
    } else if (refusedBySize(_sps)) {
        // Pictures too large to decode: the stream would stay black, so it fails as damaged data does and
        // the room shows the streams instead. Reported once for these parameter sets, not once per unit.
        m_refusedSps = _sps;
        m_refusedPps = _pps;
        failDecoding(H264Decoder::kStatusBadData);
    }
    return m_hasSession;
}

void SocketController::failDecoding(int status)
{
    QMetaObject::invokeMethod(
        this,
        [this, status] {
            reportDecoderStatus(status);
            postSwitchCdn();
        },
        Qt::QueuedConnection);
}

void SocketController::flushDecoder(quint64 generation)
{
    if (!_deocderSession)
        return;
    _deocderSession->flush([this, generation](const AVFrame *frame) { showPicture(frame, generation); });
}

void SocketController::showPicture(const AVFrame *frame, quint64 generation)
{
    ++m_decodedPictures;
    if (!m_slot || m_slotGeneration != generation) {
        m_slot = std::make_shared<FrameSlot>();
        m_slotGeneration = generation;
    }
    // Converted at once, on this thread, while its pixels are still in the cache; the decoder's buffer is
    // free again for the next unit. A picture the main thread has not drawn yet is never shown now: this
    // one takes its place.
    if (!m_slot->write(m_frameConverter, frame))
        return;
    ++m_convertedPictures;
    if (m_slot->requestWake())
        QMetaObject::invokeMethod(
            this, [this, slot = m_slot, generation] { deliverPicture(slot, generation); },
            Qt::QueuedConnection);
}

int SocketController::decode(const uint8_t *buffer, std::size_t size, quint64 generation)
{
    if (!buffer || size == 0 || !_deocderSession)
        return H264Decoder::kStatusOk;
    return _deocderSession->decodeFrames(
        buffer, size, [this, generation](const AVFrame *frame) { showPicture(frame, generation); });
}

void SocketController::decodeFailed(int status)
{
    if (status == H264Decoder::kStatusBadData || status == H264Decoder::kStatusInvalidSession) {
        failDecoding(status);
        return;
    }
    if (decodeFailTimes > 0) {
        --decodeFailTimes;
        return;
    }
    // The allowance is used up: drop the session (a unit with both parameter sets makes a new one).
    _deocderSession.reset();
    m_hasSession = false;
    failDecoding(status);
}

void SocketController::clearDecoder()
{
    m_catchingUp = false;
    m_peeked.reset();
    _deocderSession.reset();
    m_hasSession = false;
    _sps.clear();
    _pps.clear();
    m_sessionSps.clear();
    m_sessionPps.clear();
    m_refusedSps.clear();
    m_refusedPps.clear();
}

} // namespace clawplay
