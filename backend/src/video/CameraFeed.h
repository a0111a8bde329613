#pragma once

#include "video/H264Encoder.h"

#include <QImage>
#include <QObject>
#include <QTimer>

namespace backend {

class MachineScene;

// One live camera: draws the machine at a fixed rate and encodes each picture at once. Owned by the
// connection that watches it, so encoding stops when the viewer goes.
class CameraFeed final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraFeed)
public:
    CameraFeed(MachineScene &scene, QString machineId, int camera, QSize size, int fps,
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
    QImage m_picture;
    H264Encoder m_encoder;
    QTimer m_timer;
    quint64 m_frame = 0;
    bool m_paused = false;
};

} // namespace backend
