/*
 * Checks the filter that stands between the bytes of an FLV stream and the demuxer. The tests
 * build streams from FlvTag values, push them through filter(), which appends what passes to an
 * output buffer, and compare that buffer with a stream built from the expected tags alone. Script
 * tags are held to a count of one and a size cap, previous tag sizes are written anew, and a
 * stream with an unexpected header is refused for good. The filter keeps its state between calls,
 * so each stream needs a fresh one.
 */
#include "platform/media/FlvTagFilter.h"

#include "LiveFlvServer.h"

#include <QtTest>

using namespace clawplay;
using media_fixture::FlvTag;

// What of an FLV stream reaches the demuxer.
class TestMediaFlvFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passesTheFirstScriptTagUpToItsCap_data()
    {
        QTest::addColumn<QList<FlvTag>>("in");
        QTest::addColumn<QList<int>>("passed"); // indexes of the tags that reach the demuxer
        // Tag type 9 is video, 8 audio and 18 script data. The bytes 17 00 mark an AVC
        // configuration and 27 01 a picture that is not a key picture.
        const FlvTag configuration{9, 0, QByteArray::fromHex("1700000000") + QByteArray(30, 'c')};
        const FlvTag picture{9, 33, QByteArray::fromHex("2701000000") + QByteArray(500, 'p')};
        const FlvTag audio{8, 40, QByteArray::fromHex("af01") + QByteArray(20, 'a')};
        const FlvTag empty{9, 50, {}};
        // The body is no real script data: type and size alone have to decide.
        auto script = [](qsizetype bytes) { return FlvTag{18, 0, QByteArray(bytes, 's')}; };
        const qsizetype cap = FlvTagFilter::kMaxScriptTagBytes;
        QTest::newRow("no script data")
            << QList<FlvTag>{configuration, picture, audio} << QList<int>{0, 1, 2};
        QTest::newRow("script tag at the cap")
            << QList<FlvTag>{script(cap), configuration, picture} << QList<int>{0, 1, 2};
        // The cap itself still passes, in the row above; one byte more does not.
        QTest::newRow("script tag just above the cap")
            << QList<FlvTag>{script(cap + 1), configuration, picture} << QList<int>{1, 2};
        // 0xFFFFFF is the largest size the 24-bit field of a tag header can hold.
        QTest::newRow("script tag of 16 MB")
            << QList<FlvTag>{configuration, script(0xFFFFFF), picture} << QList<int>{0, 2};
        // The later script tags are far below the cap and are left out only because one has passed
        // already.
        QTest::newRow("a second script tag")
            << QList<FlvTag>{script(100), configuration, script(100), picture, script(10)}
            << QList<int>{0, 1, 3};
        // 0x32 & 0x1F is 18, so the tag counts as script data although a higher bit is set; a
        // comparison of the whole byte would let it through.
        QTest::newRow("script data filtered (type byte 0x32)")
            << QList<FlvTag>{configuration, FlvTag{0x32, 0, QByteArray(cap + 1, 's')}, picture}
            << QList<int>{0, 2};
        QTest::newRow("an empty tag") << QList<FlvTag>{configuration, empty, picture} << QList<int>{0, 1, 2};
    }
    void passesTheFirstScriptTagUpToItsCap()
    {
        QFETCH(QList<FlvTag>, in);
        QFETCH(QList<int>, passed);
        QList<FlvTag> expected;
        for (const int index : passed) {
            expected.append(in.at(index));
            // Keeps the five bits that hold the tag type; the types that pass in the rows above,
            // 8, 9 and 18, are not changed by it.
            expected.last().type &= 0x1F;
        }
        const QByteArray stream = media_fixture::flvFile(in);
        // In pieces of every size up to one that splits each header, and in one piece.
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096), stream.size()}) {
            // A new filter for each piece size, since the last one remembers the script tag it has
            // seen.
            FlvTagFilter filter;
            QByteArray out;
            const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
            for (qsizetype at = 0; at < stream.size(); at += piece)
                QVERIFY(filter.filter(bytes + at, std::min(piece, stream.size() - at), out));
            // Each tag missing from the output must be counted, whether it went for its size or
            // for coming second.
            QCOMPARE(filter.scriptTagsLeftOut(), in.size() - passed.size());
            // Byte for byte a well-formed stream of the tags that pass, previous tag sizes included.
            if (out != media_fixture::flvFile(expected)) {
                // Reports a wrong number of tags first; if the number is right, the bytes differ
                // and the next line fails the test.
                QCOMPARE(media_fixture::flvTags(out).size(), expected.size());
                QFAIL(qPrintable(QStringLiteral("the stream differs, in pieces of %1").arg(piece)));
            }
        }
    }

    void rewritesThePreviousTagSizes()
    {
        // A stream whose previous tag sizes are wrong would send the demuxer searching for tags of its own,
        // which could find ones hidden inside a tag that was left out.
        const QList<FlvTag> tags{
            {18, 0, QByteArray(50, 's')}, {9, 0, QByteArray(20, 'c')}, {9, 33, QByteArray(99, 'p')}};
        // Put together by hand, because each tag's last four bytes are replaced by 0x12345678. The
        // right value for the first tag would be its 11-byte header plus 50 bytes of data, 61.
        QByteArray broken = media_fixture::flvHeader();
        for (const FlvTag &tag : tags)
            broken.append(media_fixture::flvTag(tag, tag.ms).chopped(4))
                .append(QByteArray::fromHex("12345678"));
        FlvTagFilter filter;
        QByteArray out;
        QVERIFY(filter.filter(reinterpret_cast<const uint8_t *>(broken.constData()), broken.size(), out));
        QCOMPARE(out, media_fixture::flvFile(tags));
    }

    void refusesWhatIsNoFlvStream_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("another container") << QByteArray::fromHex("1a45dfa3010000000000001f4286");
        // Only the version byte is wrong here; the two rows below change only the header length,
        // to 0 and to 13 instead of 9.
        QTest::newRow("version 2") << QByteArray::fromHex("464c56020100000009");
        QTest::newRow("a header that overlaps its tags") << QByteArray::fromHex("464c56010100000000");
        QTest::newRow("a longer header") << QByteArray::fromHex("464c5601010000000d");
    }
    void refusesWhatIsNoFlvStream()
    {
        QFETCH(QByteArray, head);
        // Drops the 9 bytes of the well-formed header, so that sound tags follow the bad head.
        const QByteArray stream = head + media_fixture::flvFile({{9, 0, QByteArray(20, 'c')}}).mid(9);
        FlvTagFilter filter;
        QByteArray out;
        QVERIFY(!filter.filter(reinterpret_cast<const uint8_t *>(stream.constData()), stream.size(), out));
        // The refusal lasts: a single further byte, too short to be judged by itself, is turned
        // down as well.
        QVERIFY(!filter.filter(reinterpret_cast<const uint8_t *>(stream.constData()), 1, out));
        QVERIFY(out.isEmpty());
    }
};

QTEST_MAIN(TestMediaFlvFilter)
#include "tst_media_flvfilter.moc"
