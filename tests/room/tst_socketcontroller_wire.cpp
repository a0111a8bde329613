#include "room/SocketController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/media/VideoSurface.h"

#include "BackendProcess.h"
#include "Screenshots.h"

#include <QJsonDocument>
#include <QtTest>

#include "platform/sdk/FakeAnalyticsSdk.h"
#include "services/DataUtil.h"
#include "services/TalkingDataManager.h"

using namespace clawplay;

// The video socket against the back-end's video WebSocket: greeting, pictures, layers, retry and fallback.
class TestSocketControllerWire : public QObject
{
    Q_OBJECT
private:
    BackendProcess m_backend;
    int m_switchCdn = 0;

    QString socketUrl(int camera) const
    {
        const QJsonArray urls =
            const_cast<BackendProcess &>(m_backend)
                .control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("urls")},
                                                   {QStringLiteral("machineId"), QStringLiteral("m1")}})
                .value(QStringLiteral("mediaPullAddress"))
                .toArray();
        return urls.at(camera - 1).toString();
    }
    QJsonObject socketControl(const QString &action, QJsonObject body = {})
    {
        body.insert(QStringLiteral("action"), action);
        body.insert(QStringLiteral("target"), QStringLiteral("socket"));
        return m_backend.control(QStringLiteral("video"), body);
    }
    void startPlaying(SocketController &controller, QWidget &view, int camera = 1)
    {
        controller.setGLPlayerPresentView(&view);
        controller.setUrl(socketUrl(camera), QStringLiteral("777"), QJsonValue(QStringLiteral("m1")),
                          QString::number(camera));
        controller.connect();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("switchCDN"), this,
                                                        [this](const Notification &) { ++m_switchCdn; });
    }
    void init()
    {
        m_backend.reset();
        // The session check of the greeting is the server's business; these tests look at the stream.
        m_backend.setState({{QStringLiteral("videoOpenAccess"), true}});
        m_switchCdn = 0;
        // Every test plays as the same player: a decoder event of one test may reach the analytics of
        // the next half a second late, and it carries the user id of its own time as its label.
        DataUtil::setUserID(QStringLiteral("10001"));
    }

    void greetsAndShowsPictures()
    {
        SocketController controller;
        QWidget view;
        view.resize(363, 482);
        view.show();
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 10, 10000);
        QCOMPARE(controller.getConnectStatus(), SocketController::kStatusOpen);
        QVERIFY(controller.currentLayer());
        QCOMPARE(controller.currentLayer()->parentWidget(), &view);
        QCOMPARE(controller.currentLayer()->geometry(), QRect(0, 0, 363, 482));
        QCOMPARE(controller.currentLayer()->picture().size(), QSize(480, 640));

        const BackendProcess::Answer answer = BackendProcess::fetch(
            "POST", m_backend.httpBase() + QStringLiteral("/__control/video"), R"({"action":"greeting"})");
        QVERIFY(answer.body.contains("\n    \"")); // pretty-printed
        const QJsonObject greeting = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(greeting.value(QStringLiteral("wawaji_id")).toString(), QStringLiteral("m1"));
        QCOMPARE(greeting.value(QStringLiteral("cam_id")).toString(), QStringLiteral("1"));
        QCOMPARE(greeting.value(QStringLiteral("game_id")).toString(), QStringLiteral("777"));
        QVERIFY(greeting.contains(QStringLiteral("uid")));
        QVERIFY(greeting.contains(QStringLiteral("session_id")));

        QVERIFY(!saveScreenshot(&view, QStringLiteral("SocketController_fit")).isEmpty());
        QCOMPARE(m_switchCdn, 0);

        controller.disConnect();
        QCOMPARE(controller.getConnectStatus(), SocketController::kStatusClosed);
        const qsizetype shown = pictures.size();
        QTest::qWait(300);
        QCOMPARE(pictures.size(), shown);
    }

    void cameraSwitchKeepsThePreviousLayerForASecond()
    {
        SocketController controller;
        QWidget view;
        view.resize(363, 482);
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view, 1);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 3, 10000);
        QPointer<VideoSurface> first = controller.currentLayer();
        controller.setUrl(socketUrl(2), QStringLiteral("777"), QJsonValue(QStringLiteral("m1")),
                          QStringLiteral("2"));
        controller.replay();
        QTRY_VERIFY_WITH_TIMEOUT(controller.currentLayer() != first, 5000);
        QCOMPARE(controller.previousLayer(), first.data());
        QVERIFY(first); // still shows camera 1's last picture
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 10, 10000);
        QCOMPARE(controller.currentLayer()->picture().size(), QSize(480, 640));
    }

    void aFrameBetweenClosesMakesBothReconnect()
    {
        SocketController controller;
        QWidget view;
        view.resize(200, 200);
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        for (int round = 0; round < 3; ++round) {
            const qsizetype before = pictures.size();
            QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before + 5, 10000);
            QCOMPARE(controller.retryTimes(), 0);
            QCOMPARE(socketControl(QStringLiteral("close")).value(QStringLiteral("affected")).toInt(), 1);
        }
        const qsizetype before = pictures.size();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before + 5, 10000);
        QCOMPARE(m_switchCdn, 0);
    }

    void aServerThatStopsSendingCountsAsAFailure()
    {
        SocketController controller;
        QWidget view;
        view.resize(200, 200);
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 5, 10000);
        // The connection stays open and sends nothing more: after a few frame intervals the client counts a
        // failure and reconnects, and the new connection streams again.
        QCOMPARE(socketControl(QStringLiteral("stall"), {{QStringLiteral("ms"), 0}})
                     .value(QStringLiteral("affected"))
                     .toInt(),
                 1);
        const qsizetype before = pictures.size();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before + 5, 15000);
        QCOMPARE(controller.retryTimes(), 0);
        QCOMPARE(m_switchCdn, 0);
    }

    void aFrameLargerThanAnyUnitClosesTheConnection()
    {
        SocketController controller;
        QWidget view;
        view.resize(200, 200);
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 3, 10000);
        QPointer<VideoSurface> first = controller.currentLayer();
        // Refused before it is read whole: the connection closes, the client reconnects and plays on.
        socketControl(QStringLiteral("oversized"),
                      {{QStringLiteral("bytes"), SocketController::kMaxIncomingBytes + 1}});
        // A new connection draws on a layer of its own.
        QTRY_VERIFY_WITH_TIMEOUT(controller.currentLayer() != first, 10000);
        const qsizetype before = pictures.size();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before + 3, 10000);
        QCOMPARE(m_switchCdn, 0);
    }

    void twoFailuresInARowGiveUp()
    {
        SocketController controller;
        QWidget view;
        // The server refuses the upgrade: every open fails without a frame.
        controller.setGLPlayerPresentView(&view);
        controller.setUrl(m_backend.httpBase().replace(QStringLiteral("http"), QStringLiteral("ws")) +
                              QStringLiteral("/nowhere"),
                          QStringLiteral("1"), QJsonValue(QStringLiteral("m1")), QStringLiteral("1"));
        controller.connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_switchCdn, 1, 10000);
        QCOMPARE(controller.retryTimes(), 2);
        QTest::qWait(500);
        QCOMPARE(m_switchCdn, 1); // no further attempt
        // The count is not reset by a new game: the next failure gives up at once.
        controller.connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_switchCdn, 2, 10000);
        QCOMPARE(controller.retryTimes(), 3);
    }

    void garbageFromTheServerFallsBack()
    {
        SocketController controller;
        QWidget view;
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 3, 10000);
        socketControl(QStringLiteral("garbage"), {{QStringLiteral("frames"), 3}});
        QTRY_VERIFY_WITH_TIMEOUT(m_switchCdn >= 1, 10000);
        QCOMPARE(controller.getConnectStatus(), SocketController::kStatusOpen); // the room decides
    }

    void reportsSocketAndDecoderEventsWithoutTheSessionToken()
    {
        auto sdk = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(sdk);
        // A real session this time: the server checks the greeting's user and token.
        m_backend.setState({{QStringLiteral("videoOpenAccess"), false}});
        const QJsonObject session = m_backend.createSession(QStringLiteral("10001"));
        const QString token = session.value(QStringLiteral("uuid")).toString();
        DataUtil::setUserID(QStringLiteral("10001"));
        DataUtil::setUuid(token);

        SocketController controller;
        QWidget view;
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 3, 10000);
        socketControl(QStringLiteral("close"));
        const qsizetype before = pictures.size();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before + 3, 10000);
        socketControl(QStringLiteral("garbage"), {{QStringLiteral("frames"), 3}});
        QTRY_VERIFY_WITH_TIMEOUT(m_switchCdn >= 1, 10000);
        auto names = [&sdk] {
            QStringList list;
            for (const auto &event : sdk->events())
                list.append(event.name);
            return list;
        };
        // The decoder event reaches the library half a second later.
        QTRY_VERIFY_WITH_TIMEOUT(names().contains(QStringLiteral("VTDecompressionSessionStatus")), 5000);
        const QStringList expected{
            QStringLiteral("videoSocketOpen"),      QStringLiteral("videoSockeConnectSuccess"),
            QStringLiteral("videoSocketClose"),     QStringLiteral("videoSocketOpen"),
            QStringLiteral("videoSocketReconnect"), QStringLiteral("videoSockeConnectSuccess")};
        // Only this connection's socket events, in order: a decoder event of an earlier test may still arrive
        // late, half a second after its error.
        QStringList socketEvents;
        for (const QString &name : names()) {
            if (name.startsWith(QLatin1String("videoSock")))
                socketEvents.append(name);
        }
        QCOMPARE(socketEvents.mid(0, expected.size()), expected);
        for (const auto &event : sdk->events()) {
            QCOMPARE(event.label.value_or(QString()), QStringLiteral("10001"));
            const QByteArray parameters = QJsonDocument(event.parameters.value_or(QJsonObject())).toJson();
            QVERIFY2(!parameters.contains(token.toUtf8()), parameters.constData());
            if (event.name == QLatin1String("VTDecompressionSessionStatus"))
                QCOMPARE(event.parameters->value(QStringLiteral("status")).toString(),
                         QStringLiteral("-12909"));
        }
        controller.disConnect();
        TalkingDataManager::shareInstance().setSdk(nullptr);
    }

    void aStreamWithoutStartCodesCannotTakeAllMemory()
    {
        SocketController controller;
        QWidget view;
        QSignalSpy pictures(&controller, &SocketController::pictureShown);
        startPlaying(controller, view);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > 3, 10000);
        socketControl(QStringLiteral("noStartCodes"));
        // 15 MB a second arrive without a unit start; the buffer never passes its bound, and once the bound
        // is reached the unit is dropped. A slow machine may take longer than two seconds to receive that
        // much.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000 || (controller.isAccumulating() && timer.elapsed() < 20000)) {
            QTest::qWait(20);
            QVERIFY(controller.accumulatedBytes() <= SocketController::kMaxUnitBytes);
        }
        QVERIFY(!controller.isAccumulating());
        socketControl(QStringLiteral("normal"));
        const qsizetype before = pictures.size();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() > before, 10000);
    }
};

QTEST_MAIN(TestSocketControllerWire)
#include "tst_socketcontroller_wire.moc"
