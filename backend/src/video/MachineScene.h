#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

namespace backend {

class BackendServer;

// What the cameras of one machine see: the claw's position and state. The room module moves the claw as a
// game runs; the video module draws it.
struct MachineState
{
    QPointF claw{0.5, 0.2}; // 0..1 across the box (x) and front to back (y)
    double drop = 0.0;      // 0 up .. 1 down
    bool closed = false;
    QString label;        // shown in a corner, e.g. the machine's name
    QList<QPointF> dolls; // where the dolls lie (same units as the claw); none: a decorative heap
};

// The machine states of one back-end, keyed by machine id, and the camera pictures drawn from them.
class MachineScene final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MachineScene)
public:
    // The scene registry of `server` (created on first use, a child of the server).
    static MachineScene &of(BackendServer &server);

    MachineState state(const QString &machineId) const { return m_states.value(machineId); }
    void setState(const QString &machineId, const MachineState &state) { m_states.insert(machineId, state); }

    // Draws camera `camera` (1 front, 2 side) of the machine into `target`; `frame` animates the picture.
    // With `stamp` the frame number is written into it as a row of 16 black or white blocks along the
    // bottom edge (bit 0 at the left), for tests that measure when a picture arrives.
    void render(const QString &machineId, int camera, quint64 frame, QImage &target,
                bool stamp = false) const;
    // Reads the frame number back from a decoded picture of size `pictureSize` (for latency measurements).
    static quint64 readFrameNumber(const QImage &picture);

private:
    explicit MachineScene(QObject *parent);
    QHash<QString, MachineState> m_states;
};

} // namespace backend
