// The room's chat as players see it: lines from several players running over the video in the order the
// server relays them, only in their own room, five at a time; the chat bar lifted with the keyboard, its
// limits, the whole-token backspace and the text kept when it is closed or cannot be sent.
#include "RoomScreenHarness.h"
#include "Screenshots.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/LocalizedStrings.h"
#include "room/ChatViewController.h"
#include "room/FirstPageView.h"
#include "room/QVChatView.h"
#include "room/QVTextView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QWebSocket>

using namespace clawplay;

namespace {

// Another player's room socket, straight to the back-end.
struct OtherPlayer
{
    QWebSocket socket;
    QString userId;
    QString uuid;
    QString roomId;

    // Sends one chat line under this player's own id, session and room, which every message has to
    // repeat. It only queues the text on the socket and waits for no answer, so a test that needs
    // the line to have reached the room must poll lines() afterwards. Call it only on a player
    // that join() returned.
    void say(const QString &content)
    {
        const QJsonObject msg{
            {"op", "CHAT"}, {"userId", userId}, {"uuid", uuid}, {"roomId", roomId}, {"content", content}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    }
};

} // namespace

// Test fixture in which one harness, with its window and back-end, serves all test functions.
// Player 10001 sits in room 1011 on a screen opened anew by init() for each function and each data
// row, while other players come in as bare sockets through join(). Most checks read the overlay's
// stored lines with lines() and poll, because a line appears only after the server has relayed it
// back, even for its own sender.
class TestRoomChat : public QObject
{
    Q_OBJECT
private:
    RoomScreenHarness m_room;
    // A guarded pointer, not an owner: it turns null by itself when the navigation destroys the
    // screen. It keeps pointing at the room opened by init() even when a test pushes further rooms
    // on top.
    QPointer<RoomDetailCtrl> m_screen;

    // Brings another player into a room: a fresh session supplies the uuid, which goes into both
    // the socket address and the first message. Returns null if the socket does not connect within
    // five seconds. The caller owns the player and must hold it as long as the player should stay,
    // since destroying it closes the socket. A returned player may not be counted by the server
    // yet, so tests also wait for connectionsIn() to reach 2.
    std::unique_ptr<OtherPlayer> join(const QString &userId, const QString &roomId)
    {
        auto other = std::make_unique<OtherPlayer>();
        other->userId = userId;
        other->roomId = roomId;
        other->uuid = m_room.backend.createSession(userId).value("uuid").toString();
        // The spy is set up before open() so that the connected signal cannot be missed.
        QSignalSpy connected(&other->socket, &QWebSocket::connected);
        other->socket.open(QUrl(DataUtil::socketPath() + userId + "/" + roomId + "/" + other->uuid + "/"));
        if (!connected.wait(5000))
            return nullptr;
        other->socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"op", "NONE"}, {"userId", userId}, {"uuid", other->uuid}, {"roomId", roomId}})
                .toJson(QJsonDocument::Compact)));
        return other;
    }
    ChatViewController *overlay() const { return ChatViewController::of(m_screen); }
    // Gives an empty list when there is no overlay as well as when no line has come, so an empty
    // result alone does not prove that the overlay exists.
    QStringList lines() const { return overlay() ? overlay()->messageArr() : QStringList(); }
    QWidget *chatButton() const
    {
        return m_screen->firstPageView()->findChild<QWidget *>(QStringLiteral("chatButton"));
    }
    // Fails with false, without clicking, for a null or off-screen widget. The click goes to the
    // window at the widget's centre, not to the widget itself, so it lands where a player's finger
    // would.
    bool tap(QWidget *widget)
    {
        return widget && RoomScreenHarness::onScreen(widget) &&
               tapWindow(m_room.window.get(), RoomScreenHarness::centreInWindow(widget));
    }
    // Looks the bar up afresh on each call and gives null once it is gone. Closing destroys the
    // bar, so a pointer kept from an earlier call must not be used after that.
    QVChatView *bar() const { return m_room.window->findChild<QVChatView *>(); }
    // Opens the chat bar with the room's chat button.
    QVChatView *openBar()
    {
        if (!tap(chatButton()))
            return nullptr;
        // The bar alone is not enough: the keyboard has to be up too, because the bar's position
        // and its closing both depend on it.
        if (!QTest::qWaitFor([this] { return bar() && Keyboard::instance()->isVisible(); }, 5000))
            return nullptr;
        return bar();
    }
    // Checks the present moment only, for a visible toast with exactly this text. Callers poll it,
    // since a toast may follow the tap or the server's reply with a delay.
    bool toastShown(const QString &text) const
    {
        for (QLabel *label : m_room.window->findChildren<QLabel *>(QStringLiteral("toastLabel"))) {
            if (label->text() == text && label->isVisible())
                return true;
        }
        return false;
    }
    // Types `text` into the bar: ASCII as keys, other text as the input method commits it.
    void type(const QString &text)
    {
        QVTextView *field = bar()->textView();
        // Typing replaces what the field held, including text restored from an earlier closing.
        field->setText(QString());
        QString run;
        // Sends the collected run in one way or the other and empties it. An empty run is skipped,
        // so typing an empty string sends no event.
        auto flush = [&](bool ascii) {
            if (run.isEmpty())
                return;
            if (ascii) {
                QTest::keyClicks(field, run);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(run);
                QApplication::sendEvent(field, &commit);
            }
            run.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool ascii = text.at(i).unicode() < 128;
            // A run ends where ASCII meets other text. For "我来啦:smile:" the change comes at index
            // 3: the three Chinese characters are committed as one input-method event, and
            // ":smile:" is left for the last flush as seven key clicks.
            if (i > 0 && ascii != (text.at(i - 1).unicode() < 128))
                flush(!ascii);
            run += text.at(i);
        }
        // The last run has no change of kind after it to trigger a flush. The emptiness test must
        // come first because back() may not be called on an empty string.
        flush(!text.isEmpty() && text.back().unicode() < 128);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_room.start()); }
    void init()
    {
        m_room.reset();
        // Text kept from an earlier test would otherwise reappear in the next bar that is opened.
        DataUtil::setUnSendMsg(QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_room.socketOpen(), 10000);
        m_screen = m_room.openRoom(1011);
        QVERIFY(m_screen);
        // Waits until the server counts this player in the room. Tests that add a second player
        // rely on this count of 1 when they wait for 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_room.connectionsIn(QStringLiteral("1011")), 1, 10000);
    }
    void cleanup()
    {
        // The window outlives the test, so a leftover bar would be found by bar() in the next one.
        if (bar())
            delete bar();
        Keyboard::instance()->dismiss();
        RoomScreenHarness::closeAlerts();
    }

    void linesOfTwoPlayersRunInOrderInTheirRoomOnly()
    {
        auto ann = join("10002", "1011");
        auto elsewhere = join("10003", "1013");
        QVERIFY(ann && elsewhere);
        QTRY_COMPARE(m_room.connectionsIn(QStringLiteral("1011")), 2);
        QVERIFY(!overlay()->hiddenBtn()->isVisible()); // no line yet, no arrow
        ann->say("大家好");
        elsewhere->say("隔壁的话");
        // Waiting here fixes the order: the first line is in before this player sends an answer.
        // The comparison is with the whole list, so a line from room 1013 would fail it.
        QTRY_COMPARE(lines(), QStringList{"抓娃娃小能手: 大家好"});
        QVERIFY(openBar());
        type("我来啦:smile:");
        QVERIFY(tap(bar()->sendBtn()));
        ann->say("一起抓:doll::heart:");
        QTRY_COMPARE(lines(), QStringList({"抓娃娃小能手: 大家好",
                                           "测试玩家: 我来啦:smile:", "抓娃娃小能手: 一起抓:doll::heart:"}));
        delete bar();
        Keyboard::instance()->dismiss();
        QTRY_VERIFY(!Keyboard::instance()->isVisible());
        // The lines run over the lower left corner of the video, the newest lowest.
        QWidget *table = overlay()->chatTable();
        QVERIFY(RoomScreenHarness::onScreen(table));
        QCOMPARE(table->parentWidget(), m_screen->firstPageView()->videoControlView());
        // At rest the table reaches 10 pixels below the video height: its top is at videoHeight -
        // 300 + 10 and it is 300 high. The next checks make sure that the lowest line still ends
        // above that overhang and inside the video view.
        QCOMPARE(table->geometry(), QRect(3, qRound(ChatViewController::videoHeight() - 300 + 10), 200, 300));
        const QList<QWidget *> cells = table->findChildren<QWidget *>(QStringLiteral("chatLine"));
        QCOMPARE(cells.size(), 3);
        QVERIFY(cells.last()->geometry().bottom() < table->height() - 10);
        QVERIFY(cells.last()->mapTo(table->parentWidget(), QPoint(0, cells.last()->height())).y() <=
                table->parentWidget()->height());
        QVERIFY(cells.first()->y() < cells.last()->y());
        QVERIFY(RoomScreenHarness::onScreen(overlay()->hiddenBtn()));
        saveScreenshot(m_room.window.get(), QStringLiteral("room_chat_overlay"));
        // The neighbour is still connected, so its line is missing here because of the room and
        // not because its socket was lost.
        QCOMPARE(elsewhere->socket.isValid(), true);
    }

    void fiveLinesAtATimeAndTheArrowHidesThem()
    {
        auto ann = join("10002", "1011");
        QVERIFY(ann);
        QTRY_COMPARE(m_room.connectionsIn(QStringLiteral("1011")), 2);
        for (int i = 1; i <= 6; ++i)
            ann->say(QString::number(i));
        QTRY_COMPARE(lines().size(), 5);
        // The size is already 5 after the fifth line, so the test must also wait for "6" to
        // arrive. Then "1" has been pushed out and "2" is the oldest line left.
        QTRY_COMPARE(lines().last(), QStringLiteral("抓娃娃小能手: 6"));
        QCOMPARE(lines().first(), QStringLiteral("抓娃娃小能手: 2"));
        QVERIFY(tap(overlay()->hiddenBtn()));
        QVERIFY(!overlay()->chatTable()->isVisible());
        QVERIFY(tap(overlay()->hiddenBtn()));
        QVERIFY(overlay()->chatTable()->isVisible());
    }

    void aNewVisitStartsEmptyAndAcceptedTurnsRefill()
    {
        auto ann = join("10002", "1011");
        QVERIFY(ann);
        QTRY_COMPARE(m_room.connectionsIn(QStringLiteral("1011")), 2);
        ann->say("留言");
        QTRY_COMPARE(lines().size(), 1);
        // Another room of this player gets its own overlay: the lines of 1011 are not there.
        RoomDetailCtrl *other = m_room.openRoom(1013);
        QVERIFY(other);
        // Each screen has its own overlay. overlay() still means the one of the first screen,
        // because m_screen has not changed.
        QVERIFY(ChatViewController::of(other) != overlay());
        QVERIFY(ChatViewController::of(other)->messageArr().isEmpty());
        // Back in the first room, its own lines are still there over its video.
        m_room.navigation->popViewControllerAnimated(false);
        QVERIFY(overlay());
        QVERIFY(RoomScreenHarness::onScreen(overlay()->chatTable()));
        QCOMPARE(lines(), QStringList{"抓娃娃小能手: 留言"});
        // Asked to refill, a room shows its own stored lines.
        RoomDetailCtrl *again = m_room.openRoom(1011, RoomEnterOptions{false, true, {}});
        QVERIFY(again);
        // This is a second screen for room 1011 with an overlay of its own, so the line cannot
        // simply be left over from the first screen. The exact list also shows that the refill
        // brings the line once, not twice.
        QTRY_COMPARE(ChatViewController::of(again)->messageArr(), QStringList{"抓娃娃小能手: 留言"});
    }

    void barRisesWithTheKeyboardAndSends()
    {
        QVChatView *chat = openBar();
        QVERIFY(chat);
        const int H = m_room.window->height();
        // The lower edge of the 44 pixel bar rests on the keyboard's top edge: H - 44 - keyboard
        // height + 44 is H - keyboard height.
        QTRY_COMPARE(chat->geometry(),
                     QRect(0, H - 44 - Keyboard::instance()->height(), m_room.window->width(), 44));
        QVERIFY(chat->textView()->hasFocus());
        QVERIFY(RoomScreenHarness::onScreen(chat->sendBtn()));
        QCOMPARE(chat->sendBtn()->text(), localizedString(QStringLiteral("feed_back_send")));
        QVERIFY(!chat->changeBtn()->isVisible());
        // The lines move up out of the keyboard's way.
        QCOMPARE(overlay()->chatTable()->y(),
                 qRound(ChatViewController::videoHeight() - 300 - Keyboard::instance()->height() * 2.0 / 3));
        type("你好:wink:");
        saveScreenshot(m_room.window.get(), QStringLiteral("room_chat_input_bar"));
        QVERIFY(tap(chat->sendBtn()));
        QTRY_COMPARE(lines(), QStringList{"测试玩家: 你好:wink:"});
        // Sent: the field is empty and the bar stays for the next line.
        QCOMPARE(chat->textView()->text(), QString());
        QVERIFY(chat->placeholderLabel()->isVisible() || chat->msgStr().isEmpty());
        QVERIFY(bar());
        // The keyboard going away takes the bar with it and the lines back down.
        Keyboard::instance()->dismiss();
        QTRY_VERIFY(!bar());
        QTRY_COMPARE(overlay()->chatTable()->y(), qRound(ChatViewController::videoHeight() - 300 + 10));
    }

    void limitsKeepTheTextAndSayWhy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast"); // empty: sent
        // 25 copies of one Chinese character are 75 bytes in UTF-8, so the row passes only if the
        // limit counts characters and not bytes.
        const QString max(25, QChar(0x597D));
        QTest::newRow("spaces only") << "   " << localizedString(QStringLiteral("input_not_be_empty"));
        QTest::newRow("25 characters") << max << QString();
        QTest::newRow("26 characters") << max + "!" << QVChatView::kTooLong;
        // Eleven tokens of three characters make 33, which is over the 25 character limit as well.
        QTest::newRow("11 tokens") << QString(":a:").repeated(11) << QVChatView::kTooLong;
        // Eight tokens of three characters and one letter make exactly 25, so this row is sent.
        QTest::newRow("10 tokens in 25") << QString(":a:").repeated(8) + "x" << QString();
    }
    void limitsKeepTheTextAndSayWhy()
    {
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QVERIFY(openBar());
        type(text);
        m_room.backend.control("roomsocket/log", {{"clear", true}});
        QVERIFY(tap(bar()->sendBtn()));
        if (toast.isEmpty()) {
            QTRY_COMPARE(lines(), QStringList{"测试玩家: " + text});
            QCOMPARE(bar()->textView()->text(), QString());
            return;
        }
        QTRY_VERIFY(toastShown(toast));
        // A refused text stays in the field unchanged, spaces included, so the player can correct
        // it.
        QCOMPARE(bar()->textView()->text(), text);
        // A line sent after it is the first the room shows: the refused one never went out.
        ChatSocketController::share()->sendChatMsg(QStringLiteral("然后"));
        QTRY_COMPARE(lines(), QStringList{QStringLiteral("测试玩家: 然后")});
    }

    void tokenCountFollowsTheLength()
    {
        // Ten tokens fit the length only as the shortest names; eleven never do.
        QCOMPARE(QVChatView::getTextStrFaces(QString(":a:").repeated(8)).size(), 8);
        // Three tokens count here: a Chinese name, then two Latin names set side by side, where
        // one colon closes and the next opens. The x between tokens belongs to none.
        QCOMPARE(QVChatView::getTextStrFaces(":微笑:x:abc::AB:").size(), 3);
        QCOMPARE(QVChatView::getTextStrFaces("a:b").size(), 0);
    }

    void backspaceTakesAWholeToken_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("listed English name") << "hi:smile:"
                                             << "hi";
        QTest::newRow("listed Chinese name") << "好:微笑:"
                                             << "好";
        // The colons alone do not make a token for the backspace. With a name that is not listed,
        // only the closing colon goes, as with plain text.
        QTest::newRow("unlisted name") << "hi:abc:"
                                       << "hi:abc";
        QTest::newRow("letters and a colon") << "ab:"
                                             << "ab";
        QTest::newRow("plain text") << "abc"
                                    << "ab";
        // Only the token just before the cursor goes, even when another one touches it.
        QTest::newRow("two tokens") << ":smile::wink:"
                                    << ":smile:";
    }
    void backspaceTakesAWholeToken()
    {
        QFETCH(QString, typed);
        QFETCH(QString, left);
        QVERIFY(openBar());
        type(typed);
        QTest::keyClick(bar()->textView(), Qt::Key_Backspace);
        QCOMPARE(bar()->textView()->text(), left);
    }

    void closedBarKeepsItsTextUntilSent()
    {
        QVERIFY(openBar());
        type("先留着");
        // A tap on the room closes the bar and keeps the text.
        QVERIFY(tapWindow(m_room.window.get(), QPoint(200, 200)));
        // The bar must be gone before openBar() is called again, or the old bar could be taken for
        // the reopened one.
        QTRY_VERIFY(!bar());
        QCOMPARE(DataUtil::unSendMsg(), QStringLiteral("先留着"));
        QVChatView *reopened = openBar();
        QVERIFY(reopened);
        QCOMPARE(reopened->textView()->text(), QStringLiteral("先留着"));
        QVERIFY(!reopened->placeholderLabel()->isVisible());
        QVERIFY(tap(reopened->sendBtn()));
        QTRY_COMPARE(lines(), QStringList{"测试玩家: 先留着"});
        // A successful send also clears the stored text, so the next bar does not offer it again.
        QCOMPARE(DataUtil::unSendMsg(), QString());
    }

    void sendWhileTheSocketIsDownKeepsTheText()
    {
        QVERIFY(openBar());
        type("等一下");
        // New connections are refused before the present one is dropped. In the other order the
        // player could reconnect at once and the closed state might never be seen. The 60 seconds
        // outlast the 10 second wait below.
        m_room.backend.control("roomsocket/refuse", {{"ms", 60000}});
        m_room.backend.control("roomsocket/drop", {{"userId", "10001"}});
        QTRY_VERIFY_WITH_TIMEOUT(!m_room.socketOpen(), 10000);
        QVERIFY(tap(bar()->sendBtn()));
        QTRY_VERIFY(toastShown(QVChatView::kNotConnected));
        QCOMPARE(bar()->textView()->text(), QStringLiteral("等一下"));
        // Connections are allowed again because the back-end is shared and init() waits only 10
        // seconds for the next test's socket.
        m_room.backend.control("roomsocket/refuse", {{"ms", 0}});
    }

    void hostileLinesNeverShowNullOrGrow()
    {
        // Four payloads, of which two become lines. A null nickname with the number 5 shows as a
        // bare "5" with no name in front. The plain string and the object with an array and an
        // object as its fields show nothing. The 100,000 character text is shown, but cut to under
        // 200 characters with its nickname.
        const QList<QJsonValue> data{
            QJsonObject{{"fromNickName", QJsonValue()}, {"content", 5}}, QJsonValue("not an object"),
            QJsonObject{{"fromNickName", QJsonArray{1}}, {"content", QJsonObject{}}},
            QJsonObject{{"fromNickName", "长"}, {"content", QString(100000, QChar('x'))}}};
        for (const QJsonValue &value : data)
            m_room.send({{"userId", "10001"}, {"op", "CHAT"}, {"data", value}});
        QTRY_COMPARE(lines().size(), 2);
        QCOMPARE(lines().first(), QStringLiteral("5"));
        QVERIFY(lines().last().startsWith(QStringLiteral("长: xxx")));
        QVERIFY(lines().last().size() < 200);
        for (const QString &line : lines())
            QVERIFY(!line.contains(QStringLiteral("null")));
    }

    void serverRefusalIsShown()
    {
        // A line the server will not relay comes back as a refusal the player reads.
        ChatSocketController::share()->sendChatMsg(QString(30, QChar('x')));
        QTRY_VERIFY(toastShown(QStringLiteral("发送文字不能超过25个！")));
        QVERIFY(lines().isEmpty());
    }
};

// The test class is declared in a source file and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(TestRoomChat)
#include "tst_room_chat.moc"
