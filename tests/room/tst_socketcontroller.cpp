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
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("switchCDN"), this,
                                                        [this](const Notification &) { ++m_switchCdn; });
    }
    void init() { m_switchCdn = 0; }
    void cleanup() { H264Decoder::setStatusFilterForTesting({}); }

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
        controller.receiveFrame(hex("00000141ddee")); // a 3-byte code does not begin a unit
        controller.receiveFrame(hex("ff"));           // nor does a short frame
        QVERIFY(controller.isAccumulating());
        QCOMPARE(controller.accumulatedBytes(), 8 + 6 + 1);
        controller.receiveFrame(hex("0000000141"));
        QCOMPARE(controller.accumulatedBytes(), 5);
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
        SocketController controller;
        H264Decoder::setStatusFilterForTesting([](int) { return H264Decoder::kStatusBadData; });
        feed(controller, m_units.at(0));
        feed(controller, m_units.at(1));
        controller.waitForDecoder();
        QTRY_COMPARE(m_switchCdn, 1);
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
        H264Decoder::setStatusFilterForTesting([&](int status) {
            if (!held.exchange(true)) {
                entered.release();
                release.acquire();
            }
            return status;
        });
        SocketController controller;
        feed(controller, units.at(0));
        feed(controller, units.at(1));
        QVERIFY(entered.tryAcquire(1, 10000));
        // Behind it: more than the backlog allows, in units that would not decode (1 MiB slices each).
        QByteArray filler = hex("0000000141");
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
        SocketController controller;
        H264Decoder::setStatusFilterForTesting([](int) { return H264Decoder::kStatusOther; });
        for (int i = 0; i < 31; ++i)
            feed(controller, m_units.at(i)); // 30 units decoded, the 31st waits for the next start
        controller.waitForDecoder();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(m_switchCdn, 0);
        QCOMPARE(controller.decodeFailAllowance(), 0);
        QVERIFY(controller.hasDecoderSession());
        feed(controller, m_units.at(31));
        controller.waitForDecoder();
        QTRY_COMPARE(m_switchCdn, 1);
        QVERIFY(!controller.hasDecoderSession()); // dropped; a unit with parameter sets makes a new one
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
