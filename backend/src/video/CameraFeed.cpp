/*
 * Turns a camera request into a live run of encoded pictures. A query becomes options, start()
 * opens the encoder and arms a timer, and each tick draws the scene into one reused image, encodes
 * it and emits the result. No unit appears until start() has succeeded. While paused the timer
 * keeps firing but the frame number stands still, so time stamps carry on without a gap.
 */
#include "video/CameraFeed.h"

#include "video/MachineScene.h"

#include <QUrlQuery>

namespace backend {

CameraOptions CameraOptions::fromQuery(const QUrlQuery &query)
{
    CameraOptions options;
    const QStringList wh = query.queryItemValue(QStringLiteral("size")).split(QLatin1Char('x'));
    if (wh.size() == 2) {
        const QSize size(wh.at(0).toInt(), wh.at(1).toInt());
        // Text that is no number reads as 0 and fails this test, so the default stays. Clearing
        // the lowest bit makes both sides even, which the encoder demands: 641x481 becomes
        // 640x480.
        if (size.width() >= 64 && size.height() >= 64 && size.width() <= 1920 && size.height() <= 1920)
            options.size = QSize(size.width() & ~1, size.height() & ~1);
    }
    const int fps = query.queryItemValue(QStringLiteral("fps")).toInt();
    if (fps >= 1 && fps <= 60)
        options.fps = fps;
    options.stamp = query.queryItemValue(QStringLiteral("stamp")) == QLatin1String("1");
    return options;
}

CameraFeed::CameraFeed(MachineScene &scene, QString machineId, int camera, const CameraOptions &options,
                       QObject *parent)
    : QObject(parent), m_scene(scene), m_machineId(std::move(machineId)), m_camera(camera),
      m_fps(qBound(1, options.fps, 60)), m_stamp(options.stamp), m_picture(options.size, QImage::Format_RGB32)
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
    m_scene.render(m_machineId, m_camera, m_frame, m_picture, m_stamp);
    bool key = false;
    const QByteArray unit = m_encoder.encode(m_picture, &key);
    // The number advances even when the encoder returns nothing, so it counts pictures drawn. At
    // 30 fps frame 45 is stamped 1500 ms.
    const quint64 frame = m_frame++;
    if (!unit.isEmpty())
        Q_EMIT unitReady(unit, key, frame, qint64(frame) * 1000 / m_fps);
}

} // namespace backend
