/*
 * Serves one video client from its greeting to its disconnection. The first accepted greeting
 * creates the camera feed, whose units then arrive in sendUnit() and leave as binary frames, laid
 * out according to the end marker, the NAL split and the current mode. The test controls pause the
 * feed, switch the mode or put frames of their own between the units. What ties them together is
 * the flag telling whether the delimiter of the next unit is already out: whatever disturbs the
 * sequence clears it.
 */
#include "video/VideoSocketSession.h"

#include "BackendServer.h"
#include "video/AnnexB.h"
#include "video/CameraFeed.h"
#include "video/MachineScene.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <chrono>

namespace backend {

namespace {

const QByteArray kDelimiter = QByteArray::fromHex("0000000109f0"); // access unit delimiter, any slice types
const QByteArray kShortStartCode = QByteArray::fromHex("000001");

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The socket is the parent, so the session dies with it after a disconnect. The 64-byte minimum
// also keeps the cutting loops moving, since a step of 0 would never end.
VideoSocketSession::VideoSocketSession(BackendServer &server, QWebSocket *socket, QString machineId,
                                       int camera, const CameraOptions &options, int chunkBytes,
                                       bool endMarker)
    : QObject(socket), m_server(server), m_socket(socket), m_machineId(std::move(machineId)),
      m_camera(camera), m_options(options), m_chunkBytes(qMax(64, chunkBytes)), m_endMarker(endMarker)
{
    connect(socket, &QWebSocket::textMessageReceived, this, &VideoSocketSession::greeted);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
}

VideoSocketSession::~VideoSocketSession() = default;

void VideoSocketSession::greeted(const QString &text)
{
    if (m_feed)
        return; // later texts mean nothing to the video server
    // Kept before the session check, so the text of a refused client can be read as well.
    m_greeting = text.toUtf8();
    // Text that is not a JSON object yields empty ids, which then go through the same check.
    const QJsonObject greeting = QJsonDocument::fromJson(m_greeting).object();
    const QString uid = greeting.value(QStringLiteral("uid")).toString();
    const QString session = greeting.value(QStringLiteral("session_id")).toString();
    const bool open = m_server.state().value(QStringLiteral("videoOpenAccess")).toBool();
    if (!open && !m_server.isValidSession(uid, session)) {
        m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("invalid session"));
        return;
    }
    // The feed doubles as the mark of an accepted greeting. It is connected before it starts, so
    // no unit is missed.
    m_feed = new CameraFeed(MachineScene::of(m_server), m_machineId, m_camera, m_options, this);
    connect(m_feed, &CameraFeed::unitReady, this,
            [this](const QByteArray &unit, bool, quint64 frame, qint64) { sendUnit(unit, frame); });
    if (!m_feed->start())
        m_socket->close(QWebSocketProtocol::CloseCodeAbnormalDisconnection, QStringLiteral("no encoder"));
}

void VideoSocketSession::sendUnit(const QByteArray &unit, quint64 frame)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Both substitute modes return before onUnitSent, so their frames leave no send time.
    if (m_mode == Mode::NoStartCodes) {
        sendJunk();
        return;
    }
    if (m_mode == Mode::DeclaredSize) {
        m_socket->sendBinaryMessage(annexb::declaredPictureUnit(m_declaredSize));
        return;
    }
    if (!m_endMarker && m_nalUnitPerFrame) {
        // Each unit opens with a delimiter, as encoders write it for such relays.
        const QList<QByteArray> nals = annexb::splitNalUnits(unit);
        // The low five bits of the first byte are the NAL type, and 9 is the delimiter. If the
        // encoder wrote one, the loop below sends it and none is added.
        if (nals.isEmpty() || nals.first().isEmpty() || (nals.first().at(0) & 0x1F) != 9)
            m_socket->sendBinaryMessage(kDelimiter);
        for (const QByteArray &nal : nals)
            m_socket->sendBinaryMessage(QByteArray::fromHex("00000001") + nal);
    } else if (!m_endMarker) {
        // With 16384-byte chunks a unit of 40000 bytes leaves as 16384, 16384 and 7232; just the
        // first frame opens with the encoder's start code.
        for (qsizetype at = 0; at < unit.size(); at += m_chunkBytes)
            m_socket->sendBinaryMessage(unit.mid(at, m_chunkBytes));
    }
    if (!m_endMarker) {
        // The time of sending is when the bytes reach the network, not when they are queued for it.
        m_socket->flush();
        if (onUnitSent)
            onUnitSent(frame, steadyNs());
        return;
    }
    QByteArray body;
    body.reserve(unit.size() + 64);
    // Needed when no earlier unit has announced this one, as at the start or after a control
    // cleared the flag.
    if (!m_delimiterSent)
        body.append(kDelimiter);
    for (const QByteArray &nal : annexb::splitNalUnits(unit)) {
        // The encoder's own delimiters are dropped, as kDelimiter already opens the unit.
        if (nal.isEmpty() || (nal.at(0) & 0x1F) == 9)
            continue;
        body.append(kShortStartCode).append(nal);
    }
    // Cut into frames; only the first may begin with a 4-byte start code (3-byte codes and emulation
    // prevention keep every other cut from looking like one).
    for (qsizetype at = 0; at < body.size(); at += m_chunkBytes)
        m_socket->sendBinaryMessage(body.mid(at, m_chunkBytes));
    // Ends this unit for the client at once and opens the next, which therefore must not bring its
    // own.
    m_socket->sendBinaryMessage(kDelimiter);
    m_delimiterSent = true;
    m_socket->flush();
    if (onUnitSent)
        onUnitSent(frame, steadyNs());
}

void VideoSocketSession::sendJunk()
{
    // Half a megabyte per frame that never begins with a start code: a unit that never ends.
    QByteArray junk(512 * 1024, Qt::Uninitialized);
    // A xorshift generator; its state carries over between calls, so successive frames differ.
    for (char &c : junk) {
        m_noise ^= m_noise << 13;
        m_noise ^= m_noise >> 17;
        m_noise ^= m_noise << 5;
        c = char(m_noise & 0xFF);
    }
    // A start code begins with 00, so this fixed first byte rules one out whatever the noise gave.
    junk[0] = char(0x5A);
    m_socket->sendBinaryMessage(junk);
}

void VideoSocketSession::closeConnection()
{
    if (m_socket)
        m_socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("closed by test control"));
}

void VideoSocketSession::stall(int ms)
{
    if (m_feed)
        m_feed->setPaused(true);
    // The timer is bound to this session and lapses if the session is destroyed first. With 0 or
    // less, the pause lasts until resume() is called.
    if (ms > 0)
        QTimer::singleShot(ms, this, &VideoSocketSession::resume);
}

void VideoSocketSession::resume()
{
    if (m_feed)
        m_feed->setPaused(false);
}

void VideoSocketSession::sendGarbage(int frames)
{
    if (!m_socket)
        return;
    for (int i = 0; i < frames; ++i) {
        // A 4-byte start code and the header of a keyframe slice (0x65, type 5), followed by 2000
        // bytes of noise: 2005 bytes that look like a unit's start but hold no real picture.
        QByteArray frame = QByteArray::fromHex("0000000165");
        for (int j = 0; j < 2000; ++j) {
            m_noise ^= m_noise << 13;
            m_noise ^= m_noise >> 17;
            m_noise ^= m_noise << 5;
            frame.append(char(m_noise & 0xFF));
        }
        m_socket->sendBinaryMessage(frame);
    }
    m_delimiterSent = false; // the next real unit needs its own start
}

void VideoSocketSession::sendOversized(qint64 bytes)
{
    if (!m_socket)
        return;
    // Held between 4 bytes, the room the start code needs, and 64 MiB; a request for 0 sends the
    // start code alone.
    QByteArray frame(qsizetype(qBound<qint64>(4, bytes, qint64(64) * 1024 * 1024)), char(0x5A));
    frame.replace(0, 4, QByteArray::fromHex("00000001"));
    m_socket->sendBinaryMessage(frame);
}

void VideoSocketSession::setMode(Mode mode)
{
    m_mode = mode;
    // Frames of another mode may have followed the last delimiter, so the next normal unit opens
    // with a fresh one.
    m_delimiterSent = false;
}

void VideoSocketSession::setDeclaredSize(QSize size)
{
    m_declaredSize = size;
    setMode(Mode::DeclaredSize);
}

} // namespace backend
