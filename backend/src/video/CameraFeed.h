#pragma once

#include "video/H264Encoder.h"

#include <QImage>
#include <QObject>
#include <QTimer>

class QUrlQuery;

namespace backend {

class MachineScene;

// How a viewer asks for a camera: picture size and rate, and whether each picture carries its frame number.
struct CameraOptions
{
    QSize size{480, 640}; // portrait, as a claw machine's cameras stand
    int fps = 30;
    bool stamp = false; // the frame-number strip that latency measurements read back
    // From a camera address's query ("size=WxH", "fps=N", "stamp=1"); what is missing or out of range keeps
    // its default.
    static CameraOptions fromQuery(const QUrlQuery &query);
};

// One live camera: draws the machine at a fixed rate and encodes each picture at once. Owned by the
// connection that watches it, so encoding stops when the viewer goes.
class CameraFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraFeed)
public:
    CameraFeed(MachineScene &scene, QString machineId, int camera, const CameraOptions &options,
               QObject *parent = nullptr);
    ~CameraFeed() override;

    bool start();
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    int fps() const { return m_fps; }

Q_SIGNALS:
    // One encoded access unit (Annex-B), its frame number and its time stamp in milliseconds.
    void unitReady(const QByteArray &unit, bool key, quint64 frame, qint64 ptsMs);

private:
    void tick();

    MachineScene &m_scene;
    QString m_machineId;
    int m_camera;
    int m_fps;
    bool m_stamp;
    QImage m_picture;
    H264Encoder m_encoder;
    QTimer m_timer;
    quint64 m_frame = 0;
    bool m_paused = false;
};

} // namespace backend
