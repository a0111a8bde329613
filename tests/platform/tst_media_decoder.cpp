/*
 * Checks the path from H.264 units to pixels on screen. initTestCase() makes one short stream and
 * its parameter sets, which the tests share; each test that decodes opens a session of its own.
 * Units are turned into length-prefixed form and then either decoded straight to a QImage or
 * converted into a FrameSlot, which a VideoSurface can draw from. Several tests compare buffer
 * addresses as well as pixels, because where a picture is written matters as much as what it
 * shows. A function ending in _data fills the table of rows for the test of the same name.
 */
#include "platform/media/FrameConverter.h"
#include "platform/media/FrameSlot.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/VideoSurface.h"

#include "MediaFixture.h"
#include "Screenshots.h"

#include <QtTest>

using namespace clawplay;

class TestMediaDecoder : public QObject
{
    Q_OBJECT
private:
    // One entry per picture, in decoding order. The first also carries the parameter sets, and the
    // tests that decode from it start there because later pictures may be predicted from earlier
    // ones.
    QList<QByteArray> m_units;
    QByteArray m_sps;
    QByteArray m_pps;

    // Decodes unit `index` of the fixture with `decoder` and converts its picture into `slot`.
    bool decodeInto(H264Decoder &decoder, FrameConverter &converter, FrameSlot &slot, int index)
    {
        const QByteArray input = media_fixture::lengthPrefixed(m_units.at(index));
        // Stays false when the decoder hands out no frame, so a false result means either no
        // picture or a write the slot refused.
        bool written = false;
        decoder.decodeFrames(reinterpret_cast<const uint8_t *>(input.constData()), std::size_t(input.size()),
                             [&](const AVFrame *frame) { written = slot.write(converter, frame); });
        return written;
    }
    static const uchar *slotPixels(const FrameSlot &slot)
    {
        const uchar *pixels = nullptr;
        // constBits() does not detach, so this is the address of the slot's own memory and not of
        // a copy made for the call.
        slot.draw([&](const QImage &picture) { pixels = picture.constBits(); });
        return pixels;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_units = media_fixture::annexBUnits(QSize(320, 240), 12, 10);
        // A failure here returns before first() is called on an empty list, and Qt Test then runs
        // none of the test functions.
        QVERIFY2(m_units.size() == 12, "ffmpeg with libx264 is needed to make the fixture");
        // 7 and 8 are the H.264 NAL unit types of the sequence and the picture parameter set.
        m_sps = media_fixture::firstNalOfType(m_units.first(), 7);
        m_pps = media_fixture::firstNalOfType(m_units.first(), 8);
        QVERIFY(!m_sps.isEmpty() && !m_pps.isEmpty());
    }

    void sessionFromParameterSetsDecodesUnits()
    {
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        QVERIFY(decoder->isValid());
        for (int i = 0; i < m_units.size(); ++i) {
            const QByteArray input = media_fixture::lengthPrefixed(m_units.at(i));
            QImage picture;
            QCOMPARE(
                decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture),
                H264Decoder::kStatusOk);
            // Checked for each unit: a picture has to come out of the same call that took its unit
            // in, with no delay for reordering.
            QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("no picture for unit %1").arg(i)));
            QCOMPARE(picture.size(), QSize(320, 240));
            QCOMPARE(picture.format(), QImage::Format_RGB32);
        }
    }

    void picturesAboveTheSizeLimitMakeNoSession_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("decoded");
        // 4096x2304 is 9,437,184 pixels. The two rows below add 16 pixels, one macroblock, in one
        // direction only, which gives 9,474,048 and 9,502,720.
        QTest::newRow("at the limit") << QSize(4096, 2304) << true;
        QTest::newRow("wider") << QSize(4112, 2304) << false;
        QTest::newRow("taller") << QSize(4096, 2320) << false;
    }
    void picturesAboveTheSizeLimitMakeNoSession()
    {
        QFETCH(QSize, size);
        QFETCH(bool, decoded);
        const QList<QByteArray> units = media_fixture::annexBUnits(size, 1);
        QCOMPARE(units.size(), 1);
        auto decoder = H264Decoder::create(media_fixture::firstNalOfType(units.first(), 7),
                                           media_fixture::firstNalOfType(units.first(), 8));
        QCOMPARE(bool(decoder), decoded);
        // A refused size has no session to decode with; the comparison above has already judged
        // that row.
        if (!decoder)
            return;
        const QByteArray input = media_fixture::lengthPrefixed(units.first());
        QImage picture;
        QCOMPARE(
            decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture),
            H264Decoder::kStatusOk);
        QCOMPARE(picture.size(), size);
    }

    void parameterSetsAreJudgedByTheirCodedSize_data()
    {
        // The decoder allocates every picture at the coded size: cropping must not hide a larger one, nor
        // may many reference pictures multiply one that is allowed.
        QTest::addColumn<QSize>("coded");
        // The size left after cropping, which is what a viewer would see; the verdict must not
        // depend on it.
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<int>("referenceFrames");
        QTest::addColumn<bool>("accepted");
        // 263,737,600 coded pixels, about 28 times the largest picture accepted, behind a visible
        // size of only 256 pixels.
        QTest::newRow("16240x16240 cropped to 16x16") << QSize(16240, 16240) << QSize(16, 16) << 1 << false;
        QTest::newRow("4112x2304 cropped to 4096x2304")
            << QSize(4112, 2304) << QSize(4096, 2304) << 1 << false;
        // Five pictures of this size make 47,185,920 pixels and are accepted; the sixth in the
        // next row brings them to 56,623,104, which is refused.
        QTest::newRow("4096x2304, 5 reference pictures")
            << QSize(4096, 2304) << QSize(4096, 2304) << 5 << true;
        QTest::newRow("4096x2304, 6 reference pictures")
            << QSize(4096, 2304) << QSize(4096, 2304) << 6 << false;
        // The number of reference pictures alone does not decide: 16 of 1920x1088 make 33,423,360
        // pixels, fewer than the five large ones above. The coded height is 1088 because 1080 is
        // not a multiple of 16.
        QTest::newRow("1920x1088 cropped to 1080, 16 reference pictures")
            << QSize(1920, 1088) << QSize(1920, 1080) << 16 << true;
        QTest::newRow("320x240, no reference picture") << QSize(320, 240) << QSize(320, 240) << 0 << true;
    }
    void parameterSetsAreJudgedByTheirCodedSize()
    {
        QFETCH(QSize, coded);
        QFETCH(QSize, shown);
        QFETCH(int, referenceFrames);
        QFETCH(bool, accepted);
        const QByteArray sps =
            media_fixture::resizedSequenceParameterSet(m_sps, coded, shown, referenceFrames);
        // An empty set would be refused for being empty, and the rows that expect a refusal would
        // pass without testing the size.
        QVERIFY(!sps.isEmpty());
        // Nothing is decoded here, since the fixture's slices were not coded for these sizes; the
        // verdict has to come from the parameter sets alone.
        QCOMPARE(bool(H264Decoder::create(sps, m_pps)), accepted);
    }

    void parameterSetsThatDescribeNoStream_data()
    {
        QTest::addColumn<QByteArray>("sps");
        QTest::addColumn<QByteArray>("pps");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Both sets are sound in themselves, so only their NAL types can give the swap away.
        QTest::newRow("swapped") << m_pps << m_sps;
        // The first byte, 0x67, has type 7 in its low five bits, so this looks like a sequence
        // parameter set until its contents are read.
        QTest::newRow("garbage sps") << QByteArray::fromHex("67ffffffffffff") << m_pps;
        QTest::newRow("missing pps") << m_sps << QByteArray();
    }
    void parameterSetsThatDescribeNoStream()
    {
        QFETCH(QByteArray, sps);
        QFETCH(QByteArray, pps);
        QVERIFY(!H264Decoder::create(sps, pps));
    }

    void statusClasses()
    {
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        // A slice whose header names a picture parameter set that does not exist is bad data.
        const QByteArray garbage = QByteArray::fromHex("0000000c65ffffffffffffffffffffff");
        QImage picture;
        // The prefix 0x0000000c matches the 12 bytes after it and 0x65 is the header of a key
        // picture slice (type 5). The framing is therefore right, and the refusal has to come from
        // the slice itself.
        QCOMPARE(
            decoder->decode(reinterpret_cast<const uint8_t *>(garbage.constData()), garbage.size(), &picture),
            H264Decoder::kStatusBadData);
        decoder->invalidate();
        // A good unit, so that the status can only come from the invalidated session and not from
        // the data.
        const QByteArray input = media_fixture::lengthPrefixed(m_units.first());
        QCOMPARE(
            decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture),
            H264Decoder::kStatusInvalidSession);
    }

    void unitsTooLargeForAPacketAreRejected_data()
    {
        // Added to the size passed to the decoder; the buffer itself does not grow.
        QTest::addColumn<quint64>("extra");
        QTest::newRow("past INT_MAX") << quint64(INT_MAX);
        // A unit of 1,000 bytes would be announced as 4,294,968,296, whose low 32 bits are 1,000
        // again. A size narrowed to 32 bits before the check would look right.
        QTest::newRow("wraps to the real size") << (quint64(1) << 32);
    }
    void unitsTooLargeForAPacketAreRejected()
    {
        // The size is checked before any byte is read: only the real unit lies behind the pointer.
        QFETCH(quint64, extra);
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        const QByteArray input = media_fixture::lengthPrefixed(m_units.first());
        QImage picture;
        QCOMPARE(decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()),
                                 std::size_t(input.size() + extra), &picture),
                 H264Decoder::kStatusBadData);
        QVERIFY(picture.isNull());
        // The session is still usable.
        QCOMPARE(
            decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture),
            H264Decoder::kStatusOk);
        QVERIFY(!picture.isNull());
    }

    void picturesHeldElsewhereAreNeverOverwritten()
    {
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        // These share the memory the decoder wrote, while the copies below have their own.
        // Comparing the two shows whether a later unit was decoded into a picture still in use.
        QList<QImage> held;
        QList<QImage> copies;
        for (const QByteArray &unit : m_units) {
            const QByteArray input = media_fixture::lengthPrefixed(unit);
            QImage picture;
            decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture);
            held.append(picture);
            copies.append(picture.copy());
        }
        // Compared only after the last unit, so that each picture has lived through all the
        // decoding that followed it.
        for (int i = 0; i < held.size(); ++i)
            QCOMPARE(held.at(i), copies.at(i));
    }

    void aSteadyStreamWritesTwoPicturesInTurn()
    {
        // The surface holds the picture shown until the next one replaces it: the picture written next is the
        // one freed last, still in the cache, not another of the pool.
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        // Plays the part of the surface. The first unit goes to buffer A; the second finds A held
        // here and goes to B, and taking B over frees A for the third.
        QImage shown;
        QSet<const uchar *> buffers;
        for (const QByteArray &unit : m_units) {
            const QByteArray input = media_fixture::lengthPrefixed(unit);
            QImage picture;
            decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture);
            shown = picture;
            picture = QImage();
            buffers.insert(shown.constBits());
        }
        // One buffer would mean that the picture on show was overwritten, three or more that the
        // decoder wanders through its pool.
        QCOMPARE(buffers.size(), 2);
    }

    void slotWritesEachPictureOverTheLast()
    {
        // A stream holds one converted picture: each is written where the one before was, however long the
        // surface has been showing it; a copy taken meanwhile keeps its pixels, and a closed slot keeps its
        // last picture.
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        FrameConverter converter;
        FrameSlot slot;
        QVERIFY(slot.picture().isNull());
        QVERIFY(decodeInto(*decoder, converter, slot, 0));
        // The reference address: units 1 to 5 must land here too, as nobody else holds the picture
        // in between.
        const uchar *buffer = slotPixels(slot);
        QVERIFY(buffer);
        for (int i = 1; i < 6; ++i) {
            QVERIFY(decodeInto(*decoder, converter, slot, i));
            QCOMPARE(slotPixels(slot), buffer);
        }
        // Shares the slot's buffer, so from here on the next write has to go to other memory.
        const QImage held = slot.picture();
        const QImage heldPixels = held.copy();
        QVERIFY(decodeInto(*decoder, converter, slot, 6));
        QCOMPARE(held, heldPixels);
        QVERIFY(slot.picture() != held); // the picture moved on, elsewhere
        QVERIFY(slotPixels(slot) != held.constBits());

        // A deep copy, because a QImage sharing the slot's buffer would change along with it and
        // hide a write made after close().
        const QImage last = slot.picture().copy();
        slot.close();
        QVERIFY(!decodeInto(*decoder, converter, slot, 7));
        QCOMPARE(slot.picture(), last);
    }

    void aSlotThatGoesLeavesItsPictureToTheNext()
    {
        // The next opening of a stream (a camera switch, a reconnection) converts into the memory of the
        // last slot that went, not into fresh pages; a picture somebody still holds is never written to.
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        FrameConverter converter;
        // Kept only to be compared; it is not read through once its slot is gone.
        const uchar *buffer = nullptr;
        {
            FrameSlot first;
            QVERIFY(decodeInto(*decoder, converter, first, 0));
            buffer = slotPixels(first);
        }
        QImage held;
        QImage heldPixels;
        {
            FrameSlot second;
            QVERIFY(decodeInto(*decoder, converter, second, 1));
            QCOMPARE(slotPixels(second), buffer);
            // Outlives its slot, so this memory is still in use when the third slot looks for
            // some.
            held = second.picture();
            heldPixels = held.copy();
        }
        FrameSlot third;
        QVERIFY(decodeInto(*decoder, converter, third, 2));
        QVERIFY(slotPixels(third) != held.constBits());
        QCOMPARE(held, heldPixels);
    }

    void surfaceDrawsTheNewestPictureOfItsSlot()
    {
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        FrameConverter converter;
        auto slot = std::make_shared<FrameSlot>();
        QVERIFY(decodeInto(*decoder, converter, *slot, 0));
        QWidget window;
        window.resize(320, 240);
        VideoSurface surface(&window);
        surface.setGeometry(window.rect());
        window.show();
        // The surface shares the slot, while the test goes on writing through its own pointer. The
        // loop below therefore needs no second call of setPicture().
        surface.setPicture(std::shared_ptr<const FrameSlot>(slot));
        QCOMPARE(surface.picturesShown(), quint64(1));
        QVERIFY(media_fixture::pictureDifference(window.grab().toImage(), slot->picture()) < 1);
        // Written after it was handed over: the next paint shows it.
        for (int i = 1; i < 4; ++i)
            QVERIFY(decodeInto(*decoder, converter, *slot, i));
        const QImage newest = slot->picture();
        QCOMPARE(surface.picture(), newest);
        QVERIFY(media_fixture::pictureDifference(window.grab().toImage(), newest) < 1);
    }

    void surfaceGeometry_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("bounds");
        // In the coordinates of the bounds, whereas fillSource is the part of the picture to draw,
        // in the picture's own coordinates.
        QTest::addColumn<QRectF>("fitted");
        QTest::addColumn<QRectF>("fillSource");
        // Fitting scales by the smaller ratio, 360/640 = 0.5625: the height is 202.5 and the top
        // (480 - 202.5) / 2 = 138.75. Filling scales by the larger, 480/360: 270 of the 640
        // columns are used, from (640 - 270) / 2 = 185.
        QTest::newRow("wide into tall") << QSizeF(640, 360) << QRectF(0, 0, 360, 480)
                                        << QRectF(0, 138.75, 360, 202.5) << QRectF(185, 0, 270, 360);
        QTest::newRow("same aspect") << QSizeF(640, 360) << QRectF(0, 0, 320, 180) << QRectF(0, 0, 320, 180)
                                     << QRectF(0, 0, 640, 360);
        // The ratios are 4 and 0.5. Fitting gives 50x100 at x = (400 - 50) / 2 = 175; filling uses
        // 100x25 of the picture from y = (200 - 25) / 2 = 87.5.
        QTest::newRow("tall into wide") << QSizeF(100, 200) << QRectF(0, 0, 400, 100)
                                        << QRectF(175, 0, 50, 100) << QRectF(0, 87.5, 100, 25);
    }
    void surfaceGeometry()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, fitted);
        QFETCH(QRectF, fillSource);
        QCOMPARE(VideoSurface::fittedRect(picture, bounds), fitted);
        QCOMPARE(VideoSurface::filledSourceRect(picture, bounds.size()), fillSource);
    }

    void surfaceShowsDecodedPicture()
    {
        auto decoder = H264Decoder::create(m_sps, m_pps);
        QVERIFY(decoder);
        QImage picture;
        const QByteArray input = media_fixture::lengthPrefixed(m_units.first());
        decoder->decode(reinterpret_cast<const uint8_t *>(input.constData()), input.size(), &picture);
        QVERIFY(!picture.isNull());

        QWidget window;
        // The 320x240 picture is fitted to 363 wide and about 272 high, which leaves bars of about
        // 105 above and below. Of the points probed later, y = 10 lies in the upper bar and y =
        // 240 in the picture.
        window.resize(363, 482);
        QPalette palette;
        // A colour unlike the black of the bars, so that an undrawn surface can be told from a
        // drawn one.
        palette.setColor(QPalette::Window, Qt::darkGreen);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        VideoSurface surface(&window);
        surface.setGeometry(window.rect());
        window.show();
        // Nothing drawn before the first picture: the window shows through.
        QCOMPARE(window.grab().toImage().pixelColor(180, 240), QColor(Qt::darkGreen));
        surface.setPicture(picture);
        const QImage shown = window.grab().toImage();
        QCOMPARE(shown.pixelColor(180, 10), QColor(Qt::black)); // bar above the fitted picture
        QVERIFY(shown.pixelColor(180, 240) != QColor(Qt::darkGreen));
        QCOMPARE(surface.picturesShown(), quint64(1));
        QVERIFY(!saveScreenshot(&window, QStringLiteral("VideoSurface_fit")).isEmpty());
    }
};

QTEST_MAIN(TestMediaDecoder)
#include "tst_media_decoder.moc"
