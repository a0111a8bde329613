#include "platform/media/H264Decoder.h"
#include "platform/media/LivePlayer.h"

#include "BackendProcess.h"
#include "MediaFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace clawplay;

namespace {

// A live FLV source other than the back-end: serves an FLV file made by the ffmpeg program, writing each tag
// when its time stamp comes (as a camera would), then ends the stream by closing the connection.
class PacedFlvServer final : public QObject
{
public:
    explicit PacedFlvServer(QByteArray flv) : m_flv(std::move(flv))
    {
        // Header (9 bytes) and the first previous-tag size, then tags: type, size (3), time stamp (3 + 1),
        // stream id (3), data, previous-tag size (4).
        qsizetype at = 13;
        while (at + 11 <= m_flv.size()) {
            const auto *p = reinterpret_cast<const uchar *>(m_flv.constData()) + at;
            const qsizetype size = (qsizetype(p[1]) << 16) | (p[2] << 8) | p[3];
            const qint64 ms = (qint64(p[7]) << 24) | (p[4] << 16) | (p[5] << 8) | p[6];
            m_tags.append({at, 11 + size + 4, ms});
            at += 11 + size + 4;
        }
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            socket->setParent(this);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nConnection: close\r\n\r\n");
            socket->write(m_flv.left(13));
            auto *timer = new QTimer(socket);
            auto *clock = new QElapsedTimer;
            clock->start();
            auto next = std::make_shared<int>(0);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, clock, next] {
                while (*next < m_tags.size() && m_tags.at(*next).ms <= clock->elapsed()) {
                    socket->write(m_flv.mid(m_tags.at(*next).offset, m_tags.at(*next).bytes));
                    ++*next;
                }
                if (*next == m_tags.size()) {
                    timer->stop();
                    delete clock;
                    socket->disconnectFromHost();
                }
            });
            timer->start(5);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/live.flv").arg(m_server.serverPort()); }

private:
    struct Tag
    {
        qsizetype offset;
        qsizetype bytes;
        qint64 ms;
    };
    QByteArray m_flv;
    QList<Tag> m_tags;
    QTcpServer m_server;
};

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
        const QString dir = qEnvironmentVariable("CLAWPLAY_SCREENSHOT_DIR", QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        QVERIFY(window.grab().save(dir + QStringLiteral("/LivePlayer_fill.png")));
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
        QTest::qWait(300);
        QCOMPARE(player.view()->picturesShown(), shown);
        QVERIFY(!player.view()->picture().isNull()); // the last picture stays
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 2, 10000);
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
        PacedFlvServer server(flv);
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
        PacedFlvServer server(flv);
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
};

QTEST_MAIN(TestMediaLivePlayer)
#include "tst_media_liveplayer.moc"
