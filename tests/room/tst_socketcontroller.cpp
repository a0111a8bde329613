#include "room/SocketController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/media/H264Decoder.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "services/TalkingDataManager.h"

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
    // Runs what the decoding thread has posted so far: a decoder failure reaches "switchCDN"'s observers
    // through two queued calls (to the controller, then to each observer).
    static void settle(SocketController &controller)
    {
        controller.waitForDecoder();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Every analytics report sent so far has reached the library (reports leave half a second after their
    // call, in order) once a marker sent now has; the marker is taken off again.
    static QList<FakeAnalyticsSdk::Event> reportsAfterMarker(FakeAnalyticsSdk &sdk)
    {
        TalkingDataManager::shareInstance().sendDecoderMessage(QStringLiteral("marker"));
        QList<FakeAnalyticsSdk::Event> reports;
        if (!QTest::qWaitFor(
                [&] {
                    reports = sdk.events();
                    return !reports.isEmpty() && reports.constLast().name == QLatin1String("marker");
                },
                10000))
            return {};
        reports.removeLast();
        return reports;
    }

    // How a server or relay may cut the stream into messages.
    enum class Framing { WholeUnits, NalUnits, NalUnitsNoDelimiter, Blocks1000, Blocks4096 };
    static QList<QList<QByteArray>> messagesOfUnits(const QByteArray &stream, Framing framing)
    {
        static const QByteArray delimiter = QByteArray::fromHex("0000000109");
        QList<QList<QByteArray>> out;
        for (QByteArray unit : media_fixture::unitsAtDelimiters(stream)) {
            QList<QByteArray> messages;
            switch (framing) {
            case Framing::WholeUnits:
                messages.append(unit);
                break;
            case Framing::NalUnitsNoDelimiter:
                unit.remove(0, delimiter.size() + 1);
                Q_FALLTHROUGH();
            case Framing::NalUnits:
                messages = messagesPerNalUnit(unit);
                break;
            case Framing::Blocks1000:
            case Framing::Blocks4096: {
                // Each unit in blocks from its start, as a relay forwards what the encoder sends at once.
                const qsizetype block = framing == Framing::Blocks1000 ? 1000 : 4096;
                for (qsizetype at = 0; at < unit.size(); at += block)
                    messages.append(unit.mid(at, block));
                break;
            }
            }
            out.append(messages);
        }
        return out;
    }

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
        // Plain pictures code small: the key picture after them is larger than any unit before it.
        media_fixture::StreamSpec plain = baseline;
        plain.source = QStringLiteral("color=c=gray");
        plain.frames = 5;
        m_streams.insert(QStringLiteral("key picture larger than every unit before"),
                         media_fixture::encode(plain) + first);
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
        // A unit of the largest size is kept, and the frame that begins it first completes the unit before.
        SocketController fresh;
        fresh.receiveFrame(m_units.at(0));
        QByteArray largest = m_units.at(1);
        largest.append(QByteArray(SocketController::kMaxUnitBytes - largest.size(), char(0x5A)));
        fresh.receiveFrame(largest);
        QCOMPARE(fresh.accumulatedBytes(), SocketController::kMaxUnitBytes);
        fresh.waitForDecoder();
        QCOMPARE(fresh.decodedPictures(), quint64(1));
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
        settle(fresh);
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
        settle(controller);
        QCOMPARE(m_switchCdn, 1);
        QCOMPARE(controller.decodedPictures(), quint64(0));
        QVERIFY(controller.hasDecoderSession()); // bad data keeps the session; the room decides
    }

    void picturesTooLargeToDecodeFailTheSocket_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("4096x2304, the largest picture decoded") << QSize(4096, 2304) << false;
        QTest::newRow("4112x2304, a macroblock column more") << QSize(4112, 2304) << true;
    }
    void picturesTooLargeToDecodeFailTheSocket()
    {
        QFETCH(QSize, size);
        QFETCH(bool, refused);
        // Every unit a key picture with its parameter sets: each one is refused anew.
        const QList<QByteArray> units = media_fixture::annexBUnits(size, 3, 1);
        QCOMPARE(units.size(), 3);
        auto sdk = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(sdk);
        reportsAfterMarker(*sdk); // reports of earlier tests
        sdk->clear();
        SocketController controller;
        for (const QByteArray &unit : units)
            controller.receiveFrame(unit);
        controller.finishStream();
        settle(controller);
        QCOMPARE(controller.decodedPictures(), quint64(refused ? 0 : 3));
        QCOMPARE(controller.hasDecoderSession(), !refused);
        // A refused stream fails as damaged data does: the room shows the streams instead.
        QCOMPARE(m_switchCdn, refused ? 1 : 0);
        // Reported once, not once per picture.
        const QList<FakeAnalyticsSdk::Event> reports = reportsAfterMarker(*sdk);
        QCOMPARE(reports.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(reports.at(0).name, QStringLiteral("VTDecompressionSessionStatus"));
            QCOMPARE(reports.at(0).parameters->value(QStringLiteral("status")).toString(),
                     QString::number(H264Decoder::kStatusBadData));
        }
        TalkingDataManager::shareInstance().setSdk(nullptr);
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
        settle(controller);
        QCOMPARE(m_switchCdn, 0);
    }

    void otherDecoderErrorsUseAnAllowanceOfThirty()
    {
        SocketController controller([](int) { return H264Decoder::kStatusOther; });
        for (int i = 0; i < 30; ++i)
            feed(controller, m_units.at(i));
        controller.receiveFrame(hex("0000000109f0")); // ends the 30th unit
        settle(controller);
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
        settle(controller);
        QCOMPARE(m_switchCdn, 0);
    }

    void everyUnitIsDecodedOnceItsLastByteArrives_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>("framing");
        const QList<std::pair<const char *, Framing>> framings{
            {"whole units", Framing::WholeUnits},
            {"a NAL unit per message, delimiter first", Framing::NalUnits},
            {"a NAL unit per message, no delimiter", Framing::NalUnitsNoDelimiter},
            {"1000-byte blocks", Framing::Blocks1000},
            {"4096-byte blocks", Framing::Blocks4096}};
        for (const QString &stream : {QStringLiteral("key picture larger than every unit before"),
                                      QStringLiteral("high, B-frames, 60 fps, 4 slices")}) {
            for (const auto &[name, framing] : framings)
                QTest::addRow("%s, %s", qPrintable(stream), name) << stream << int(framing);
        }
    }
    void everyUnitIsDecodedOnceItsLastByteArrives()
    {
        QFETCH(QString, stream);
        QFETCH(int, framing);
        const QList<QList<QByteArray>> units = messagesOfUnits(m_streams.value(stream), Framing(framing));
        const QList<QImage> &reference = m_references[stream];
        QVERIFY(!units.isEmpty() && !reference.isEmpty());
        SocketController controller;
        // The first unit of a connection too, so twice.
        for (int connection = 0; connection < 2; ++connection) {
            controller.resetStream();
            const quint64 before = controller.unitsDecoded();
            for (int i = 0; i < units.size(); ++i) {
                for (const QByteArray &message : units.at(i))
                    controller.receiveFrame(message);
                // Decoded without the next unit beginning: the bytes received end on a whole unit.
                QTRY_COMPARE_WITH_TIMEOUT(controller.unitsDecoded(), before + quint64(i + 1), 5000);
            }
            controller.finishStream(); // the pictures held for reordering
            settle(controller);
        }
        QCOMPARE(controller.decodedPictures(), quint64(2 * reference.size()));
        QCOMPARE(controller.unitsSkipped(), quint64(0));
        QVERIFY(media_fixture::pictureDifference(controller.lastPicture(), reference.last()) <=
                kMaxDifference);
        QCOMPARE(m_switchCdn, 0);
    }

    void aFrameAsLongAsACutOneWaitsForTheRestOfItsUnit()
    {
        SocketController controller;
        // The key unit in 1000-byte blocks: its second block begins inside a NAL unit, so the first was cut.
        feed(controller, m_units.at(0), 1000);
        QTRY_COMPARE(controller.unitsDecoded(), quint64(1));
        QByteArray unit = m_units.at(1);
        unit.append(QByteArray::fromHex("000001") + m_units.at(2).mid(4)); // a unit of more than 1000 bytes
        controller.receiveFrame(unit.left(1000));
        // Any quiet-gap end would have run before a longer timer started after it.
        QTimer later;
        later.setTimerType(Qt::PreciseTimer);
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(SocketController::kQuietGapMs + 20);
        QVERIFY(fired.wait(5000));
        controller.waitForDecoder();
        QCOMPARE(controller.unitsDecoded(), quint64(1));
        QCOMPARE(controller.accumulatedBytes(), 1000);
    }

    void aUnitThatGoesOnAfterAQuietGapIsDecodedWhole_data()
    {
        QTest::addColumn<int>("cutUnit");
        QTest::addColumn<int>("decodedPictures");
        QTest::addColumn<int>("skipped");
        // A key picture decodes again, whole; a picture that refers to others cannot, so the pictures up to
        // the next key picture are passed over (key pictures at 0 and 10 here).
        QTest::newRow("key picture") << 0 << 12 << 0;
        QTest::newRow("picture referring to others") << 4 << 4 + 2 << 1 + 5;
    }
    void aUnitThatGoesOnAfterAQuietGapIsDecodedWhole()
    {
        QFETCH(int, cutUnit);
        QFETCH(int, decodedPictures);
        QFETCH(int, skipped);
        const QList<QByteArray> units =
            media_fixture::unitsAtDelimiters(m_streams.value(QStringLiteral("baseline 30 fps"))).mid(0, 12);
        const QList<QImage> &reference = m_references[QStringLiteral("baseline 30 fps")];
        SocketController controller;
        for (int i = 0; i < units.size(); ++i) {
            const QByteArray unit = units.at(i);
            if (i != cutUnit) {
                controller.receiveFrame(unit);
                continue;
            }
            // The server pauses inside the unit, longer than the quiet gap.
            qsizetype cut = unit.size() / 2;
            while (unit.at(cut - 1) == 0)
                ++cut;
            controller.receiveFrame(unit.left(cut));
            // Every unit before it has been handed over, and its first part with them.
            QTRY_COMPARE(controller.unitsDecoded() + controller.unitsSkipped(), quint64(i + 1));
            controller.receiveFrame(unit.mid(cut));
        }
        controller.finishStream();
        settle(controller);
        QCOMPARE(controller.decodedPictures(), quint64(decodedPictures));
        QCOMPARE(controller.unitsSkipped(), quint64(skipped));
        QVERIFY(media_fixture::pictureDifference(controller.lastPicture(), reference.at(11)) <=
                kMaxDifference);
        // The part decoded failed, as a picture cut short does; that failure counts for nothing.
        QCOMPARE(m_switchCdn, 0);
    }

    void damagedDataInAUnitDecodedAfterAQuietGapStillFallsBack()
    {
        QByteArray damaged = m_units.at(1);
        for (qsizetype i = damaged.indexOf(hex("000001"), 5) + 8; i < damaged.size(); i += 3)
            damaged[i] = char(0xA5);
        SocketController controller;
        controller.receiveFrame(m_units.at(0));
        controller.receiveFrame(damaged);
        QTRY_COMPARE(controller.unitsDecoded(), quint64(2));
        // Whether it was whole shows when the next unit begins: it was, so its failure stands.
        controller.receiveFrame(m_units.at(2));
        controller.waitForDecoder();
        QTRY_COMPARE(m_switchCdn, 1);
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
        settle(controller);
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
