#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <limits>
#include <memory>

// FLV streams of a test's own making, and a live server for them: FLV over HTTP from loopback, each tag sent
// when its time stamp comes, as a camera relay sends them. Header-only, for the player's tests and
// benchmarks.
namespace media_fixture {

struct FlvTag
{
    quint8 type = 0; // 8 audio, 9 video, 18 script data
    qint64 ms = 0;
    QByteArray data;

    bool isVideo() const { return type == 9 && !data.isEmpty(); }
    // A video tag that holds the decoder configuration (AVC packet type 0).
    bool isConfiguration() const { return isVideo() && data.size() > 1 && data.at(1) == 0; }
    bool isPicture() const { return isVideo() && !isConfiguration(); }
    bool isKeyPicture() const { return isPicture() && (uchar(data.at(0)) >> 4) == 1; }
};

// The tags of an FLV file (header and previous tag sizes left out).
inline QList<FlvTag> flvTags(const QByteArray &flv)
{
    QList<FlvTag> tags;
    const auto *p = reinterpret_cast<const uchar *>(flv.constData());
    qsizetype at = 13; // header (9 bytes) and the first previous tag size
    while (at + 11 <= flv.size()) {
        const qsizetype size = (qsizetype(p[at + 1]) << 16) | (p[at + 2] << 8) | p[at + 3];
        const qint64 ms = (qint64(p[at + 7]) << 24) | (p[at + 4] << 16) | (p[at + 5] << 8) | p[at + 6];
        if (at + 11 + size > flv.size())
            break;
        tags.append({quint8(p[at] & 0x1F), ms, flv.mid(at + 11, size)});
        at += 11 + size + 4;
    }
    return tags;
}

inline void appendBe(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// One tag with its previous tag size after it.
inline QByteArray flvTag(const FlvTag &tag, qint64 ms)
{
    QByteArray out;
    out.append(char(tag.type));
    appendBe(out, quint64(tag.data.size()), 3);
    appendBe(out, quint64(ms) & 0xFFFFFF, 3);
    out.append(char((ms >> 24) & 0xFF));
    appendBe(out, 0, 3);
    out.append(tag.data);
    appendBe(out, quint64(11 + tag.data.size()), 4);
    return out;
}

// The header of a video-only FLV stream and the first previous tag size.
inline QByteArray flvHeader()
{
    return QByteArray::fromHex("464c5601010000000900000000");
}

inline QByteArray flvFile(const QList<FlvTag> &tags)
{
    QByteArray out = flvHeader();
    for (const FlvTag &tag : tags)
        out.append(flvTag(tag, tag.ms));
    return out;
}

// A script-data tag ("onMetaData" and an array of `keys` distinct number entries named from `prefix`).
inline FlvTag scriptTag(int keys, const QByteArray &prefix = "k")
{
    QByteArray data;
    data.append(char(2));
    appendBe(data, 10, 2);
    data.append("onMetaData");
    data.append(char(8)); // ECMA array
    appendBe(data, quint64(keys), 4);
    for (int i = 0; i < keys; ++i) {
        const QByteArray key = prefix + QByteArray::number(i, 36);
        appendBe(data, quint64(key.size()), 2);
        data.append(key);
        data.append(char(0)); // number
        appendBe(data, 0, 8);
    }
    data.append(QByteArray::fromHex("000009")); // end of the array
    return {18, 0, data};
}

// The decoder configuration tag (avcC with one SPS and one PPS, 4-byte NAL lengths).
inline FlvTag configurationTag(const QByteArray &sps, const QByteArray &pps)
{
    QByteArray data = QByteArray::fromHex("1700000000");
    data.append(char(1)).append(sps.mid(1, 3)).append(char(0xFF)).append(char(0xE1));
    appendBe(data, quint64(sps.size()), 2);
    data.append(sps).append(char(1));
    appendBe(data, quint64(pps.size()), 2);
    data.append(pps);
    return {9, 0, data};
}

// Serves one FLV stream to every connection. By default each connection gets the stream from its beginning,
// each tag when its time stamp comes counted from the connection, and the connection is closed after the
// last tag. Joining live, the stream runs on the server's clock from its start, and a connection joins it
// where it is: after the tags that come before the first picture, it first gets the pictures since the
// last key picture at once (live-stream servers keep them so that a new viewer can decode at once), then
// each picture when it goes live. Looping, the stream starts again after its last picture with the time
// stamps going on, and never ends.
struct LiveFlvServerOptions
{
    bool joinLive = false;
    bool loop = false;
};

class LiveFlvServer final : public QObject
{
public:
    using Options = LiveFlvServerOptions;

    explicit LiveFlvServer(const QList<FlvTag> &tags, Options options = {}) : m_options(options)
    {
        // The configuration and script data at time 0 come first, at once; everything after is timed.
        for (const FlvTag &tag : tags) {
            const bool head =
                m_pictures.isEmpty() && tag.ms == 0 && (tag.isConfiguration() || tag.type == 18);
            (head ? m_head : m_pictures).append(tag);
        }
        if (m_pictures.size() > 1) {
            const qint64 span = m_pictures.last().ms - m_pictures.first().ms;
            m_period = span + span / (m_pictures.size() - 1);
        }
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    explicit LiveFlvServer(const QByteArray &flv, Options options = {}) : LiveFlvServer(flvTags(flv), options)
    {
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/live.flv").arg(m_server.serverPort()); }
    // Milliseconds since the server's clock started (joining live: the stream's time now).
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // The time stamp of the stream's first timed tag.
    qint64 firstPictureMs() const { return m_pictures.isEmpty() ? 0 : m_pictures.first().ms; }
    int connections() const { return m_connections; }

private:
    // The timed tag at `index` of the endless stream (looping) and its time stamp.
    const FlvTag &picture(qint64 index, qint64 *ms) const
    {
        const qsizetype n = m_pictures.size();
        const FlvTag &tag = m_pictures.at(qsizetype(index % n));
        *ms = tag.ms + (index / n) * m_period;
        return tag;
    }
    qint64 endIndex() const
    {
        return m_options.loop ? std::numeric_limits<qint64>::max() : m_pictures.size();
    }

    void serve(QTcpSocket *socket)
    {
        ++m_connections;
        socket->setParent(this);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nConnection: close\r\n\r\n");
        socket->write(flvHeader());
        for (const FlvTag &tag : std::as_const(m_head))
            socket->write(flvTag(tag, tag.ms));
        // The clock the pictures go by, from the first picture's time stamp at its start.
        const qint64 startedMs = m_options.joinLive ? 0 : m_clock.elapsed();
        auto next = std::make_shared<qint64>(0);
        if (m_options.joinLive && !m_pictures.isEmpty()) {
            // From the last key picture that is live now.
            qint64 ms = 0;
            for (qint64 i = 0; i < endIndex(); ++i) {
                if (picture(i, &ms).isKeyPicture() && ms - firstPictureMs() <= m_clock.elapsed())
                    *next = i;
                if (ms - firstPictureMs() > m_clock.elapsed())
                    break;
            }
        }
        auto *timer = new QTimer(socket);
        timer->setTimerType(Qt::PreciseTimer);
        auto send = [this, socket, timer, next, startedMs] {
            qint64 ms = 0;
            while (*next < endIndex() && !m_pictures.isEmpty()) {
                const FlvTag &tag = picture(*next, &ms);
                if (ms - firstPictureMs() > m_clock.elapsed() - startedMs)
                    break;
                socket->write(flvTag(tag, ms));
                ++*next;
            }
            if (*next >= endIndex()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        };
        connect(timer, &QTimer::timeout, socket, send);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        send();
        timer->start(2);
    }

    Options m_options;
    QList<FlvTag> m_head;     // what comes at once: configuration, script data
    QList<FlvTag> m_pictures; // the timed tags: pictures, and whatever else comes with them
    qint64 m_period = 0;      // of one pass of the pictures, looping
    QElapsedTimer m_clock;
    QTcpServer m_server;
    int m_connections = 0;
};

} // namespace media_fixture
