#include "video/MachineScene.h"

#include "BackendServer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace backend {

namespace {
constexpr int kCodeBits = 16;
}

MachineScene::MachineScene(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("machineScene"));
}

MachineScene &MachineScene::of(BackendServer &server)
{
    if (auto *scene =
            server.findChild<MachineScene *>(QStringLiteral("machineScene"), Qt::FindDirectChildrenOnly))
        return *scene;
    return *new MachineScene(&server);
}

void MachineScene::render(const QString &machineId, int camera, quint64 frame, QImage &target,
                          bool stamp) const
{
    const MachineState s = state(machineId);
    const qreal w = target.width();
    const qreal h = target.height();
    // Round things are sized by the shorter side, so they stay round in a portrait picture.
    const qreal unit = std::min(w, h);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Cabinet background: camera 1 looks from the front (warm), camera 2 from the side (cool).
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, camera == 1 ? QColor(0xFF, 0xC8, 0xDD) : QColor(0xBD, 0xE0, 0xFE));
    bg.setColorAt(1, camera == 1 ? QColor(0xFF, 0x8F, 0xAB) : QColor(0x6A, 0x8E, 0xE0));
    p.fillRect(target.rect(), bg);

    // Floor with the prizes.
    const QRectF floor(0, h * 0.72, w, h * 0.28);
    p.fillRect(floor, camera == 1 ? QColor(0x8E, 0x44, 0xAD) : QColor(0x34, 0x49, 0x5E));
    static const QColor prizes[] = {QColor(0xF1, 0xC4, 0x0F), QColor(0x2E, 0xCC, 0x71),
                                    QColor(0xE7, 0x4C, 0x3C), QColor(0x1A, 0xBC, 0x9C),
                                    QColor(0xE6, 0x7E, 0x22), QColor(0xEC, 0xF0, 0xF1)};
    if (s.dolls.isEmpty()) {
        for (int i = 0; i < 9; ++i) {
            const qreal px = w * (0.08 + 0.1 * i) + (camera == 2 ? w * 0.03 * (i % 3) : 0);
            const qreal r = unit * (0.07 + 0.01 * (i % 3));
            p.setBrush(prizes[i % 6]);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(px, h * 0.78 + (i % 2) * h * 0.06), r, r * 0.9);
        }
    }
    // The dolls of a machine that plays, where the claw sees them: camera 1 across x, camera 2 across y;
    // the nearer a doll lies to the camera, the lower it sits on the floor.
    for (qsizetype i = 0; i < s.dolls.size(); ++i) {
        const QPointF doll = s.dolls.at(i);
        const qreal px = w * (0.1 + 0.8 * (camera == 1 ? doll.x() : doll.y()));
        const qreal depth = camera == 1 ? doll.y() : 1.0 - doll.x();
        p.setBrush(prizes[i % 6]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(px, h * (0.86 - 0.1 * depth)), unit * 0.07, unit * 0.06);
    }

    // Claw: camera 1 sees x across, camera 2 sees y across.
    const qreal across = camera == 1 ? s.claw.x() : s.claw.y();
    const qreal cx = w * (0.1 + 0.8 * across);
    const qreal top = h * 0.06;
    const qreal cy = top + h * (0.15 + 0.45 * s.drop);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3));
    p.drawLine(QPointF(w * 0.05, top), QPointF(w * 0.95, top)); // gantry
    p.drawLine(QPointF(cx, top), QPointF(cx, cy));
    p.setBrush(QColor(0xBD, 0xC3, 0xC7));
    p.drawRect(QRectF(cx - w * 0.03, cy, w * 0.06, h * 0.04));
    const qreal spread = s.closed ? w * 0.015 : w * 0.05;
    p.setPen(QPen(QColor(0x7F, 0x8C, 0x8D), 4));
    p.drawLine(QPointF(cx - w * 0.02, cy + h * 0.04), QPointF(cx - spread, cy + h * 0.12));
    p.drawLine(QPointF(cx + w * 0.02, cy + h * 0.04), QPointF(cx + spread, cy + h * 0.12));

    // A light that sweeps across so every frame differs a little, like a real camera's noise.
    const qreal sweep = (frame % 60) / 60.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(w * sweep, h * 0.35), w * 0.05, w * 0.05);

    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(qMax(10, int(unit / 18)));
    p.setFont(font);
    p.drawText(QRectF(w * 0.03, h * 0.1, w * 0.94, h * 0.1), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CAM %1  %2").arg(camera).arg(s.label.isEmpty() ? machineId : s.label));

    // Frame number: 16 blocks of 16 x 16 pixels, survives the encoder at every size we use.
    if (!stamp)
        return;
    for (int bit = 0; bit < kCodeBits; ++bit)
        p.fillRect(QRect(bit * 16, int(h) - 16, 16, 16), (frame >> bit) & 1 ? Qt::white : Qt::black);
}

quint64 MachineScene::readFrameNumber(const QImage &picture)
{
    quint64 value = 0;
    if (picture.height() < 16 || picture.width() < 16 * kCodeBits)
        return value;
    for (int bit = 0; bit < kCodeBits; ++bit) {
        const QRgb px = picture.pixel(bit * 16 + 8, picture.height() - 8);
        if (qGray(px) > 127)
            value |= quint64(1) << bit;
    }
    return value;
}

} // namespace backend
