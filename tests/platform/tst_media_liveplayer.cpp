#include "platform/media/FlvTagFilter.h"
#include "platform/media/H264Decoder.h"
#include "platform/media/LivePlayer.h"

#include "BackendProcess.h"
#include "LiveFlvServer.h"
#include "MediaFixture.h"
#include "Screenshots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

using namespace clawplay;

namespace {

using media_fixture::FlvTag;
using media_fixture::LiveFlvServer;

// The tags of a camera stream made by the ffmpeg program.
QList<FlvTag> cameraTags(const media_fixture::StreamSpec &spec)
{
    return media_fixture::flvTags(media_fixture::encode(spec, QStringLiteral("flv")));
}

QByteArray lengthPrefixedNal(const QByteArray &nal)
{
    QByteArray out;
    media_fixture::appendBe(out, quint64(nal.size()), 4);
    return out + nal;
}

// The NAL units of a picture tag (4-byte lengths after the 5-byte video tag head), each passed to `visit`
// with its offset in the tag's data.
template <typename Visit> void forEachNal(const FlvTag &tag, Visit visit)
{
    const auto *p = reinterpret_cast<const uchar *>(tag.data.constData());
    qsizetype at = 5;
    while (at + 4 <= tag.data.size()) {
        const qsizetype length = (qsizetype(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        if (length <= 0 || at + 4 + length > tag.data.size())
            return;
        visit(at + 4, length);
        at += 4 + length;
    }
}

// The stream's configuration tag.
FlvTag &configurationOf(QList<FlvTag> &tags)
{
    for (FlvTag &tag : tags) {
        if (tag.isConfiguration())
            return tag;
    }
    qFatal("no configuration tag");
}

struct ParameterSets
{
    QByteArray sps;
    QByteArray pps;
};

// The parameter sets of the stream's avcC configuration (one of each).
ParameterSets parameterSetsOf(QList<FlvTag> &tags)
{
    const QByteArray record = configurationOf(tags).data.mid(5);
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const int spsLength = (p[6] << 8) | p[7];
    const int ppsLength = (p[9 + spsLength] << 8) | p[10 + spsLength];
    return {record.mid(8, spsLength), record.mid(11 + spsLength, ppsLength)};
}

// The same sequence parameter set declaring pictures coded at 4112x2304, above the decoder's limit, but
// cropped to the stream's own size: slices made for the stream still decode with it.
QByteArray croppedFromAboveTheLimit(const QByteArray &sps, QSize size)
{
    return media_fixture::resizedSequenceParameterSet(sps, QSize(4112, 2304), size);
}

} // namespace

// The live-stream player against the local back-end's FLV camera streams.
class TestMediaLivePlayer : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    QString streamUrl(int camera, const QString &machine = QStringLiteral("m1")) const
    {
        return m_backend.httpBase() + QStringLiteral("/live/%1/%2.flv").arg(machine).arg(camera);
    }
    QJsonObject streamControl(const QJsonObject &body)
    {
        QJsonObject b = body;
        b.insert(QStringLiteral("target"), QStringLiteral("stream"));
        return m_backend.control(QStringLiteral("video"), b);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void cleanup() { m_backend.reset(); }

    void defaultOptions()
    {
        const LivePlayerOptions o = LivePlayerOptions::defaultOptions();
        QCOMPARE(o.maxFps, 30);
        QCOMPARE(o.frameDrop, false);
        QCOMPARE(o.pictureQueueSize, 3);
        QCOMPARE(o.hardwareDecoding, true);
        QCOMPARE(o.maxHardwareFrameWidth, 960);
        QCOMPARE(o.autoConvert, false);
        QCOMPARE(o.reconnect, true);
        QCOMPARE(o.timeoutUs, 30'000'000);
        QCOMPARE(o.probeSize, 32);
        QVERIFY(!o.userAgent.isEmpty());
        QCOMPARE(o.debugOverlay, false);
    }

    void playsLiveStreamWithAspectFill()
    {
        LivePlayer player(QUrl(streamUrl(1)));
        QSignalSpy prepared(&player, &LivePlayer::prepared);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        QWidget window;
        window.resize(361, 481);
        player.view()->setParent(&window);
        player.view()->setGeometry(window.rect());
        window.show();
        QCOMPARE(player.view()->scaling(), VideoSurface::Scaling::AspectFill);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        QCOMPARE(prepared.size(), 1);
        QVERIFY(player.isPlaying()); // autoplay after prepare
        QCOMPARE(player.view()->picture().size(), QSize(480, 640));
        const quint64 shown = player.view()->picturesShown();
        QTRY_VERIFY_WITH_TIMEOUT(player.view()->picturesShown() > shown + 10, 5000);
        // Aspect fill: the picture covers the whole view, no bars.
        const QImage grabbed = player.view()->grab().toImage();
        QVERIFY(grabbed.pixelColor(180, 5) != QColor(Qt::black) ||
                grabbed.pixelColor(180, 475) != QColor(Qt::black));
        QVERIFY(!saveScreenshot(&window, QStringLiteral("LivePlayer_fill")).isEmpty());
        QCOMPARE(errors.size(), 0);
        QCOMPARE(player.droppedPackets(), quint64(0));
        player.view()->setParent(nullptr);
    }

    void stopShutDownAndResume()
    {
        LivePlayer player(QUrl(streamUrl(2)));
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        player.stop();
        QVERIFY(!player.isPlaying());
        const quint64 shown = player.view()->picturesShown();
        QVERIFY(!player.view()->picture().isNull()); // the last picture stays
        // Nothing of the stopped opening is shown after it: the next picture is the new opening's first.
        quint64 shownAtNextFirst = 0;
        connect(&player, &LivePlayer::firstPictureShown, this,
                [&] { shownAtNextFirst = player.view()->picturesShown(); });
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 2, 10000);
        QCOMPARE(shownAtNextFirst, shown + 1);
        player.shutdown();
        player.play();
        QVERIFY(!player.isPlaying());
    }

    void httpErrorsGiveTheirCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("400") << 400 << int(LivePlayer::ErrorHttpBadRequest);
        QTest::newRow("404") << 404 << int(LivePlayer::ErrorHttpNotFound);
        QTest::newRow("401") << 401 << int(LivePlayer::ErrorHttpUnauthorized);
        QTest::newRow("403") << 403 << int(LivePlayer::ErrorHttpForbidden);
        QTest::newRow("other 4xx") << 429 << int(LivePlayer::ErrorHttpOther4xx);
        QTest::newRow("5xx is unknown") << 500 << int(LivePlayer::ErrorUnknown);
    }
    void httpErrorsGiveTheirCodes()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        m_backend.setFault(QStringLiteral("/live/m1/1.flv"), QJsonObject{{QStringLiteral("status"), status}});
        LivePlayer player(QUrl(streamUrl(1)));
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.at(0).at(0).value<LivePlayer *>(), &player);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(), code);
        QVERIFY(!player.isPlaying());
    }

    void playAfterAnErrorOpensAgain()
    {
        m_backend.setFault(QStringLiteral("/live/m1/2.flv"), QJsonObject{{QStringLiteral("status"), 404}}, 1);
        LivePlayer player(QUrl(streamUrl(2)));
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        QVERIFY(player.isPlaying());
    }

    void stalledStreamTimesOut()
    {
        LivePlayerOptions options;
        options.timeoutUs = 1'000'000;
        LivePlayer player(QUrl(streamUrl(1)), options);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        streamControl({{QStringLiteral("action"), QStringLiteral("stall")}, {QStringLiteral("ms"), 0}});
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(),
                 int(LivePlayer::ErrorTimedOut));
    }

    void aSixtyFpsStreamIsThinnedOutAndItsEndReported()
    {
        // High profile with B-frames at 60 pictures a second, two seconds, then the server ends the stream.
        media_fixture::StreamSpec spec;
        spec.profile = QStringLiteral("high");
        spec.bFrames = 2;
        spec.slices = 2;
        spec.fps = 60;
        spec.frames = 120;
        spec.keyInterval = 60;
        const QByteArray flv = media_fixture::encode(spec, QStringLiteral("flv"));
        const QList<QImage> reference =
            media_fixture::referencePictures(flv, QStringLiteral("flv"), spec.size);
        QCOMPARE(reference.size(), spec.frames);
        LiveFlvServer server(flv);
        LivePlayer player{QUrl(server.url())};
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 30000);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(),
                 int(LivePlayer::ErrorUnknown));
        QVERIFY(!player.isPlaying());
        // Every picture was decoded, those held back for reordering included; about every other one was
        // passed over to stay within 30 a second, instead of decoding at half speed.
        QCOMPARE(player.decodedFrames(), quint64(spec.frames));
        QVERIFY2(player.skippedPictures() >= quint64(spec.frames / 2 - 5),
                 qPrintable(QString::number(player.skippedPictures())));
        QVERIFY(player.view()->picturesShown() <= quint64(spec.frames / 2 + 5));
        // The stream's last pictures were shown (the very last may be passed over for the rate).
        const QImage last = player.view()->picture();
        QVERIFY(media_fixture::pictureDifference(last, reference.last()) <= 4 ||
                media_fixture::pictureDifference(last, reference.at(reference.size() - 2)) <= 4);
    }

    void picturesAboveTheSizeLimitAreNeverShown_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the limit") << QSize(4096, 2304) << true;
        QTest::newRow("wider") << QSize(4112, 2304) << false;
    }
    void picturesAboveTheSizeLimitAreNeverShown()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shown);
        // Pictures above the decoder's size limit (a stream may declare ones of hundreds of megabytes) are
        // refused as damaged packets: the stream opens and ends as any other, the view stays empty.
        QCOMPARE(qint64(size.width()) * size.height() <= H264Decoder::kMaxPicturePixels, shown);
        media_fixture::StreamSpec spec;
        spec.size = size;
        spec.frames = 3;
        const QByteArray flv = media_fixture::encode(spec, QStringLiteral("flv"));
        QVERIFY(!flv.isEmpty());
        LiveFlvServer server(flv);
        LivePlayer player{QUrl(server.url())};
        QSignalSpy prepared(&player, &LivePlayer::prepared);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        // The server ends the stream after its last picture: an ended live stream is a playback error.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 30000);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(),
                 int(LivePlayer::ErrorUnknown));
        QVERIFY(!player.isPlaying());
        QCOMPARE(prepared.size(), 1); // the stream opened either way: the pictures are what is refused
        if (shown) {
            QCOMPARE(player.decodedFrames(), quint64(spec.frames));
            QCOMPARE(first.size(), 1);
            QCOMPARE(player.view()->picture().size(), size);
        } else {
            QCOMPARE(player.decodedFrames(), quint64(0));
            QCOMPARE(first.size(), 0);
            QCOMPARE(player.view()->picturesShown(), quint64(0));
            QVERIFY(player.view()->picture().isNull());
        }
    }

    void hardwareWidthLimitReadsTheParameterSets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hardwareOption");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("avcC"); // the FLV reader's form of the configuration, else Annex-B
        for (const bool avcC : {false, true}) {
            const char *form = avcC ? "avcC" : "Annex-B";
            QTest::addRow("960 wide, %s", form) << QSize(960, 540) << true << true << avcC;
            QTest::addRow("962 wide, %s", form) << QSize(962, 540) << true << false << avcC;
            QTest::addRow("1280 wide, %s", form) << QSize(1280, 720) << true << false << avcC;
            QTest::addRow("hardware decoding off, %s", form) << QSize(640, 360) << false << false << avcC;
        }
    }
    void hardwareWidthLimitReadsTheParameterSets()
    {
        QFETCH(QSize, size);
        QFETCH(bool, hardwareOption);
        QFETCH(bool, expected);
        QFETCH(bool, avcC);
        media_fixture::StreamSpec spec;
        spec.size = size;
        spec.frames = 1;
        QByteArray annexB = media_fixture::encode(spec);
        QVERIFY(!annexB.isEmpty());
        if (avcC)
            annexB = H264Decoder::avcConfiguration(media_fixture::firstNalOfType(annexB, 7),
                                                   media_fixture::firstNalOfType(annexB, 8));
        LivePlayerOptions options;
        options.hardwareDecoding = hardwareOption;
        // As the reader hands them over: no width (the stream is not probed), the configuration only.
        AVCodecParameters *parameters = avcodec_parameters_alloc();
        parameters->extradata =
            static_cast<uint8_t *>(av_mallocz(annexB.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        memcpy(parameters->extradata, annexB.constData(), annexB.size());
        parameters->extradata_size = int(annexB.size());
        QCOMPARE(LivePlayer::usesHardwareDecoder(options, *parameters), expected);
        avcodec_parameters_free(&parameters);
    }

    void dropsNonKeyPacketsWhenTheStreamFallsBehind()
    {
        LivePlayer player(QUrl(streamUrl(1)));
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        // On time: nothing is dropped.
        QTest::qWait(1500);
        QCOMPARE(player.droppedPackets(), quint64(0));
        // Five seconds held back, then delivered at once: the queue runs long and non-key packets go.
        streamControl({{QStringLiteral("action"), QStringLiteral("stall")},
                       {QStringLiteral("ms"), 5000},
                       {QStringLiteral("burst"), true}});
        QTRY_VERIFY_WITH_TIMEOUT(player.droppedPackets() > 0, 15000);
        // Back near the live edge, dropping stops: the count settles while pictures keep coming.
        QTest::qWait(1500);
        const quint64 dropped = player.droppedPackets();
        const quint64 shown = player.view()->picturesShown();
        QTRY_VERIFY_WITH_TIMEOUT(player.view()->picturesShown() > shown + 20, 10000);
        QCOMPARE(player.droppedPackets(), dropped);
        QCOMPARE(errors.size(), 0);
    }

    void hostileParameterSetsAreRefused_data()
    {
        // The decoder would allocate pictures at the coded size, whatever the cropping; the parameter sets
        // may come in the configuration, inside a picture's packet, or as a new configuration later.
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("picturesBefore");
        QTest::newRow("configuration") << QStringLiteral("configuration") << false;
        QTest::newRow("inside a key picture") << QStringLiteral("packet") << true;
        QTest::newRow("a new configuration") << QStringLiteral("new configuration") << true;
    }
    void hostileParameterSetsAreRefused()
    {
        QFETCH(QString, where);
        QFETCH(bool, picturesBefore);
        media_fixture::StreamSpec spec;
        spec.frames = 60;
        QList<FlvTag> tags = cameraTags(spec);
        const ParameterSets sets = parameterSetsOf(tags);
        const QByteArray hostile = croppedFromAboveTheLimit(sets.sps, spec.size);
        QVERIFY(!hostile.isEmpty());
        // From the second key picture on (the first group of pictures plays as usual).
        qsizetype second = -1;
        for (qsizetype i = 0; i < tags.size(); ++i) {
            if (tags.at(i).isKeyPicture() && tags.at(i).ms > 0) {
                second = i;
                break;
            }
        }
        QVERIFY(second > 0);
        if (where == QLatin1String("configuration")) {
            configurationOf(tags) = media_fixture::configurationTag(hostile, sets.pps);
        } else if (where == QLatin1String("packet")) {
            tags[second].data.insert(5, lengthPrefixedNal(hostile) + lengthPrefixedNal(sets.pps));
        } else {
            FlvTag configuration = media_fixture::configurationTag(hostile, sets.pps);
            configuration.ms = tags.at(second).ms;
            tags.insert(second, configuration);
        }
        LiveFlvServer server(tags, {.joinLive = false, .loop = true}); // the stream never ends by itself
        LivePlayer player{QUrl(server.url())};
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(),
                 int(LivePlayer::ErrorUnknown));
        QVERIFY(!player.isPlaying());
        QCOMPARE(first.size(), picturesBefore ? 1 : 0);
        if (picturesBefore) // the first group's pictures, none after it
            QVERIFY(player.decodedFrames() <= quint64(tags.at(second).ms * spec.fps / 1000));
        else
            QCOMPARE(player.decodedFrames(), quint64(0));
    }

    void streamsThatNeverGiveAPictureFail_data()
    {
        QTest::addColumn<QList<FlvTag>>("tags");
        media_fixture::StreamSpec spec;
        spec.frames = 30;
        QList<FlvTag> damaged = cameraTags(spec);
        for (FlvTag &tag : damaged) {
            if (!tag.isPicture())
                continue;
            // Slice headers whose first macroblock lies far outside the picture: every slice is refused.
            forEachNal(tag, [&tag](qsizetype at, qsizetype length) {
                const int type = tag.data.at(at) & 0x1F;
                if ((type == 1 || type == 5) && length > 6)
                    tag.data.replace(at + 1, 5, QByteArray(5, '\0'));
            });
        }
        QTest::newRow("every picture damaged") << damaged;
        QList<FlvTag> script;
        for (int i = 0; i < 30; ++i)
            script.append(media_fixture::scriptTag(20, "s" + QByteArray::number(i)));
        for (int i = 0; i < script.size(); ++i)
            script[i].ms = i * 33;
        QTest::newRow("script data only") << script;
        QList<FlvTag> audio;
        for (int i = 0; i < 30; ++i)
            audio.append({8, i * 23, QByteArray::fromHex("af01") + QByteArray(40, '\0')});
        QTest::newRow("audio only") << audio;
    }
    void streamsThatNeverGiveAPictureFail()
    {
        QFETCH(QList<FlvTag>, tags);
        // Bytes keep coming, so the network never times out; the stream fails as undecodable once its
        // open time-out passed without a picture, and the room shows its error as for any failing stream.
        LiveFlvServer server(tags, {.joinLive = false, .loop = true});
        LivePlayerOptions options;
        options.timeoutUs = 1'000'000;
        LivePlayer player(QUrl(server.url()), options);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errors.at(0).at(1).toMap().value(QStringLiteral("error")).toInt(),
                 int(LivePlayer::ErrorUnknown));
        QCOMPARE(first.size(), 0);
        QVERIFY(player.view()->picture().isNull());
    }

    void scriptDataNeverHoldsThePictures_data()
    {
        // The demuxer reads metadata into a dictionary at a cost that grows with the square of its keys:
        // such tags would keep the reader busy for minutes.
        QTest::addColumn<QList<FlvTag>>("script");
        const FlvTag large = media_fixture::scriptTag(1'040'000);
        QVERIFY(large.data.size() > 16'000'000 && large.data.size() <= 0xFFFFFF);
        QTest::newRow("one tag of 16 MB") << QList<FlvTag>{large};
        QTest::newRow("one tag of 1 MB") << QList<FlvTag>{media_fixture::scriptTag(62'000)};
        QList<FlvTag> many{media_fixture::scriptTag(10)};
        for (int i = 0; i < 32; ++i) {
            many.append(media_fixture::scriptTag(3'600, "t" + QByteArray::number(i) + "_"));
            QVERIFY(many.last().data.size() <= FlvTagFilter::kMaxScriptTagBytes);
        }
        QTest::newRow("32 tags of 64 KB after the first") << many;
    }
    void scriptDataNeverHoldsThePictures()
    {
        QFETCH(QList<FlvTag>, script);
        media_fixture::StreamSpec spec;
        QList<FlvTag> tags = cameraTags(spec);
        tags = script + tags;
        LiveFlvServer server(tags, {.joinLive = false, .loop = true});
        LivePlayerOptions options;
        options.timeoutUs = 10'000'000;
        LivePlayer player(QUrl(server.url()), options);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        player.prepareToPlay();
        QTRY_VERIFY_WITH_TIMEOUT(first.size() + errors.size() > 0, 30000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(first.size(), 1);
    }

    void stopNeverWaitsForTheThreads()
    {
        // The stream's reader blocks in a read that no abort reaches, as a long decode does, until the test
        // lets it go; the player must stop at once, and what that opening gives afterwards is not shown.
        struct Gate
        {
            std::mutex mutex;
            std::condition_variable changed;
            bool blocked = false;
            bool released = false;
            bool readerReturned = false;
        };
        struct Ended // goes with an opening's reader, after its decoder ended
        {
            explicit Ended(std::atomic<bool> *flag) : flag(flag) {}
            std::atomic<bool> *flag;
            ~Ended()
            {
                if (flag)
                    *flag = true;
            }
        };
        media_fixture::StreamSpec spec;
        spec.frames = 90;
        const QByteArray flv = media_fixture::encode(spec, QStringLiteral("flv"));
        auto gate = std::make_shared<Gate>();
        std::atomic<bool> firstEnded{false};
        int openings = 0;
        LivePlayer player([&] {
            // The first opening blocks half-way; the second at the end of its stream, so that it plays on
            // until the test stops it.
            const bool first = openings++ == 0;
            auto offset = std::make_shared<qsizetype>(0);
            auto ended = std::make_shared<Ended>(first ? &firstEnded : nullptr);
            return LivePlayer::StreamReader([=](uint8_t *buffer, int capacity) -> int {
                (void)ended;
                if (*offset >= (first ? flv.size() / 2 : flv.size())) {
                    std::unique_lock lock(gate->mutex);
                    if (!gate->released) {
                        gate->blocked = gate->blocked || first;
                        gate->changed.notify_all();
                        gate->changed.wait_for(lock, std::chrono::seconds(20),
                                               [&] { return gate->released; });
                        gate->readerReturned = gate->readerReturned || first;
                    }
                }
                const int count = int(std::min<qsizetype>(std::min(capacity, 4096), flv.size() - *offset));
                if (count <= 0)
                    return AVERROR_EOF;
                memcpy(buffer, flv.constData() + *offset, size_t(count));
                *offset += count;
                return count;
            });
        });
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        QSignalSpy errors(&player, &LivePlayer::playbackError);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     std::lock_guard lock(gate->mutex);
                                     return gate->blocked;
                                 }()),
                                 10000);
        player.stop();
        {
            std::lock_guard lock(gate->mutex);
            QVERIFY2(!gate->readerReturned, "stop() waited for the reader");
        }
        // Playing again opens the stream anew beside the opening that is still blocked.
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 2, 10000);
        player.stop();
        const quint64 shown = player.view()->picturesShown();
        {
            std::lock_guard lock(gate->mutex);
            gate->released = true;
            gate->changed.notify_all();
        }
        // The first opening goes on to the end of its stream and ends; nothing of it reaches the player.
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded.load(), 10000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(player.view()->picturesShown(), shown);
        QCOMPARE(first.size(), 2);
        QCOMPARE(errors.size(), 0);
    }

    void openingsRunOnTheThreadsOfEarlierOnes()
    {
        // A thread that served an earlier opening has its memory faulted in already: a new opening runs
        // there instead of on a new thread.
        auto threads = [] {
            QSet<QString> ids;
            const QStringList tasks =
                QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &task : tasks)
                ids.insert(task);
            return ids;
        };
        media_fixture::StreamSpec spec;
        const QByteArray flv = media_fixture::encode(spec, QStringLiteral("flv"));
        std::atomic<int> readerThread{0};
        std::atomic<int> ended{0};
        struct Ended
        {
            explicit Ended(std::atomic<int> *count) : count(count) {}
            std::atomic<int> *count;
            ~Ended() { ++*count; }
        };
        auto open = [&] {
            auto offset = std::make_shared<qsizetype>(0);
            auto token = std::make_shared<Ended>(&ended);
            return LivePlayer::StreamReader([=, &readerThread](uint8_t *buffer, int capacity) -> int {
                (void)token;
                readerThread = int(gettid());
                const int count = int(std::min<qsizetype>(capacity, flv.size() - *offset));
                if (count <= 0)
                    return AVERROR_EOF;
                memcpy(buffer, flv.constData() + *offset, size_t(count));
                *offset += count;
                return count;
            });
        };
        QSet<QString> before;
        for (int opening = 0; opening < 3; ++opening) {
            LivePlayer player(open);
            QSignalSpy errors(&player, &LivePlayer::playbackError);
            player.prepareToPlay();
            QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000); // the end of the stream
            QTRY_COMPARE_WITH_TIMEOUT(ended.load(), opening + 1, 10000);
            if (opening > 0)
                QVERIFY2(before.contains(QString::number(readerThread.load())),
                         qPrintable(QStringLiteral("opening %1 ran on a new thread").arg(opening)));
            before = threads();
        }
    }

    void joiningMidGroupCatchesUpWithLive()
    {
        // A live-stream server that sends the pictures since the last key picture at once to a new
        // viewer: the player shows them as fast as they come and then keeps to live, instead of staying
        // as far behind as the burst was long.
        media_fixture::StreamSpec spec;
        spec.numbered = true;
        spec.frames = 300;
        spec.keyInterval = 60;
        LiveFlvServer server(cameraTags(spec), {.joinLive = true, .loop = true});
        // Joined 1.5 s into a group of pictures of 2 s: 45 pictures come at once.
        QTRY_VERIFY_WITH_TIMEOUT(server.elapsedMs() % (spec.keyInterval * 1000 / spec.fps) >= 1500, 5000);
        LivePlayer player{QUrl(server.url())};
        QSignalSpy first(&player, &LivePlayer::firstPictureShown);
        player.prepareToPlay();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
        // Pictures behind live now (the stream's pictures are numbered from 0 in each pass).
        auto behind = [&] {
            const int live = int(server.elapsedMs() * spec.fps / 1000 % spec.frames);
            const int shown = media_fixture::pictureNumber(player.view()->picture());
            return shown < 0 ? spec.frames : (live - shown + spec.frames) % spec.frames;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(behind() <= 3, qPrintable(QStringLiteral("%1 behind").arg(behind())),
                                  10000);
    }
};

QTEST_MAIN(TestMediaLivePlayer)
#include "tst_media_liveplayer.moc"
