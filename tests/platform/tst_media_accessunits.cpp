#include "platform/media/AccessUnitAssembler.h"
#include "platform/media/H264ParameterSets.h"

#include "MediaFixture.h"

#include <QtTest>

using namespace clawplay;

namespace {

// How a byte stream is cut into messages.
enum class Split { UnitPerMessage, NalPerMessage, Blocks };

QList<QByteArray> cut(const QByteArray &stream, Split split, int blockBytes = 0)
{
    QList<QByteArray> pieces;
    if (split == Split::UnitPerMessage)
        return media_fixture::unitsAtDelimiters(stream);
    if (split == Split::NalPerMessage) {
        qsizetype at = 0;
        while (at < stream.size()) {
            const auto *base = reinterpret_cast<const uint8_t *>(stream.constData());
            // The next start code after this one's first byte after its header.
            qsizetype from = at;
            while (from < stream.size() && stream.at(from) == 0)
                ++from;
            const uint8_t *next = AccessUnitAssembler::findStartCode(base + from + 1, base + stream.size());
            const qsizetype end = next - base;
            pieces.append(stream.mid(at, end - at));
            at = end;
        }
        return pieces;
    }
    for (qsizetype at = 0; at < stream.size(); at += blockBytes)
        pieces.append(stream.mid(at, blockBytes));
    return pieces;
}

// The stream without its access unit delimiters (what an encoder writes without them).
QByteArray withoutDelimiters(const QByteArray &stream)
{
    // A delimiter is the start code, its header and one byte of payload.
    static const QByteArray delimiter = QByteArray::fromHex("0000000109");
    QByteArray out = stream;
    for (qsizetype at = out.indexOf(delimiter); at >= 0; at = out.indexOf(delimiter, at))
        out.remove(at, delimiter.size() + 1);
    return out;
}

} // namespace

// Access units found in H.264 byte streams made by libx264, however the stream is cut into messages.
class TestMediaAccessUnits : public QObject
{
    Q_OBJECT
private:
    QHash<QString, QByteArray> m_streams;

    QByteArray stream(const QString &name) const { return m_streams.value(name); }

private Q_SLOTS:
    void initTestCase()
    {
        media_fixture::StreamSpec baseline;
        baseline.frames = 20;
        baseline.keyInterval = 10;
        media_fixture::StreamSpec high;
        high.profile = QStringLiteral("high");
        high.bFrames = 2;
        high.slices = 4;
        high.fps = 60;
        high.frames = 30;
        high.keyInterval = 12;
        m_streams.insert(QStringLiteral("baseline"), media_fixture::encode(baseline));
        m_streams.insert(QStringLiteral("high"), media_fixture::encode(high));
        for (const QByteArray &s : std::as_const(m_streams))
            QVERIFY2(s.size() > 1000, "ffmpeg with libx264 is needed to make the fixtures");
    }

    void findsTheUnitsOfAnySplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("delimiters");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("block");
        QTest::addColumn<bool>("peekEveryPiece");
        for (const QString &name : {QStringLiteral("baseline"), QStringLiteral("high")}) {
            for (const bool delimiters : {true, false}) {
                for (const bool peek : {false, true}) {
                    const QString tag =
                        name + (delimiters ? QStringLiteral(" with AUD") : QStringLiteral(" no AUD")) +
                        (peek ? QStringLiteral(", peeked after every piece") : QString());
                    if (delimiters) {
                        QTest::addRow("%s, unit per message", qPrintable(tag))
                            << name << delimiters << int(Split::UnitPerMessage) << 0 << peek;
                    }
                    QTest::addRow("%s, NAL unit per message", qPrintable(tag))
                        << name << delimiters << int(Split::NalPerMessage) << 0 << peek;
                    // Peeking copies the pending bytes, so a peek after every byte would take quadratic time;
                    // 7-byte blocks still put a cut at every offset of a start code somewhere in the stream.
                    for (const int block : {1, 7, 188, 4096}) {
                        if (peek && block == 1)
                            continue;
                        QTest::addRow("%s, %d-byte blocks", qPrintable(tag), block)
                            << name << delimiters << int(Split::Blocks) << block << peek;
                    }
                }
            }
        }
    }
    void findsTheUnitsOfAnySplit()
    {
        QFETCH(QString, name);
        QFETCH(bool, delimiters);
        QFETCH(int, split);
        QFETCH(int, block);
        QFETCH(bool, peekEveryPiece);
        const QList<QByteArray> reference = media_fixture::unitsAtDelimiters(stream(name));
        QByteArray bytes = stream(name);
        QList<QByteArray> expected = reference;
        if (!delimiters) {
            bytes = withoutDelimiters(bytes);
            for (QByteArray &unit : expected)
                unit = withoutDelimiters(unit);
        }
        AccessUnitAssembler assembler;
        // A unit handed out again replaces the one peeked before it: whatever was peeked, the units that
        // stand are the stream's.
        QList<QByteArray> units;
        auto take = [&units](const AccessUnit &unit) {
            if (unit.isEmpty())
                return;
            if (unit.replacesPeeked())
                units.removeLast();
            units.append(unit.toByteArray());
        };
        for (const QByteArray &piece : cut(bytes, Split(split), block)) {
            assembler.append(piece, [&take](AccessUnit &&unit) { take(unit); });
            if (peekEveryPiece)
                take(assembler.peekPending());
        }
        QVERIFY(assembler.pendingHasPicture());
        take(assembler.peekPending()); // the end of the stream ends the last unit
        QCOMPARE(units.size(), expected.size());
        for (int i = 0; i < units.size(); ++i)
            QVERIFY2(units.at(i) == expected.at(i), qPrintable(QStringLiteral("unit %1 differs").arg(i)));
        // Blocks cut from the stream begin units inside them; the other framings begin every unit in a
        // message of its own.
        QCOMPARE(assembler.unitBeganInsidePiece(), Split(split) == Split::Blocks);
    }

    void whatBeginsAUnit_data()
    {
        QTest::addColumn<QByteArray>("nal");
        QTest::addColumn<int>("expected"); // 1 begins, 0 continues, -1 needs more bytes
        QTest::newRow("SEI") << QByteArray::fromHex("06") << 1;
        QTest::newRow("SPS") << QByteArray::fromHex("67") << 1;
        QTest::newRow("PPS") << QByteArray::fromHex("68") << 1;
        QTest::newRow("delimiter") << QByteArray::fromHex("09") << 1;
        QTest::newRow("first slice of an IDR picture") << QByteArray::fromHex("6588") << 1;
        QTest::newRow("first slice of another picture") << QByteArray::fromHex("419a") << 1;
        QTest::newRow("second slice (first macroblock 1)") << QByteArray::fromHex("4140") << 0;
        QTest::newRow("later slice (first macroblock 300)") << QByteArray::fromHex("41000958") << 0;
        QTest::newRow("slice header not here yet") << QByteArray::fromHex("41") << -1;
        QTest::newRow("partition B") << QByteArray::fromHex("23ff") << 0;
        QTest::newRow("end of stream") << QByteArray::fromHex("0b") << 0;
        QTest::newRow("filler") << QByteArray::fromHex("0cffff") << 0;
        QTest::newRow("nothing") << QByteArray() << -1;
    }
    void whatBeginsAUnit()
    {
        QFETCH(QByteArray, nal);
        QFETCH(int, expected);
        const std::optional<bool> begins =
            AccessUnitAssembler::beginsUnit(reinterpret_cast<const uint8_t *>(nal.constData()), nal.size());
        QCOMPARE(begins ? int(*begins) : -1, expected);
    }

    void aPeekedUnitIsHandedOutAgainOnlyWhenItWentOn()
    {
        const QList<QByteArray> units = media_fixture::unitsAtDelimiters(stream(QStringLiteral("baseline")));
        AccessUnitAssembler assembler;
        QList<AccessUnit> out;
        auto sink = [&out](AccessUnit &&unit) { out.append(unit); };
        assembler.append(units.at(0), sink);
        AccessUnit peeked = assembler.peekPending();
        QCOMPARE(peeked.toByteArray(), units.at(0));
        QVERIFY(!peeked.replacesPeeked());
        QVERIFY(assembler.peekPending().isEmpty()); // nothing new since
        // The next unit begins: the peeked one was whole and is not handed out again.
        assembler.append(units.at(1), sink);
        QVERIFY(out.isEmpty());
        QCOMPARE(assembler.lastUnitSlices(), 1);
        QCOMPARE(assembler.peekPending().toByteArray(), units.at(1));
        // A unit whose first part was peeked goes on: once complete, it is handed out whole, replacing it.
        const QByteArray third = units.at(2);
        qsizetype half = third.size() / 2;
        while (third.at(half - 1) == 0)
            ++half;
        assembler.append(third.left(half), sink);
        QVERIFY(out.isEmpty());
        QCOMPARE(assembler.peekPending().toByteArray(), third.left(half));
        assembler.append(third.mid(half), sink);
        assembler.append(units.at(3), sink);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.at(0).toByteArray(), third);
        QVERIFY(out.at(0).replacesPeeked());
        // Bytes that end on a zero go on (a NAL unit's last byte holds its stop bit, so the zeros begin the
        // next start code): nothing to peek yet.
        assembler.append(units.at(4) + QByteArray(2, 0), sink);
        QVERIFY(assembler.pendingHasPicture());
        QVERIFY(assembler.peekPending().isEmpty());
        assembler.append(units.at(5).mid(2), sink); // the rest of that start code, and the next unit
        QCOMPARE(out.constLast().toByteArray(), units.at(4));
        QVERIFY(!out.constLast().replacesPeeked());
    }

    void sequenceParameterSetsGiveThePictureSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("profile");
        QTest::newRow("320x240 baseline") << QSize(320, 240) << QStringLiteral("baseline");
        QTest::newRow("960x540 high (cropped)") << QSize(960, 540) << QStringLiteral("high");
        QTest::newRow("1280x720 main") << QSize(1280, 720) << QStringLiteral("main");
        QTest::newRow("1920x1080 high (cropped)") << QSize(1920, 1080) << QStringLiteral("high");
        QTest::newRow("962x542 baseline (cropped)") << QSize(962, 542) << QStringLiteral("baseline");
    }
    void sequenceParameterSetsGiveThePictureSize()
    {
        QFETCH(QSize, size);
        QFETCH(QString, profile);
        media_fixture::StreamSpec spec;
        spec.size = size;
        spec.frames = 1;
        spec.profile = profile;
        const QByteArray annexB = media_fixture::encode(spec);
        const QByteArray sps = media_fixture::firstNalOfType(annexB, 7);
        QVERIFY(!sps.isEmpty());
        QCOMPARE(H264ParameterSets::pictureSize(sps), std::optional<QSize>(size));
        // The same from a stream's decoder configuration, in both forms.
        const QByteArray pps = media_fixture::firstNalOfType(annexB, 8);
        QByteArray avcC = QByteArray::fromHex("01") + sps.mid(1, 3) + QByteArray::fromHex("ffe1");
        avcC.append(char(sps.size() >> 8)).append(char(sps.size())).append(sps);
        avcC.append(char(1)).append(char(pps.size() >> 8)).append(char(pps.size())).append(pps);
        for (const QByteArray &configuration : {avcC, annexB}) {
            QCOMPARE(
                H264ParameterSets::firstSequenceParameterSet(
                    reinterpret_cast<const uint8_t *>(configuration.constData()), int(configuration.size())),
                sps);
        }
    }

    void damagedSequenceParameterSetsGiveNoSize_data()
    {
        QTest::addColumn<QByteArray>("sps");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an SPS") << QByteArray::fromHex("68ce3c80");
        QTest::newRow("cut short") << QByteArray::fromHex("6742c01e");
        QTest::newRow("all zero bits") << QByteArray::fromHex("6700000000000000000000");
        QTest::newRow("scaling step of 2^31 - 1") << QByteArray::fromHex("6764001ead80000000fffffffeff");
    }
    void damagedSequenceParameterSetsGiveNoSize()
    {
        QFETCH(QByteArray, sps);
        QVERIFY(!H264ParameterSets::pictureSize(sps));
        const QByteArray junk = QByteArray::fromHex("01ffff");
        QVERIFY(H264ParameterSets::firstSequenceParameterSet(
                    reinterpret_cast<const uint8_t *>(junk.constData()), int(junk.size()))
                    .isEmpty());
    }
};

QTEST_MAIN(TestMediaAccessUnits)
#include "tst_media_accessunits.moc"
