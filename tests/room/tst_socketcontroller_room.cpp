// The video socket inside a room against the back-end: when the socket's stream cannot be shown (pictures
// too large to decode, damaged data), the room plays the machine's live streams instead.
#include "RoomScreenHarness.h"

#include "platform/media/LivePlayer.h"
#include "platform/media/VideoSurface.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "room/SocketController.h"
#include "services/TalkingDataManager.h"

using namespace clawplay;

class TestSocketControllerRoom : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_room.start()); }
    void init()
    {
        m_room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
    }
    void cleanup()
    {
        RoomScreenHarness::closeAlerts();
        TalkingDataManager::shareInstance().setSdk(nullptr);
    }

    void aStreamThatCannotBeShownFallsBackToTheLiveStreams_data()
    {
        QTest::addColumn<QJsonObject>("control");
        QTest::newRow("pictures of 16384x16384")
            << QJsonObject{{"action", "declaredSize"}, {"width", 16384}, {"height", 16384}};
        QTest::newRow("damaged data") << QJsonObject{{"action", "garbage"}, {"frames", 3}};
    }
    void aStreamThatCannotBeShownFallsBackToTheLiveStreams()
    {
        QFETCH(QJsonObject, control);
        auto sdk = std::make_shared<FakeAnalyticsSdk>();
        TalkingDataManager::shareInstance().setSdk(sdk);
        // A running game of this player: the room resumes it over the video socket, without stream players.
        QVERIFY(m_room.grantGame(1011));
        RoomDetailCtrl *room = m_room.openRoom(1011);
        QVERIFY(room && room->roomStatus() == 5);
        QTRY_VERIFY_WITH_TIMEOUT(room->videoView() && !room->player(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(SocketController::share().currentLayer() &&
                                     !SocketController::share().currentLayer()->picture().isNull(),
                                 15000);
        QVERIFY(RoomScreenHarness::onScreen(room->videoView()));

        control.insert(QStringLiteral("machineId"), QStringLiteral("WWJ-1011"));
        QCOMPARE(m_room.backend.control(QStringLiteral("video"), control).value("affected").toInt(), 1);
        // The socket's view goes and the streams play where it was, in the same game.
        QTRY_VERIFY_WITH_TIMEOUT(!room->videoView(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(room->player(), 5000);
        QPointer<LivePlayer> camera = room->player();
        QTRY_VERIFY_WITH_TIMEOUT(camera && camera->view()->picturesShown() > 0, 15000);
        QVERIFY(RoomScreenHarness::onScreen(camera->view()));
        QCOMPARE(room->roomStatus(), 5);
        // The decoder's refusal is reported as damaged data.
        auto statuses = [&sdk] {
            QStringList list;
            for (const FakeAnalyticsSdk::Event &event : sdk->events()) {
                if (event.name == QLatin1String("VTDecompressionSessionStatus"))
                    list.append(event.parameters.value_or(QJsonObject()).value("status").toString());
            }
            return list;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!statuses().isEmpty(), 5000);
        QCOMPARE(statuses().first(), QStringLiteral("-12909"));
    }
};

QTEST_MAIN(TestSocketControllerRoom)
#include "tst_socketcontroller_room.moc"
