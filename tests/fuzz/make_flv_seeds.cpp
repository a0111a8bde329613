// Writes the FLV target's seeds: camera streams (each input begins with the byte that chooses how the
// opening ends: 0 played to the end, 1 stopped at once, 2 stopped at its first picture) and streams at the
// limits: script data at and just above the filter's cap and of the format's largest tag size (16 MB), and
// parameter sets coded at 16240x16240 but cropped to 16x16, in the configuration, inside a key
// picture and as a new configuration.
// Usage: make_flv_seeds <corpus folder> <camera stream>.flv... (the first stream is the base of the rest)
#include "platform/media/FlvTagFilter.h"

#include "LiveFlvServer.h"
#include "MediaFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using clawplay::FlvTagFilter;
using media_fixture::FlvTag;

namespace {

bool write(const QString &folder, const QString &name, char ending, const QByteArray &flv)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QByteArray(1, ending) + flv);
    std::printf("%s: %lld bytes\n", qPrintable(file.fileName()), static_cast<long long>(file.size()));
    return true;
}

bool write(const QString &folder, const QString &name, char ending, const QList<FlvTag> &tags)
{
    return write(folder, name, ending, media_fixture::flvFile(tags));
}

// A script tag whose body is exactly `bytes` long: an "onMetaData" array of number entries, the last key
// padded to fit.
FlvTag scriptTagOf(qsizetype bytes)
{
    const int keys = int((bytes - 24) / 16);
    FlvTag tag = media_fixture::scriptTag(keys);
    const qsizetype missing = bytes - tag.data.size();
    // Lengthen the last key (its 2-byte length sits before it, and its value and the end marker after it).
    const qsizetype keyEnd = tag.data.size() - 3 - 9;
    const qsizetype keyStart = keyEnd - ("k" + QByteArray::number(keys - 1, 36)).size();
    const qsizetype length = keyEnd - keyStart + missing;
    tag.data.insert(keyEnd, QByteArray(missing, 'x'));
    tag.data[keyStart - 2] = char(length >> 8);
    tag.data[keyStart - 1] = char(length);
    return tag;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::printf("usage: make_flv_seeds <corpus folder> <camera stream>.flv...\n");
        return 2;
    }
    const QString folder = args.at(1);
    QList<FlvTag> base;
    for (int i = 2; i < args.size(); ++i) {
        QFile file(args.at(i));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray flv = file.readAll(); // as it is, also where it is damaged
        if (i == 2)
            base = media_fixture::flvTags(flv);
        if (!write(folder, QFileInfo(args.at(i)).fileName(), 0, flv))
            return 1;
    }
    bool ok = write(folder, QStringLiteral("stopped_at_once.flv"), 1, base) &&
              write(folder, QStringLiteral("stopped_at_first_picture.flv"), 2, base);

    for (const qsizetype bytes : {FlvTagFilter::kMaxScriptTagBytes, FlvTagFilter::kMaxScriptTagBytes + 1}) {
        QList<FlvTag> tags = base;
        tags.prepend(scriptTagOf(bytes));
        ok = ok && tags.first().data.size() == bytes &&
             write(folder,
                   bytes > FlvTagFilter::kMaxScriptTagBytes ? QStringLiteral("script_tag_above_cap.flv")
                                                            : QStringLiteral("script_tag_at_cap.flv"),
                   0, tags);
    }

    qsizetype key = -1;
    qsizetype configuration = -1;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (configuration < 0 && base.at(i).isConfiguration())
            configuration = i;
        if (key < 0 && base.at(i).isKeyPicture())
            key = i;
    }
    if (key < 0 || configuration < 0)
        return 1;
    // Script data of the format's largest tag size: left out by the filter unread, so that the fuzzer's
    // changes to its body find nothing new and few inputs of this size pile up in its memory.
    QList<FlvTag> largest = base;
    largest.prepend(FlvTag{18, 0, QByteArray(0xFFFFFF, '\0')});
    ok = ok && write(folder, QStringLiteral("script_tag_16mb.flv"), 0, largest);

    // The configuration's parameter sets (avcC after the 5-byte video tag head).
    const QByteArray record = base.at(configuration).data.mid(5);
    const int spsLength = (uchar(record.at(6)) << 8) | uchar(record.at(7));
    const QByteArray sps = record.mid(8, spsLength);
    const int ppsLength = (uchar(record.at(9 + spsLength)) << 8) | uchar(record.at(10 + spsLength));
    const QByteArray pps = record.mid(11 + spsLength, ppsLength);
    const QByteArray hostile =
        media_fixture::resizedSequenceParameterSet(sps, QSize(16240, 16240), QSize(16, 16));
    if (hostile.isEmpty())
        return 1;
    QList<FlvTag> inConfiguration = base;
    inConfiguration[configuration] = media_fixture::configurationTag(hostile, pps);
    inConfiguration[configuration].ms = base.at(configuration).ms;
    QList<FlvTag> inPicture = base;
    QByteArray sets;
    for (const QByteArray &nal : {hostile, pps}) {
        media_fixture::appendBe(sets, quint64(nal.size()), 4);
        sets.append(nal);
    }
    inPicture[key].data.insert(5, sets);
    QList<FlvTag> newConfiguration = base;
    FlvTag again = media_fixture::configurationTag(hostile, pps);
    again.ms = base.at(key).ms;
    newConfiguration.insert(key, again);
    ok = ok && write(folder, QStringLiteral("cropped_sps_configuration.flv"), 0, inConfiguration) &&
         write(folder, QStringLiteral("cropped_sps_in_picture.flv"), 0, inPicture) &&
         write(folder, QStringLiteral("cropped_sps_new_configuration.flv"), 0, newConfiguration);
    return ok ? 0 : 1;
}
