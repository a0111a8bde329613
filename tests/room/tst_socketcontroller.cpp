#include "room/SocketController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/media/H264Decoder.h"

#include "MediaFixture.h"

#include <QtTest>

using namespace clawplay;

// The video socket's unit handling without a network: frames are handed in as the socket would.
class TestSocketController : public QObject
{
    Q_OBJECT
private:
    QList<QByteArray> m_units; // 320 x 240, one key unit (with SPS and PPS) then 39 others
    int m_switchCdn = 0;
    // Streams as encoders write them, and the ffmpeg program's decode of each.
    QMap<QString, QByteArray> m_streams;
    QHash<QString, QList<QImage>> m_references;
    // Colour conversions differ a little between the ffmpeg program and the client; a wrong picture differs
    // by tens.
    static constexpr double kMaxDifference = 6.0;

    static QList<QByteArray> messagesPerNalUnit(const QByteArray &stream)
    {
        QList<QByteArray> out;
        const auto *base = reinterpret_cast<const uint8_t *>(stream.constData());
        const uint8_t *end = base + stream.size();
        const uint8_t *p = SocketController::findNalStartCode(base, end);
        while (p < end) {
            const uint8_t *header = p;
            while (*header == 0)
                ++header;
            const uint8_t *next = SocketController::findNalStartCode(header + 2, end);
            out.append(QByteArray(reinterpret_cast<const char *>(p), next - p));
            p = next;
        }
        return out;
    }

    // Hands a unit in as frames of at most `chunk` bytes; only the first begins with 00 00 00 01.
    static void feed(SocketController &controller, const QByteArray &unit, qsizetype chunk = 1000)
    {
        qsizetype at = 0;
        while (at < unit.size()) {
            qsizetype n = qMin(chunk, unit.size() - at);
            // A cut must not make a continuation look like a unit start.
            while (at + n < unit.size() && unit.mid(at + n, 4) == QByteArray::fromHex("00000001"))
                ++n;
            controller.receiveFrame(unit.mid(at, n));
            at += n;
        }
    }
    static QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

private Q_SLOTS:
    void initTestCase()
    {
        m_units = media_fixture::annexBUnits(QSize(320, 240), 40, 100);
        QVERIFY2(m_units.size() == 40, "ffmpeg with libx264 is needed to make the fixture");
        media_fixture::StreamSpec baseline;
        baseline.frames = 24;
        baseline.keyInterval = 10;
        media_fixture::StreamSpec high = baseline;
        high.profile = QStringLiteral("high");
        high.bFrames = 2;
        high.slices = 4;
        high.fps = 60;
        media_fixture::StreamSpec noAud = high;
        noAud.delimiters = false;
        media_fixture::StreamSpec other = high;
        other.size = QSize(176, 144);
        other.frames = 12;
        const QByteArray first = media_fixture::encode(baseline);
        const QByteArray second = media_fixture::encode(other);
        m_streams.insert(QStringLiteral("baseline 30 fps"), first);
        m_streams.insert(QStringLiteral("high, B-frames, 60 fps, 4 slices"), media_fixture::encode(high));
        m_streams.insert(QStringLiteral("high, no AUD"), media_fixture::encode(noAud));
        m_streams.insert(QStringLiteral("size and profile change"), first + second);
        for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it) {
            const QSize size = it.key().startsWith(QLatin1String("size")) ? baseline.size : high.size;
            const QByteArray part = it.key().startsWith(QLatin1String("size")) ? first : it.value();
            m_references[it.key()] = media_fixture::referencePictures(part, QStringLiteral("h264"), size);
        }
        m_references[QStringLiteral("size and profile change")] +=
            media_fixture::referencePictures(second, QStringLiteral("h264"), other.size);
        QCOMPARE(m_references.value(QStringLiteral("size and profile change")).size(), 24 + 12);
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("switchCDN"), this,
                                                        [this](const Notification &) { ++m_switchCdn; });
    }
    void init() { m_switchCdn = 0; }

    void findsStartCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected"); // -1: none (end)
        QTest::newRow("none") << hex("ffffffffffffffffffffff") << -1;
        QTest::newRow("3-byte at start") << hex("00000165ffffffff") << 0;
        QTest::newRow("4-byte at start") << hex("0000000165ffffffff") << 0;
        QTest::newRow("3-byte after data") << hex("ffffffffff00000165") << 5;
        QTest::newRow("4-byte after data") << hex("ffffffffff0000000165") << 5;
        QTest::newRow("3-byte in the word scan")
            << hex("ffffffffffffffffffffffffffffffff000001ffffffffffffffff") << 16;
        QTest::newRow("4-byte in the word scan")
            << hex("ffffffffffffffffffffffffffffffff00000001ffffffffffffff") << 16;
        QTest::newRow("odd offsets in the word scan")
            << hex("ffffffffffffffffffffffffffffff00000165ffffffffffffffffff") << 15;
        QTest::newRow("zeros without a one") << hex("ffffff0000000000ffffffffffff00000002ff") << -1;
        QTest::newRow("one byte after it at the end") << hex("ffffffffffffffffffff00000165") << 10;
        QTest::newRow("nothing after it") << hex("ffffffffffffffffffff000001") << -1;
        QTest::newRow("too short") << hex("0000") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void findsStartCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        // Every alignment of the range's start, since the scanner reads words from the first aligned address.
        for (int shift = 0; shift < 4; ++shift) {
            QByteArray storage(8 + shift, char(0xEE));
            storage.append(bytes);
            const auto *p = reinterpret_cast<const uint8_t *>(storage.constData()) + 8 + shift;
            const uint8_t *end = p + bytes.size();
            const uint8_t *hit = SocketController::findNalStartCode(p, end);
            QCOMPARE(hit == end ? -1 : int(hit - p), expected);
        }
    }

    void convertsUnitsToLengthPrefixedNalUnits()
    {
        // A 3-byte start code inside, a 4-byte one elsewhere: the zero before the 4-byte code is not part of
        // the NAL unit before it. SPS and PPS are taken out (first of each kind), not written.
        const QByteArray unit = hex("00000001"
                                    "6701020304"
                                    "00000001"
                                    "68aa"
                                    "000001"
                                    "6809"
                                    "00000001"
                                    "41aabb"
                                    "000001"
                                    "41cc"
                                    "00000001"
                                    "41ddeeff");
        const SocketController::ConvertedUnit out = SocketController::convertUnit(unit);
        QCOMPARE(out.sps, hex("6701020304"));
        QCOMPARE(out.pps, hex("68aa"));
        QCOMPARE(out.lengthPrefixed, hex("00000003"
                                         "41aabb"
                                         "00000002"
                                         "41cc"
                                         "00000004"
                                         "41ddeeff"));
    }

    void convertsUnitsLargerThanTheInitialBuffer()
    {
        QByteArray big(600'000, char(0x55));
        big[0] = char(0x65);
        const QByteArray unit = hex("00000001") + big + hex("000001") + hex("41aa");
        const SocketController::ConvertedUnit out = SocketController::convertUnit(unit);
        QCOMPARE(out.lengthPrefixed.size(), 4 + 600'000 + 4 + 2);
        QCOMPARE(out.lengthPrefixed.left(4), hex("000927c0"));
        QCOMPARE(out.lengthPrefixed.mid(4, 600'000), big);
    }

    void accumulatesFramesIntoUnits()
    {
        SocketController controller;
        controller.receiveFrame(hex("000001650102")); // before the first unit start: dropped
        QVERIFY(!controller.isAccumulating());
        controller.receiveFrame(hex("0000000165aabbcc"));
        controller.receiveFrame(hex("000001415dee")); // the picture's second slice (first macroblock 1)
        controller.receiveFrame(hex("ff"));           // and a frame that continues it
        QVERIFY(controller.isAccumulating());
        QCOMPARE(controller.accumulatedBytes(), 8 + 6 + 1);
        controller.receiveFrame(hex("00000001419a")); // the next picture's first slice
        QCOMPARE(controller.accumulatedBytes(), 6);
        QCOMPARE(controller.retryTimes(), 0);
    }

    void accumulationIsBounded()
    {
        SocketController controller;
        controller.receiveFrame(hex("0000000165"));
        const QByteArray chunk(1024 * 1024, char(0x5A));
        for (int i = 0; i < 12; ++i) {
            controller.receiveFrame(chunk);
            QVERIFY(controller.accumulatedBytes() <= SocketController::kMaxUnitBytes);
        }
        QVERIFY(!controller.isAccumulating()); // the endless unit was dropped with what followed it
        controller.receiveFrame(hex("0000000141aa"));
        QCOMPARE(controller.accumulatedBytes(), 6);
    }

    void keyUnitCreatesTheSessionLaterUnitsUseIt()
    {
        SocketController controller;
        // Units without parameter sets and no session yet are skipped.
        for (int i = 1; i < 4; ++i)
            feed(controller, m_units.at(i));
        controller.waitForDecoder();
        QVERIFY(!controller.hasDecoderSession());
        QCOMPARE(controller.decodedPictures(), quint64(0));

        SocketController fresh;
        for (int i = 0; i < 10; ++i)
            feed(fresh, m_units.at(i), 700); // units span several frames
        fresh.waitForDecoder();
        QVERIFY(fresh.hasDecoderSession());
        // The tenth unit waits for the next unit to start.
        QCOMPARE(fresh.decodedPictures(), quint64(9));
        fresh.receiveFrame(hex("0000000109f0"));
        fresh.waitForDecoder();
        QCOMPARE(fresh.decodedPictures(), quint64(10));
        QCOMPARE(m_switchCdn, 0);
    }

    void badDataFallsBackAtOnce()
    {
        // A key unit whose picture data was damaged on the way (its parameter sets intact): the decoder
        // rejects it.
        QByteArray damaged = m_units.at(0);
        const qsizetype slice = damaged.indexOf(hex("00000165")) + 4;
        QVERIFY(slice > 4);
        for (qsizetype i = slice + 8; i < damaged.size(); i += 3)
            damaged[i] = char(0xA5);
        SocketController controller;
        feed(controller, damaged);
        controller.receiveFrame(hex("0000000109f0")); // ends it
        controller.waitForDecoder();
        QTRY_COMPARE(m_switchCdn, 1);
        QTest::qWait(20);
        QCOMPARE(m_switchCdn, 1);
        QCOMPARE(controller.decodedPictures(), quint64(0));
        QVERIFY(controller.hasDecoderSession()); // bad data keeps the session; the room decides
    }

    void slowDecoderBacklogIsBounded()
    {
        // Key pictures at units 0 and 20.
        const QList<QByteArray> units = media_fixture::annexBUnits(QSize(160, 120), 30, 20);
        QCOMPARE(units.size(), 30);
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> held{false};
        // The first decode stalls until the rest has been handed over.
        SocketController controller([&](int status) {
            if (!held.exchange(true)) {
                entered.release();
                release.acquire();
            }
            return status;
        });
        feed(controller, units.at(0));
        feed(controller, units.at(1));
        QVERIFY(entered.tryAcquire(1, 10000));
        // Behind it: more than the backlog allows, in units that would not decode (1 MiB slices each).
        QByteArray filler = hex("00000001419a");
        filler.append(QByteArray(1024 * 1024, char(0x5A)));
        const int fillers = int(SocketController::kMaxQueuedBytes / filler.size()) + 2;
        for (int i = 0; i < fillers; ++i)
            feed(controller, filler, 64 * 1024);
        for (int i = 20; i < units.size(); ++i)
            feed(controller, units.at(i));
        controller.receiveFrame(hex("0000000109f0"));
        release.release();
        controller.waitForDecoder();
        // The backlog is passed over up to the next key picture, which decodes with all after it.
        QCOMPARE(controller.decodedPictures(), quint64(1 + 10));
        QCoreApplication::processEvents();
        QCOMPARE(m_switchCdn, 0);
    }

    void otherDecoderErrorsUseAnAllowanceOfThirty()
    {
        SocketController controller([](int) { return H264Decoder::kStatusOther; });
        for (int i = 0; i < 30; ++i)
            feed(controller, m_units.at(i));
        controller.receiveFrame(hex("0000000109f0")); // ends the 30th unit
        controller.waitForDecoder();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(m_switchCdn, 0);
        QCOMPARE(controller.decodeFailAllowance(), 0);
        QVERIFY(controller.hasDecoderSession());
        feed(controller, m_units.at(30));
        feed(controller, m_units.at(31));
        controller.waitForDecoder();
        QTRY_COMPARE(m_switchCdn, 1);
        QVERIFY(!controller.hasDecoderSession()); // dropped; a unit with parameter sets makes a new one
    }

    void decodesEveryPictureOfAnySplit_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>(
            "split"); // 0: a unit per message (AUD first), -1: a NAL unit per message, n: blocks
        for (const QString &stream : m_streams.keys()) {
            if (stream != QLatin1String("high, no AUD"))
                QTest::addRow("%s, unit per message", qPrintable(stream)) << stream << 0;
            QTest::addRow("%s, NAL unit per message (SPS, PPS apart)", qPrintable(stream)) << stream << -1;
            for (const int block : {1000, 4096})
                QTest::addRow("%s, %d-byte blocks", qPrintable(stream), block) << stream << block;
        }
    }
    void decodesEveryPictureOfAnySplit()
    {
        QFETCH(QString, stream);
        QFETCH(int, split);
        const QByteArray bytes = m_streams.value(stream);
        const QList<QImage> &reference = m_references[stream];
        QVERIFY(!bytes.isEmpty() && !reference.isEmpty());
        QList<QByteArray> messages;
        if (split == 0) {
            messages = media_fixture::unitsAtDelimiters(bytes);
        } else if (split < 0) {
            messages = messagesPerNalUnit(bytes);
        } else {
            for (qsizetype at = 0; at < bytes.size(); at += split)
                messages.append(bytes.mid(at, split));
        }
        SocketController controller;
        qint64 lastKey = 0;
        int compared = 0;
        auto check = [&] {
            // Until nothing more is decoded while the picture is delivered (a quiet gap may end a unit then):
            // the picture shown is then the newest one decoded.
            quint64 decoded = 0;
            do {
                controller.waitForDecoder();
                decoded = controller.decodedPictures();
                QCoreApplication::processEvents();
            } while (controller.decodedPictures() != decoded);
            const QImage picture = controller.lastPicture();
            if (picture.isNull() || picture.cacheKey() == lastKey)
                return true;
            lastKey = picture.cacheKey();
            const qsizetype index = qsizetype(decoded) - 1;
            if (index < 0 || index >= reference.size())
                return false;
            ++compared;
            // Close to its own reference picture, and closer to it than to the pictures beside it (a picture
            // out of order, or decoded against the wrong references, is not).
            const double difference = media_fixture::pictureDifference(picture, reference.at(index));
            double neighbours = 255;
            for (const qsizetype other : {index - 1, index + 1}) {
                if (other >= 0 && other < reference.size())
                    neighbours =
                        qMin(neighbours, media_fixture::pictureDifference(picture, reference.at(other)));
            }
            if (difference > kMaxDifference || difference >= neighbours)
                qWarning("picture %lld differs by %.2f (neighbours %.2f)", static_cast<long long>(index),
                         difference, neighbours);
            return difference <= kMaxDifference && difference < neighbours;
        };
        for (const QByteArray &message : std::as_const(messages)) {
            controller.receiveFrame(message);
            QVERIFY(check());
        }
        controller.finishStream(); // the last unit, and the pictures held for reordering
        QVERIFY(check());
        QCOMPARE(controller.decodedPictures(), quint64(reference.size()));
        QCOMPARE(controller.unitsSkipped(), quint64(0));
        QVERIFY(compared >= 2);
        QCOMPARE(media_fixture::pictureDifference(controller.lastPicture(), reference.last()) <=
                     kMaxDifference,
                 true);
        QTest::qWait(20);
        QCOMPARE(m_switchCdn, 0);
    }

    void aQuietGapEndsAPictureAtOnce()
    {
        SocketController controller;
        // A key unit as one frame, then a smaller one: the second needs no next unit to be decoded.
        controller.receiveFrame(m_units.at(0));
        controller.receiveFrame(m_units.at(1));
        controller.waitForDecoder();
        QCOMPARE(controller.decodedPictures(), quint64(1));
        QTRY_COMPARE(controller.unitsDecoded(), quint64(2));
        QCOMPARE(controller.decodedPictures(), quint64(2));
        // Blocks as large as the largest frame may be cut from a longer unit: they wait for the next start.
        const QByteArray third = m_units.at(2);
        SocketController blocks;
        blocks.receiveFrame(m_units.at(0));
        blocks.receiveFrame(third + QByteArray(m_units.at(0).size() - third.size(), char(0)));
        QTest::qWait(50);
        blocks.waitForDecoder();
        QCOMPARE(blocks.unitsDecoded(), quint64(1));
    }

    void newParameterSetsRebuildTheSessionAtTheNextKeyPicture()
    {
        // A stream of 320 x 240 whose parameter sets change to 176 x 144 without a key picture after them.
        const QList<QByteArray> small = media_fixture::annexBUnits(QSize(176, 144), 10, 5);
        QCOMPARE(small.size(), 10);
        SocketController controller;
        for (int i = 0; i < 5; ++i)
            controller.receiveFrame(m_units.at(i));
        // The new sets arrive on their own, ahead of two non-key pictures of the new stream.
        QByteArray sets;
        for (const QByteArray &nal : media_fixture::nalUnits(small.at(0))) {
            const int type = nal.at(0) & 0x1F;
            if (type == 7 || type == 8)
                sets.append(hex("00000001")).append(nal);
        }
        controller.receiveFrame(hex("0000000109f0") + sets);
        controller.receiveFrame(small.at(1));
        controller.receiveFrame(small.at(2));
        controller.receiveFrame(small.at(5)); // the next key picture
        controller.receiveFrame(small.at(6));
        controller.finishStream();
        controller.waitForDecoder();
        QCoreApplication::processEvents();
        QCOMPARE(controller.decodedPictures(), quint64(5 + 2));
        QCOMPARE(controller.unitsSkipped(), quint64(2)); // the sets join the first picture after them
        QCOMPARE(controller.lastPicture().size(), QSize(176, 144));
        QTest::qWait(20);
        QCOMPARE(m_switchCdn, 0);
    }

    void connectStatusAfterDisconnectIsClosed()
    {
        SocketController controller;
        QCOMPARE(controller.getConnectStatus(), SocketController::kStatusConnecting);
        controller.disConnect();
        QCOMPARE(controller.getConnectStatus(), SocketController::kStatusClosed);
    }
};

QTEST_MAIN(TestSocketController)
#include "tst_socketcontroller.moc"
