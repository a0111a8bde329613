#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "video/CameraFeed.h"

class QTcpSocket;

namespace backend {

class BackendServer;

// One viewer of a camera stream: FLV over HTTP carrying H.264, written live as the camera encodes, until the
// viewer goes. Test controls hold the output back (stall, optionally releasing it as one burst) or slow it
// down.
class FlvStreamSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlvStreamSession)
public:
    FlvStreamSession(BackendServer &server, QTcpSocket *socket, QString machineId, int camera,
                     const CameraOptions &options);
    ~FlvStreamSession() override;

    bool start();
    QString machineId() const { return m_machineId; }
    int camera() const { return m_camera; }

    // Test controls.
    void stall(int ms, bool burst); // ms 0: until resume()
    void resume();
    void setRate(qint64 bytesPerSecond); // 0: as fast as the socket takes it
    void closeConnection();

private:
    void unitReady(const QByteArray &unit, bool key, qint64 ptsMs);
    void appendTag(quint8 type, qint64 timestampMs, const QByteArray &data);
    void pump();

    QPointer<QTcpSocket> m_socket;
    BackendServer &m_server;
    QString m_machineId;
    int m_camera;
    CameraOptions m_options;
    CameraFeed *m_feed = nullptr;
    QByteArray m_pending;
    bool m_sentConfig = false;
    bool m_stalled = false;
    qint64 m_rate = 0;
    QTimer m_pump;
};

} // namespace backend
