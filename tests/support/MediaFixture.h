#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>

// H.264 test streams made at test time by the ffmpeg program (libx264, constrained baseline), as Annex-B
// access units. Header-only so that tests and benchmarks share it without a library.
namespace media_fixture {

// Encodes `frames` pictures of FFmpeg's test pattern; every unit begins with a 4-byte start code, key units
// carry SPS and PPS. Empty on failure.
inline QList<QByteArray> annexBUnits(QSize size, int frames, int keyInterval = 30, int fps = 30)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"),
                  QStringLiteral("error"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(size.width()).arg(size.height()).arg(fps),
                  QStringLiteral("-frames:v"),
                  QString::number(frames),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"),
                  QStringLiteral("-tune"),
                  QStringLiteral("zerolatency"),
                  QStringLiteral("-profile:v"),
                  QStringLiteral("baseline"),
                  QStringLiteral("-g"),
                  QString::number(keyInterval),
                  QStringLiteral("-x264-params"),
                  QStringLiteral("aud=1:scenecut=0"),
                  QStringLiteral("-f"),
                  QStringLiteral("h264"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray stream = ffmpeg.readAllStandardOutput();
    // Cut at the access unit delimiters (00 00 00 01 09).
    static const QByteArray delimiter = QByteArray::fromHex("0000000109");
    QList<QByteArray> units;
    qsizetype at = stream.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype next = stream.indexOf(delimiter, at + delimiter.size());
        units.append(stream.mid(at, next < 0 ? -1 : next - at));
        at = next;
    }
    return units;
}

// The NAL units of an Annex-B byte string (no start codes).
inline QList<QByteArray> nalUnits(const QByteArray &stream)
{
    QList<QByteArray> out;
    qsizetype start = -1;
    for (qsizetype i = 0; i + 2 < stream.size(); ++i) {
        if (stream.at(i) == 0 && stream.at(i + 1) == 0 && stream.at(i + 2) == 1) {
            if (start >= 0) {
                qsizetype end = i;
                while (end > start && stream.at(end - 1) == 0)
                    --end;
                out.append(stream.mid(start, end - start));
            }
            start = i + 3;
            i += 2;
        }
    }
    if (start >= 0)
        out.append(stream.mid(start));
    return out;
}

inline QByteArray firstNalOfType(const QByteArray &unit, int type)
{
    for (const QByteArray &nal : nalUnits(unit)) {
        if (!nal.isEmpty() && (nal.at(0) & 0x1F) == type)
            return nal;
    }
    return {};
}

// Annex-B unit -> 4-byte length-prefixed NAL units without SPS, PPS (the decoder's input form).
inline QByteArray lengthPrefixed(const QByteArray &unit)
{
    QByteArray out;
    for (const QByteArray &nal : nalUnits(unit)) {
        const int type = nal.isEmpty() ? 0 : nal.at(0) & 0x1F;
        if (nal.isEmpty() || type == 7 || type == 8)
            continue;
        const quint32 n = quint32(nal.size());
        const char len[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        out.append(len, 4).append(nal);
    }
    return out;
}

} // namespace media_fixture
