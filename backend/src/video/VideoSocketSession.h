#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>

#include "video/CameraFeed.h"

#include <functional>

class QWebSocket;

namespace backend {

class BackendServer;

// One client of the video WebSocket: waits for the JSON greeting, then sends the camera as H.264 Annex-B in
// binary frames. Each access unit starts with an access unit delimiter (4-byte start code), its other NAL
// units carry 3-byte start codes, and the delimiter of the next unit is sent right after a unit: a client
// that cuts units at frames beginning with 00 00 00 01 can decode each unit as soon as it has arrived.
class VideoSocketSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoSocketSession)
public:
    // NoStartCodes: frames that never begin a unit. DeclaredSize: units that declare pictures of a given size
    // and carry none (see setDeclaredSize).
    enum class Mode { Normal, NoStartCodes, DeclaredSize };

    // Without `endMarker` a unit's frames are sent as the encoder made them (4-byte start code first) and
    // nothing follows a unit: the client then sees a unit end only when the next one begins.
    VideoSocketSession(BackendServer &server, QWebSocket *socket, QString machineId, int camera,
                       const CameraOptions &options, int chunkBytes, bool endMarker = true);
    ~VideoSocketSession() override;

    QString machineId() const { return m_machineId; }
    int camera() const { return m_camera; }
    QByteArray greeting() const { return m_greeting; }
    bool isStreaming() const { return m_feed != nullptr; }

    // Test controls.
    void closeConnection();
    void stall(int ms); // 0: until resume()
    void resume();
    void sendGarbage(int frames);
    void sendOversized(qint64 bytes); // one binary frame of that many bytes
    void setMode(Mode mode);
    // From the next picture on, every unit declares pictures of `size` instead of the camera's.
    void setDeclaredSize(QSize size);
    // Without an end marker: every NAL unit in a frame of its own (start code first), as some relays send.
    void setNalUnitPerFrame(bool perNalUnit) { m_nalUnitPerFrame = perNalUnit; }

    // Called with (frame number, steady-clock nanoseconds) whenever a unit has been handed to the socket.
    std::function<void(quint64, qint64)> onUnitSent;

private:
    void greeted(const QString &text);
    void sendUnit(const QByteArray &unit, quint64 frame);
    void sendJunk();

    BackendServer &m_server;
    QPointer<QWebSocket> m_socket;
    QString m_machineId;
    int m_camera;
    CameraOptions m_options;
    int m_chunkBytes;
    QByteArray m_greeting;
    CameraFeed *m_feed = nullptr;
    Mode m_mode = Mode::Normal;
    QSize m_declaredSize;
    bool m_delimiterSent = false;
    bool m_endMarker = true;
    bool m_nalUnitPerFrame = false;
    quint32 m_noise = 0x2545F491;
};

} // namespace backend
