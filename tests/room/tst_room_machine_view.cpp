// What the room shows of the machine, against the real back-end: the portrait cameras fill the video area
// across (the whole width of the machine in view, for the camera streams and for the game camera over the
// video socket), without the test stamp in the picture; and once this player has booked the machine, the
// badge of the player at it keeps that player's name and picture.
#include "GameHarness.h"

#include "platform/media/LivePlayer.h"
#include "room/RoomImageView.h"
#include "room/SocketController.h"
#include "services/DataUtil.h"

#include <algorithm>

using namespace clawplay;

namespace {

bool isGantry(const QColor &c)
{
    // The dark grey bar across the top of the machine; the cabinet behind it is light pink or light blue,
    // the bars beside a fitted picture black.
    return std::max({c.red(), c.green(), c.blue()}) < 150 && std::max({c.red(), c.green(), c.blue()}) > 40 &&
           std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 40;
}

// Where the gantry runs across a grab of the video, as fractions of the grab's width: the longest unbroken
// stretch of it in a row of the top fifth (bars beside a fitted picture are apart from it). {-1, -1} when
// none shows.
std::pair<double, double> gantrySpan(const QImage &grab)
{
    int bestFirst = -1, bestLength = 0;
    for (int y = 0; y < grab.height() / 5; ++y) {
        for (int x = 0, run = 0; x < grab.width(); ++x) {
            run = isGantry(grab.pixelColor(x, y)) ? run + 1 : 0;
            if (run > bestLength) {
                bestLength = run;
                bestFirst = x - run + 1;
            }
        }
    }
    if (bestLength < grab.width() / 2)
        return {-1, -1};
    return {double(bestFirst) / grab.width(), double(bestFirst + bestLength) / grab.width()};
}

// The frame-number stamp: 16 blocks of 16 x 16 pixels along the bottom left, each black or white.
bool hasStamp(const QImage &picture)
{
    if (picture.width() < 256 || picture.height() < 16)
        return false;
    for (int bit = 0; bit < 16; ++bit) {
        const int grey = qGray(picture.pixel(bit * 16 + 8, picture.height() - 8));
        if (grey > 40 && grey < 215)
            return false;
    }
    return true;
}

} // namespace

class TestRoomMachineView : public QObject
{
    Q_OBJECT
private:
    GameHarness h;

    // The machine in view across the whole width of `view`: its gantry from 5 % to 95 % of the picture.
    static bool wholeWidthInView(QWidget *view)
    {
        const auto [first, last] = gantrySpan(view->grab().toImage());
        if (qAbs(first - 0.05) > 0.02 || qAbs(last - 0.95) > 0.02) {
            qWarning("gantry from %.3f to %.3f of the view", first, last);
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(h.room.start()); }
    void init()
    {
        h.room.reset();
        QTRY_VERIFY_WITH_TIMEOUT(h.room.socketOpen(), 10000);
        h.config({{"dropMs", 300}});
    }
    void cleanup() { RoomScreenHarness::closeAlerts(); }

    void cameraStreamsShowTheWholeMachineAcross_data()
    {
        QTest::addColumn<int>("camera");
        QTest::newRow("front") << 1;
        QTest::newRow("side") << 2;
    }
    void cameraStreamsShowTheWholeMachineAcross()
    {
        QFETCH(int, camera);
        RoomDetailCtrl *room = h.room.openRoom(1013);
        QVERIFY(room);
        QTRY_VERIFY(room->player() && room->player2());
        LivePlayer *player = camera == 1 ? room->player() : room->player2();
        QTRY_VERIFY_WITH_TIMEOUT(player->view()->picturesShown() > 2, 15000);
        const QImage picture = player->view()->picture();
        QCOMPARE(picture.size(), QSize(480, 640));
        // Aspect fill of a portrait picture into the portrait video area: nothing cut off at the sides.
        QWidget *view = player->view();
        QTRY_COMPARE(view->parentWidget(), room->firstPageView()->videoControlView()); // camera 2 comes later
        QVERIFY(view->height() > view->width());
        QCOMPARE(VideoSurface::filledSourceRect(picture.size(), view->size()).width(),
                 qreal(picture.width()));
        QVERIFY(wholeWidthInView(view));
        QVERIFY(!hasStamp(picture));
        if (camera == 1)
            saveScreenshot(h.window(), QStringLiteral("room_portrait_camera"));
    }

    void gameCameraShowsTheWholeMachineAcross()
    {
        RoomDetailCtrl *room = h.room.openRoom(1013);
        QVERIFY(room);
        QVERIFY(QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(room)); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(room->gameId().toInteger() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!GameHarness::gamePicture().isNull(), 15000);
        VideoSurface *layer = SocketController::share().currentLayer();
        QVERIFY(layer && RoomScreenHarness::onScreen(layer));
        QTRY_VERIFY_WITH_TIMEOUT(layer->picturesShown() > 2, 10000);
        const QImage picture = layer->picture();
        QCOMPARE(picture.size(), QSize(480, 640));
        // Fitted into the video area, the picture fills it: its width across the whole area and no bars above
        // or below (a landscape picture would leave most of the height black).
        const QRectF fitted = VideoSurface::fittedRect(picture.size(), layer->rect());
        QVERIFY2(fitted.width() >= 0.98 * layer->width() && fitted.height() >= 0.98 * layer->height(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(fitted.width())
                                .arg(fitted.height())
                                .arg(layer->width())
                                .arg(layer->height())));
        QVERIFY(wholeWidthInView(layer));
        QVERIFY(!hasStamp(picture));
        saveScreenshot(h.window(), QStringLiteral("room_portrait_game_camera"));
    }

    void bookingKeepsTheBadgeOfThePlayerAtTheMachine()
    {
        // 1012 is played by 抓娃娃小能手 in the test seed. The booking's reply comes after the room's own
        // update, so what the badge shows at the end is drawn from the reply.
        DataUtil::setIsNeedShowAppointmentTip(QStringLiteral("0"));
        DataUtil::setCurAppointmentCost(QString());
        RoomDetailCtrl *room = h.room.openRoom(1012);
        QVERIFY(room);
        FirstPageView *page = room->firstPageView();
        QTRY_COMPARE(page->curUserLabel()->text(), QStringLiteral("抓娃娃小能手"));
        h.room.backend.setFault(QStringLiteral("/api/room/intend/play"), {{"delayMs", 500}}, 1);
        QVERIFY(QTest::qWaitFor([&] { return h.tap(GameHarness::stateButton(room)); }, 10000));
        // The reply has been taken when the booking's cost is stored.
        QTRY_COMPARE_WITH_TIMEOUT(DataUtil::curAppointmentCost(), QStringLiteral("20"), 10000);
        QCOMPARE(room->roomStatus(), int(RoomDetailCtrl::StatusQueued));
        QVERIFY(RoomScreenHarness::onScreen(page->curUserView()));
        QCOMPARE(page->curUserLabel()->text(), QStringLiteral("抓娃娃小能手"));
        // The badge's picture: the one on the badge's plate.
        RoomImageView *avatar = nullptr;
        for (RoomImageView *view :
             page->videoControlView()->findChildren<RoomImageView *>(Qt::FindDirectChildrenOnly)) {
            if (page->curUserView()->geometry().contains(view->geometry()))
                avatar = view;
        }
        QVERIFY(avatar && RoomScreenHarness::onScreen(avatar));
        QVERIFY(avatar->imageUrl().toString().endsWith(QStringLiteral("avatars/10002.svg")));
        QTRY_VERIFY(avatar->hasLoadedImage());
        saveScreenshot(h.window(), QStringLiteral("room_booked_badge"));
    }
};

QTEST_MAIN(TestRoomMachineView)
#include "tst_room_machine_view.moc"
