// The chat's emoticons: the list the application ships, the picker's pages with their delete key, turning
// them by a swipe or by the dots, the token picked for the player's language, the level lock, and the bar's
// switch variant.
#include "Alerts.h"
#include "Screenshots.h"

#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/SwitchControl.h"
#include "room/EmoticonList.h"
#include "room/QVChatView.h"
#include "room/QVFaceSrollView.h"
#include "room/QVFaceView.h"
#include "room/QVTextView.h"
#include "services/DataUtil.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace clawplay;

// Exercises the emoticon chain from the bottom up: first the shipped list and its parser, then a
// bare page view fed with made-up entries, and last a whole chat bar in a window that is driven by
// synthetic taps and drags. In the window tests a gesture lands on the picker, and its effect is
// read back from the bar's text field, the current page and the scroll offset. Player level,
// configuration and unsent text are process-wide values in DataUtil, so a test must set those it
// depends on before it builds the bar.
class TestChatPicker : public QObject
{
    Q_OBJECT
private:
    // Holds the settings file and the secure store for the run, and is deleted with the test
    // object.
    QTemporaryDir m_home;

    // Makes n entries that share one picture but differ in their tokens by index, so items(1)
    // holds just ":e0:" and ":中0:".
    static QList<QVFaceView::Item> items(int n)
    {
        QList<QVFaceView::Item> out;
        for (int i = 0; i < n; ++i)
            out.append({QStringLiteral("Emoji_smile.png"), QStringLiteral(":e%1:").arg(i),
                        QStringLiteral(":中%1:").arg(i)});
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("CLAWPLAY_SETTINGS_FILE", m_home.filePath("defaults.ini").toUtf8());
        qputenv("CLAWPLAY_SECURE_STORE", "file");
        qputenv("CLAWPLAY_SECURE_DIR", m_home.filePath("secure").toUtf8());
        // The page tests compare the scroll offset directly after a gesture, without waiting, so a
        // running animation would be caught halfway.
        Animations::setEnabled(false);
    }
    // Qt Test calls this after each test, failed ones included, so an alert or level left behind
    // does not reach the next one. The unsent text is not reset here, so tests that read the field
    // set it themselves.
    void cleanup()
    {
        dismissAlerts();
        DataUtil::setConfigMsg(QString());
        DataUtil::setWealthLevel(QString());
    }

    void shippedListHasPicturesAndBothTokens()
    {
        const QList<EmoticonList::Entry> &entries = EmoticonList::entries();
        QVERIFY(entries.size() > QVFaceView::kPerPage); // two pages
        NamedImage::clearMissingNames();
        for (const EmoticonList::Entry &entry : entries) {
            QVERIFY2(NamedImage::exists(entry.png), qPrintable(entry.png));
            // Comparing the matched length with the token's length demands that the pattern cover
            // the whole token; a match of only a part would leave the rest as plain text.
            QVERIFY(QVTextView::tokenPattern().match(entry.chatEn).capturedLength() == entry.chatEn.size());
            QVERIFY(QVTextView::tokenPattern().match(entry.chatZh).capturedLength() == entry.chatZh.size());
        }
        // Each entry gives two names, the English token before the Chinese one, as the first pair
        // shows.
        QCOMPARE(EmoticonList::names().size(), entries.size() * 2);
        QCOMPARE(EmoticonList::names().at(0), entries.first().chatEn);
        QCOMPARE(EmoticonList::names().at(1), entries.first().chatZh);
    }

    void hostileListsGiveNoEntries_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("not xml") << QByteArray("{\"Png\": 1}") << 0;
        QTest::newRow("dictionary at the top")
            << QByteArray("<plist><dict><key>Png</key><string>a</string></dict></plist>") << 0;
        // The input stops inside an entry that has already begun; nothing of that entry may be
        // kept.
        QTest::newRow("broken") << QByteArray("<plist><array><dict><key>Png</key><string>a") << 0;
        // The bare integer in the array is no entry, while the dictionary still counts although
        // its picture name has the wrong type, hence one.
        QTest::newRow("odd values skipped")
            << QByteArray("<plist><array><integer>3</integer><dict><key>Png</key><integer>4</integer>"
                          "<key>Chat_EN</key><string>:x:</string></dict></array></plist>")
            << 1;
    }
    void hostileListsGiveNoEntries()
    {
        QFETCH(QByteArray, plist);
        QFETCH(int, count);
        QCOMPARE(EmoticonList::parse(plist).size(), count);
    }

    void pagesOfTwentyWithTheDeleteKeyLast_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pages");
        QTest::newRow("20") << 20 << 1;
        QTest::newRow("21") << 21 << 2;
    }
    void pagesOfTwentyWithTheDeleteKeyLast()
    {
        QFETCH(int, entries);
        QFETCH(int, pages);
        QVFaceView view;
        view.setEntries(items(entries));
        QCOMPARE(view.pageNumber(), pages);
        // With 21 entries on two pages the last page holds 21 - 20 = 1; with 20 on one page it
        // holds all 20.
        QCOMPARE(view.items().last().size(), entries - (pages - 1) * 20);
        const int W = 375;
        // The view is as wide as all its pages side by side, so 21 entries make it 750 wide.
        QCOMPARE(view.size(), QSize(pages * W, 203));
        // The delete key fills the seventh column of the third row of every page.
        QPushButton *key = view.deleteKey(pages - 1);
        QVERIFY(key);
        // A cell is 375 / 7 = 53.57 wide and 61 high. On the first page the key starts at 321.43,
        // rounded to 321, and is 54 wide; on the second it starts at 696. The page offset is added
        // before rounding.
        QCOMPARE(key->geometry(), QRect(qRound(6 * W / 7.0 + (pages - 1) * W), 122, qRound(W / 7.0), 61));
        // Selecting: the first cell; the delete key's cell names nothing.
        QCOMPARE(view.touchFace(QPointF(W / 14.0, 30)).isEmpty(), false);
        // The middle of the seventh column, x 348, in the third row, which runs from y 122 to 183.
        QCOMPARE(view.touchFace(QPointF(6.5 * W / 7.0, 150)), QString());
        // Ten points past the right edge of the last page there is no cell, and the result is an
        // empty string.
        QCOMPARE(view.touchFace(QPointF(pages * W + 10, 30)), QString());
    }

    void tokenOfThePlayersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("token");
        QTest::newRow("simplified Chinese") << "zh-Hans-CN"
                                            << ":中0:";
        QTest::newRow("traditional Chinese") << "zh-Hant-TW"
                                             << ":中0:";
        QTest::newRow("English") << "en-US"
                                 << ":e0:";
        QTest::newRow("German") << "de-DE"
                                << ":e0:";
    }
    void tokenOfThePlayersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, token);
        // Both Chinese scripts map to the one Chinese token, and the other languages tried here
        // get the English one.
        QCOMPARE(QVFaceView::tokenFor(items(1).first(), language), token);
    }

    void levelLockRefusesEveryEmoticon()
    {
        DataUtil::setConfigMsg(QStringLiteral("{\"privilegeLevelConfigs\":{\"emojiLevel\":3}}"));
        DataUtil::setWealthLevel(QStringLiteral("1"));
        // Text already in the field shows two things later: a refused tap leaves it alone, and the
        // delete key stops at the token's start.
        DataUtil::setUnSendMsg(QStringLiteral("好"));
        Window window;
        auto *root = new ViewController;
        QPalette dark = root->palette();
        dark.setColor(QPalette::Window, QColor(0x3b, 0x2a, 0x63));
        root->setPalette(dark);
        root->setAutoFillBackground(true);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // The bar's toggle opens the picker below it (no flow of the room shows the toggle).
        auto *bar = new QVChatView(QRect(0, 667 - 44, 375, 44), root, true);
        bar->changeAction();
        QVFaceSrollView *picker = bar->faceViewPanel();
        QVERIFY(picker);
        QCOMPARE(picker->geometry(), QRect(0, 667 - 203, 375, 203));
        // Opening the picker lifts the bar by the picker's height, from y 623 to 420, so the two
        // stay edge to edge.
        QCOMPARE(bar->y(), 667 - 44 - 203);
        // This is the level the configuration asks for, not the player's own, which is 1 here.
        QCOMPARE(picker->faceView()->curLevel(), 3);
        const QPoint first = picker->faceView()->mapTo(&window, QPoint(20, 30));
        QVERIFY(tapWindow(&window, first));
        QTRY_COMPARE(visibleAlertTexts(), QStringList{"提示|3 级解锁表情，抓紧时间升级吧！"});
        QCOMPARE(bar->textView()->text(), QStringLiteral("好"));
        dismissAlerts();
        // Reaching the required level exactly is enough, and it counts without reopening the
        // picker.
        DataUtil::setWealthLevel(QStringLiteral("3"));
        QVERIFY(tapWindow(&window, first));
        // Skips the one character that was there before, leaving what the tap appended. Either
        // language's token is accepted below, as the test does not fix the language.
        const QString token = bar->textView()->text().mid(1);
        QVERIFY2(EmoticonList::names().contains(token), qPrintable(token));
        saveScreenshot(&window, QStringLiteral("room_chat_emoticon_picker"));
        // Its delete key takes the whole token away.
        QVERIFY(tapWindow(&window, picker->faceView()->deleteKey(0)->mapTo(&window, QPoint(20, 30))));
        QCOMPARE(bar->textView()->text(), QStringLiteral("好"));
    }

    void pagesTurnBySwipeAndByTheDots()
    {
        Window window;
        auto *root = new ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // Starting from an empty field, any text found later can only come from a picked emoticon.
        DataUtil::setUnSendMsg(QString());
        auto *bar = new QVChatView(QRect(0, 667 - 44, 375, 44), root, true);
        bar->changeAction();
        QVFaceSrollView *picker = bar->faceViewPanel();
        QVERIFY(picker);
        QVERIFY(picker->faceView()->pageNumber() >= 2);
        QScrollBar *offset = picker->scrollView()->horizontalScrollBar();
        // A finger on the picker: the press, the moves and the release all go to the view it came down on.
        // One that moves sideways as it comes down drags the pages, and picks nothing.
        auto swipe = [&](int dx, int delayMs) {
            const QPoint at = picker->mapTo(&window, QPoint(187, 90));
            // The deepest widget under the point gets the whole gesture, as a real press would
            // grab it.
            QWidget *target = window.childAt(at);
            QVERIFY(target && picker->isAncestorOf(target));
            // The view moves with the pages under the finger: each point is taken from the window.
            QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
            // A dx of -200 moves in steps of 50. Only the first move carries the delay, since the
            // rest before moving is what separates a pick from a swipe; -1 means Qt Test's default
            // delay.
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(target, target->mapFrom(&window, at + QPoint(dx * step / 4, 0)),
                                 step == 1 ? delayMs : -1);
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(&window, at + QPoint(dx, 0)));
        };
        swipe(-200, -1);
        QCOMPARE(picker->currentPage(), 1);
        QCOMPARE(offset->value(), 375);
        QCOMPARE(bar->textView()->text(), QString());
        // A short one falls back; the last page goes no further.
        swipe(-40, -1);
        QCOMPARE(picker->currentPage(), 1);
        QCOMPARE(offset->value(), 375);
        // Only with two pages is page 1 the last. With more, this swipe would go on to page 2 and
        // the swipe back below would end on page 1, not 0.
        if (picker->faceView()->pageNumber() == 2) {
            swipe(-200, -1);
            QCOMPARE(picker->currentPage(), 1);
        }
        swipe(200, -1);
        QCOMPARE(picker->currentPage(), 0);
        QCOMPARE(offset->value(), 0);
        QCOMPARE(bar->textView()->text(), QString());
        // A finger that rests before it moves picks the emoticon it ends on, and turns nothing.
        swipe(-50, QVFaceSrollView::kSwipeWindowMs + 100);
        QCOMPARE(picker->currentPage(), 0);
        QVERIFY2(EmoticonList::names().contains(bar->textView()->text()),
                 qPrintable(bar->textView()->text()));
        // The dots turn the pages too.
        QVERIFY(tapWindow(&window, picker->pageControl()->mapTo(&window, QPoint(300, 10))));
        // A tap towards the right end of the control goes one page on, and one towards the left
        // end goes one back.
        QCOMPARE(picker->currentPage(), 1);
        QCOMPARE(offset->value(), 375);
        QVERIFY(tapWindow(&window, picker->pageControl()->mapTo(&window, QPoint(50, 10))));
        QCOMPARE(picker->currentPage(), 0);
    }

    void switchVariantLaysTheFieldOutAfterIt()
    {
        Window window;
        auto *root = new ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        auto *bar = new QVChatView(QRect(0, 667 - 44, 375, 44), root, false);
        QVERIFY(bar->switchControl());
        QVERIFY(!bar->danMuLabel());
        QCOMPARE(bar->switchControl()->geometry(), QRect(9, 12, 45, 24));
        // The switch ends at 9 + 45 = 54, and the field follows after a gap of 9.
        QCOMPARE(bar->fieldBackground()->x(), 54 + 9);
        // QRect::right() is x + width - 1, the last column inside the field, so the two may touch
        // but not overlap.
        QVERIFY(bar->fieldBackground()->geometry().right() < bar->sendBtn()->x());
        auto *room = new QVChatView(QRect(0, 667 - 44, 375, 44), root, true);
        QCOMPARE(room->fieldBackground()->x(), 10 + 9);
        // The button ends at 296 + 70 = 366, 9 short of the bar's edge; its y of 5.5 rounds to 6.
        QCOMPARE(room->sendBtn()->geometry(), QRect(375 - 79, qRound((44 - 33) / 2.0), 70, 33));
    }
};

// The widgets under test need the full application object that this macro creates.
QTEST_MAIN(TestChatPicker)
#include "tst_chat_picker.moc"
