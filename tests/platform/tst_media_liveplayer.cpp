#include "platform/media/LivePlayer.h"

#include "BackendProcess.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace clawplay;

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
        QCOMPARE(player.view()->picture().size(), QSize(640, 360));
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
        QTest::qWait(1500);
        QCOMPARE(player.droppedPackets(), dropped);
        QVERIFY(player.view()->picturesShown() > shown + 20);
        QCOMPARE(errors.size(), 0);
    }
};

QTEST_MAIN(TestMediaLivePlayer)
#include "tst_media_liveplayer.moc"
