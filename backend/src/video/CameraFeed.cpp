#include "video/CameraFeed.h"

#include "video/MachineScene.h"

namespace backend {

CameraFeed::CameraFeed(MachineScene &scene, QString machineId, int camera, QSize size, int fps,
                       QObject *parent)
    : QObject(parent), m_scene(scene), m_machineId(std::move(machineId)), m_camera(camera),
      m_fps(qBound(1, fps, 60)), m_picture(size, QImage::Format_RGB32)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CameraFeed::tick);
}

CameraFeed::~CameraFeed() = default;

bool CameraFeed::start()
{
    if (!m_encoder.open(m_picture.size(), m_fps, 30))
        return false;
    m_timer.start(1000 / m_fps);
    // The first picture goes out at once: a viewer should not wait a frame interval for it.
    QTimer::singleShot(0, this, &CameraFeed::tick);
    return true;
}

void CameraFeed::setPaused(bool paused)
{
    m_paused = paused;
}

void CameraFeed::tick()
{
    if (m_paused)
        return;
    m_scene.render(m_machineId, m_camera, m_frame, m_picture);
    bool key = false;
    const QByteArray unit = m_encoder.encode(m_picture, &key);
    const quint64 frame = m_frame++;
    if (!unit.isEmpty())
        Q_EMIT unitReady(unit, key, frame, qint64(frame) * 1000 / m_fps);
}

} // namespace backend
