#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>

// H.264 test streams made at test time by the ffmpeg program (libx264), as Annex-B access units or FLV, and
// the ffmpeg program's own decode of them. Header-only so that tests and benchmarks share it without a
// library.
namespace media_fixture {

// How a test stream is encoded (FFmpeg's test pattern through libx264).
struct StreamSpec
{
    QSize size{320, 240};
    int frames = 30;
    int fps = 30;
    QString profile = QStringLiteral("baseline"); // "high" allows B-frames
    int bFrames = 0;
    int slices = 1;
    int keyInterval = 30;
    bool delimiters = true;                      // an access unit delimiter opens every unit
    QString source = QStringLiteral("testsrc2"); // the lavfi source: "color=c=gray" pictures code small
};

// The ffmpeg program's output for `arguments` (after the common ones); empty on failure.
inline QByteArray runFfmpeg(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"),
                                                       QStringLiteral("-loglevel"), QStringLiteral("error")} +
                                               arguments);
    if (!ffmpeg.waitForStarted(30000))
        return {};
    if (!input.isEmpty())
        ffmpeg.write(input);
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return ffmpeg.readAllStandardOutput();
}

// Encodes a stream as `format` ("h264": Annex-B; "flv").
inline QByteArray encode(const StreamSpec &spec, const QString &format = QStringLiteral("h264"))
{
    const bool bFrames = spec.bFrames > 0;
    return runFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("%1=size=%2x%3:rate=%4")
             .arg(spec.source)
             .arg(spec.size.width())
             .arg(spec.size.height())
             .arg(spec.fps),
         QStringLiteral("-frames:v"), QString::number(spec.frames), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-threads"), QStringLiteral("1"),
         QStringLiteral("-preset"),
         // The fastest preset has no B-frames; zero latency turns them off too.
         bFrames ? QStringLiteral("veryfast") : QStringLiteral("ultrafast"), QStringLiteral("-tune"),
         bFrames ? QStringLiteral("film") : QStringLiteral("zerolatency"), QStringLiteral("-profile:v"),
         spec.profile, QStringLiteral("-bf"), QString::number(spec.bFrames), QStringLiteral("-g"),
         QString::number(spec.keyInterval), QStringLiteral("-x264-params"),
         QStringLiteral("aud=%1:scenecut=0:slices=%2").arg(spec.delimiters ? 1 : 0).arg(spec.slices),
         QStringLiteral("-f"), format, QStringLiteral("-")});
}

// Cuts an Annex-B stream at its access unit delimiters (00 00 00 01 09).
inline QList<QByteArray> unitsAtDelimiters(const QByteArray &stream)
{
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

// Encodes `frames` pictures of FFmpeg's test pattern; every unit begins with a 4-byte start code, key units
// carry SPS and PPS. Empty on failure.
inline QList<QByteArray> annexBUnits(QSize size, int frames, int keyInterval = 30, int fps = 30)
{
    StreamSpec spec;
    spec.size = size;
    spec.frames = frames;
    spec.keyInterval = keyInterval;
    spec.fps = fps;
    return unitsAtDelimiters(encode(spec));
}

// The pictures the ffmpeg program decodes from a stream of one picture size, in display order, as RGB32.
inline QList<QImage> referencePictures(const QByteArray &stream, const QString &format, QSize size)
{
    const QByteArray raw = runFfmpeg(
        {QStringLiteral("-f"), format, QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")},
        stream);
    QList<QImage> pictures;
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
    for (qsizetype at = 0; at + bytes <= raw.size(); at += bytes) {
        QImage picture(size, QImage::Format_RGB32);
        memcpy(picture.bits(), raw.constData() + at, size_t(bytes));
        pictures.append(picture);
    }
    return pictures;
}

// Mean absolute difference of two pictures' colour channels (255 when the sizes differ).
inline double pictureDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const uchar *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const uchar *>(y.constScanLine(row));
        for (int i = 0; i < x.width() * 4; ++i) {
            if (i % 4 != 3)
                sum += std::abs(int(p[i]) - int(q[i]));
        }
    }
    return sum / (double(x.width()) * x.height() * 3);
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
