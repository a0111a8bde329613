/*
 * Sends one camera to one HTTP client as an endless FLV stream. start() creates the feed and
 * queues the response and file headers; each encoded unit is then rewrapped as a video tag and
 * appended to m_pending, which pump() drains into the socket. New units and a 20 ms timer both
 * call pump(), so stalls and rate limits act in that one place. The session is a child of its
 * socket and deletes itself on disconnect.
 */
#include "video/FlvStreamSession.h"

#include "BackendServer.h"
#include "video/AnnexB.h"
#include "video/CameraFeed.h"
#include "video/MachineScene.h"

#include <QTcpSocket>

namespace backend {

namespace {

constexpr qsizetype kMaxBacklog = 64 * 1024 * 1024;

// Appends the low `bytes` bytes of value, highest first: 300 in 3 bytes gives 00 01 2C.
void putBe(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// avcC record with 4-byte NAL lengths.
QByteArray avcRecord(const QByteArray &sps, const QByteArray &pps)
{
    QByteArray r;
    // Version 1, then profile, compatibility and level copied from behind the SPS header byte.
    // 0xFF holds the NAL length size minus one (3) under set reserved bits, and 0xE1 likewise a
    // count of one SPS.
    r.append(char(1)).append(sps.mid(1, 3)).append(char(0xFF)).append(char(0xE1));
    putBe(r, quint64(sps.size()), 2);
    r.append(sps).append(char(1));
    putBe(r, quint64(pps.size()), 2);
    r.append(pps);
    return r;
}

} // namespace

FlvStreamSession::FlvStreamSession(BackendServer &server, QTcpSocket *socket, QString machineId, int camera,
                                   const CameraOptions &options)
    : QObject(socket), m_socket(socket), m_server(server), m_machineId(std::move(machineId)),
      m_camera(camera), m_options(options)
{
    m_pump.setInterval(20);
    connect(&m_pump, &QTimer::timeout, this, &FlvStreamSession::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // deleteLater() acts only once control is back in the event loop, so the feed is paused
        // first to stop encoding at once.
        if (m_feed)
            m_feed->setPaused(true);
        deleteLater();
    });
}

FlvStreamSession::~FlvStreamSession() = default;

bool FlvStreamSession::start()
{
    m_feed = new CameraFeed(MachineScene::of(m_server), m_machineId, m_camera, m_options, this);
    connect(m_feed, &CameraFeed::unitReady, this,
            [this](const QByteArray &unit, bool key, quint64, qint64 ptsMs) { unitReady(unit, key, ptsMs); });
    // Nothing has been queued yet, so the client can still get an ordinary error reply.
    if (!m_feed->start()) {
        BackendServer::writeReply(m_socket, Reply::text("no encoder", 503));
        return false;
    }
    m_pending = "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nCache-Control: no-cache\r\n"
                "Connection: close\r\n\r\n";
    // FLV header (video only) and the first "previous tag size".
    m_pending.append(QByteArray::fromHex("464c56010100000009"
                                         "00000000"));
    pump();
    m_pump.start();
    return true;
}

void FlvStreamSession::appendTag(quint8 type, qint64 timestampMs, const QByteArray &data)
{
    QByteArray tag;
    tag.reserve(15 + data.size());
    tag.append(char(type));
    putBe(tag, quint64(data.size()), 3);
    // FLV stores the low 24 bits of the time first and the top 8 in a separate byte after them:
    // 0x01234567 is written 23 45 67 01.
    putBe(tag, quint64(timestampMs) & 0xFFFFFF, 3);
    tag.append(char((timestampMs >> 24) & 0xFF));
    putBe(tag, 0, 3);
    tag.append(data);
    // The closing size covers the 11 header bytes and the data, but not itself: 100 bytes of data
    // give 111.
    putBe(tag, quint64(11 + data.size()), 4);
    m_pending.append(tag);
    if (m_pending.size() > kMaxBacklog)
        closeConnection(); // a viewer that stopped reading
}

void FlvStreamSession::unitReady(const QByteArray &unit, bool key, qint64 ptsMs)
{
    const QList<QByteArray> nals = annexb::splitNalUnits(unit);
    QByteArray sps;
    QByteArray pps;
    QByteArray body;
    // The high half says key (1) or inter picture (2), the low 7 means AVC. The next byte is 1 for
    // picture data and 0 for the decoder configuration.
    body.append(char(key ? 0x17 : 0x27)).append(char(1));
    putBe(body, 0, 3); // composition time
    for (const QByteArray &nal : nals) {
        if (nal.isEmpty())
            continue;
        const int type = nal.at(0) & 0x1F;
        // Parameter sets (7, 8) travel in the configuration record and delimiters (9) are dropped;
        // other units go into the body, with a length in place of the start code.
        if (type == 7) {
            sps = nal;
        } else if (type == 8) {
            pps = nal;
        } else if (type != 9) {
            putBe(body, quint64(nal.size()), 4);
            body.append(nal);
        }
    }
    // A decoder needs the configuration before any picture, so units are discarded until one
    // brings both parameter sets. It is sent once per connection.
    if (!m_sentConfig) {
        if (sps.isEmpty() || pps.isEmpty())
            return; // wait for the first key frame
        QByteArray config;
        config.append(char(0x17)).append(char(0));
        putBe(config, 0, 3);
        config.append(avcRecord(sps, pps));
        appendTag(9, ptsMs, config);
        m_sentConfig = true;
    }
    appendTag(9, ptsMs, body);
    pump();
}

void FlvStreamSession::pump()
{
    if (!m_socket || m_stalled || m_pending.isEmpty())
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    qsizetype budget = m_pending.size();
    if (m_rate > 0) {
        // Slow delivery: a share of the rate per pump tick, and nothing while earlier bytes wait.
        if (m_socket->bytesToWrite() > 0)
            return;
        // At 50000 bytes per second and a 20 ms interval this is 1000 bytes. The minimum of 1
        // keeps very low rates from rounding down to no progress.
        budget = qMax<qsizetype>(1, m_rate * m_pump.interval() / 1000);
    }
    const qsizetype n = qMin(budget, m_pending.size());
    m_socket->write(m_pending.constData(), n);
    m_pending.remove(0, n);
}

void FlvStreamSession::stall(int ms, bool burst)
{
    m_stalled = true;
    // In a burst the camera runs on and m_pending grows until resume() lets it out.
    if (!burst && m_feed)
        m_feed->setPaused(true); // hold the camera as well: nothing piles up
    if (ms > 0)
        QTimer::singleShot(ms, this, &FlvStreamSession::resume);
}

void FlvStreamSession::resume()
{
    m_stalled = false;
    if (m_feed)
        m_feed->setPaused(false);
    pump();
}

void FlvStreamSession::setRate(qint64 bytesPerSecond)
{
    m_rate = qMax<qint64>(0, bytesPerSecond);
    pump();
}

void FlvStreamSession::closeConnection()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

} // namespace backend
