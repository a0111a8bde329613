/*
 * Checks an alert card and the mask behind it on one shared window: where each card type puts its
 * controls, which block a press or the countdown runs, and when card and mask are destroyed. The
 * constructor finds the key window by itself, so the cases pass a frame, texts and a type name but
 * no parent. The window is built once with animations off, and cleanup() clears it after every
 * case so that none sees another's views. Expected geometry is worked out here from the card width
 * and height instead of being read back from the card. The case that destroys the window has to
 * stay last.
 */
#include "platform/ui/Animations.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "widgets/CustomAlert.h"
#include "widgets/MaskView.h"

#include "Screenshots.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace clawplay;

namespace {

// An odd width, which matters for the half-width buttons: 285 / 2 is 142 in integer arithmetic, so
// cancel covers columns 0 to 141, ok covers 142 to 283, and the last column belongs to neither.
constexpr int kCardWidth = 285;

// Halves round down. On a 375 by 667 screen a card 174 high gets x = (375 - 285) / 2 = 45 and y =
// (667 - 174) / 2 = 246.
QRect centred(int height)
{
    const QSize screen = ScreenMetrics::current().size();
    return QRect((screen.width() - kCardWidth) / 2, (screen.height() - height) / 2, kCardWidth, height);
}

// The four texts differ from one another, so a text that lands on the wrong control fails a
// comparison. Cases that need another title or message overwrite that key in their own copy.
QJsonObject content()
{
    return QJsonObject{{"title", QStringLiteral("温馨提示")},
                       {"content", QStringLiteral("您的游戏币不足，是否前往充值？")},
                       {"cancel_btn_name", QStringLiteral("取消")},
                       {"ok_btn_name", QStringLiteral("去充值")}};
}

// Reads the text colour back out of the style sheet. The match is 8 characters long and ends in
// '#', so skipping 7 lands on the '#', and 7 more characters give, for example, "#494b4d". The
// first match counts, and a sheet without one yields a null string.
QString colourOf(QPushButton *button)
{
    const QString sheet = button->styleSheet();
    const qsizetype at = sheet.indexOf(QLatin1String("color: #"));
    return at < 0 ? QString() : sheet.mid(at + 7, 7);
}

// The height goes into the frame and also into the expected button positions: for "Appointment"
// the buttons start at 242 - 34 = 208. Names not listed here, the unknown type included, share
// 174.
int heightFor(const QString &type)
{
    if (type == QLatin1String("Appointment"))
        return 242;
    if (type == QLatin1String("OneBtnType"))
        return 196;
    return 174;
}

// Records which block ran.
struct Blocks
{
    // Kept in the order of the calls and with repeats, so a block that ran twice shows as "ok,ok"
    // and fails the comparison with "ok".
    QStringList ran;
    // The lambdas capture this object's address, so it must neither move nor go out of scope while
    // the alert can still run a block.
    void attach(CustomAlert *alert)
    {
        alert->setNormalOkBlock([this] { ran << "ok"; });
        alert->setNormalCancelBlock([this] { ran << "cancel"; });
        alert->setCloseBtnBlock([this] { ran << "close"; });
        alert->setTimeOutBlock([this] { ran << "timeout"; });
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to supply the rows of its namesake. New cases therefore belong above the one that closes
// the window.
class TestCustomAlert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With animations off, hiding takes effect within the call, which lets the cases check
        // isVisible() straight after hideCustomAlert().
        Animations::setEnabled(false);
        m_window = std::make_unique<Window>();
        // A light screen beneath, so that the mask's dimming shows on the pictures.
        auto *screen = new QLabel(QStringLiteral("房间列表"), m_window->screenLayer());
        screen->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        screen->setStyleSheet(QStringLiteral("background: #f3f6f8; color: #494b4d; padding-top: 30px;"));
        screen->setGeometry(m_window->rect());
        m_window->show();
        // Later cases click on the window and take pictures of it, so it has to be really on
        // screen before the first one starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs after every case and after every data row, so an alert that a case leaves open, or that
    // a failed check abandoned, does not reach the next one.
    void cleanup()
    {
        // The last case has already destroyed the window, and with it everything there was to look
        // through.
        if (!m_window)
            return;
        const auto alerts = m_window->findChildren<CustomAlert *>(Qt::FindDirectChildrenOnly);
        qDeleteAll(alerts);
        // Deletions requested with deleteLater() normally wait for the event loop. Flushing them
        // here makes the mask check below see the final state, in which deleting a card must also
        // have taken its mask.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window->findChildren<MaskView *>().isEmpty());
    }

    void buildsEachType_data()
    {
        // An empty okColour stands for a card without an ok button; the other columns say which
        // optional controls must be present or absent.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hasCancel");
        QTest::addColumn<bool>("fullWidthOk");
        QTest::addColumn<QString>("okColour");
        QTest::addColumn<bool>("hasCross");
        QTest::addColumn<bool>("hasCountdown");
        QTest::newRow("Normal") << "Normal" << true << false << "#ff7a65" << false << false;
        QTest::newRow("AddCloseBtnType") << "AddCloseBtnType" << true << false << "#494b4d" << true << false;
        QTest::newRow("Appointment") << "Appointment" << true << false << "#ff7a65" << false << true;
        QTest::newRow("OneBtnType") << "OneBtnType" << false << true << "#ff7a65" << false << false;
        QTest::newRow("OneBtnAddCloseType")
            << "OneBtnAddCloseType" << false << true << "#494b4d" << true << false;
        QTest::newRow("NoInviteType") << "NoInviteType" << false << true << "#494b4d" << false << false;
        // Type names are case-sensitive: "normal" is not "Normal". Such a card still comes up with
        // title, message and mask, but without buttons, cross or countdown.
        QTest::newRow("unknown type") << "normal" << false << false << "" << false << false;
    }
    void buildsEachType()
    {
        QFETCH(QString, type);
        QFETCH(bool, hasCancel);
        QFETCH(bool, fullWidthOk);
        QFETCH(QString, okColour);
        QFETCH(bool, hasCross);
        QFETCH(bool, hasCountdown);

        const int height = heightFor(type);
        const QRect frame = centred(height);
        // Construction alone puts the card on screen; the checks that follow run before
        // showCustomAlert() is called.
        auto *alert = new CustomAlert(frame, content(), type);
        // On screen at once, on the key window, above its own full-screen mask.
        QCOMPARE(alert->parentWidget(), m_window.get());
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->geometry(), frame);
        QVERIFY(alert->maskView());
        QCOMPARE(alert->maskView()->geometry(), QRect(0, 0, 375, 667));
        QCOMPARE(alert->maskView()->alpha(), 0.3);
        // Among sibling widgets that were not restacked, a later child is drawn above an earlier
        // one, so the mask must come before the card or it would dim and cover it.
        const QObjectList children = m_window->children();
        QVERIFY(children.indexOf(alert->maskView()) < children.indexOf(alert));

        QCOMPARE(alert->titleLabel()->geometry(), QRect(0, 27, kCardWidth, 19));
        QCOMPARE(alert->titleLabel()->text(), QStringLiteral("温馨提示"));
        QCOMPARE(alert->msgLabel()->text(), QStringLiteral("您的游戏币不足，是否前往充值？"));
        QCOMPARE(alert->msgLabel()->x(), 18);
        QCOMPARE(alert->msgLabel()->width(), kCardWidth - 36);

        // Compared in both directions: a control that the type should not have must be null, not
        // just hidden.
        QCOMPARE(alert->cancelButton() != nullptr, hasCancel);
        if (hasCancel) {
            QCOMPARE(alert->cancelButton()->geometry(), QRect(0, height - 34, kCardWidth / 2, 34));
            QCOMPARE(alert->cancelButton()->text(), QStringLiteral("取消"));
            QCOMPARE(colourOf(alert->cancelButton()), QStringLiteral("#494b4d"));
        }
        if (okColour.isEmpty()) {
            QVERIFY(!alert->okButton());
        } else {
            // For a card 174 high the single button is (0, 140, 285, 34), while the ok button
            // beside a cancel button is (142, 140, 142, 34).
            const QRect ok = fullWidthOk ? QRect(0, height - 34, kCardWidth, 34)
                                         : QRect(kCardWidth / 2, height - 34, kCardWidth / 2, 34);
            QCOMPARE(alert->okButton()->geometry(), ok);
            QCOMPARE(alert->okButton()->text(), QStringLiteral("去充值"));
            QCOMPARE(colourOf(alert->okButton()), okColour);
        }
        if (fullWidthOk) {
            auto *line = alert->findChild<QWidget *>(QStringLiteral("horizontalDivider"));
            QVERIFY(line);
            // The line sits 5 above the button: at 174 - 34 - 5 = 135 on the lowest card and at
            // 196 - 34 - 5 = 157 for "OneBtnType".
            QCOMPARE(line->geometry(), QRect(18, height - 34 - 5, kCardWidth - 36, 1));
        }
        QCOMPARE(alert->closeButton() != nullptr, hasCross);
        if (hasCross) {
            // The cross is drawn at (256, 11), 15 square, inside a touch area of 30 by 30 that
            // starts at x = 255 and fills the card's top right corner.
            QCOMPARE(alert->closeButton()->geometry(), QRect(kCardWidth - 29, 11, 15, 15));
            QCOMPARE(alert->closeArea()->geometry(), QRect(kCardWidth - 30, 0, 30, 30));
        }
        QCOMPARE(alert->timeLabel() != nullptr, hasCountdown);
        QCOMPARE(alert->isCountingDown(), hasCountdown);
        // The countdown label is centred at x = (285 - 95) / 2 = 95 and ends at 67 + 95 = 162, so
        // the message starts 12 below it instead of being centred in the card.
        if (hasCountdown) {
            QCOMPARE(alert->timeLabel()->text(), QStringLiteral("10s"));
            QCOMPARE(alert->timeLabel()->geometry(), QRect((kCardWidth - 95) / 2, 67, 95, 95));
            QCOMPARE(alert->msgLabel()->y(), 174);
        }
        // Holds for every type, whether it counts down or not.
        QCOMPARE(alert->countdownIndex(), 10);

        // Showing only animates; it adds nothing to the window.
        const int before = m_window->children().size();
        alert->showCustomAlert();
        QCOMPARE(m_window->children().size(), before);

        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("CustomAlert_") + QTest::currentDataTag())
                     .isEmpty());

        // Both objects are about to be destroyed, so they are watched through guarded pointers
        // that turn null; the raw pointer must not be used once that has happened.
        QPointer<CustomAlert> guard(alert);
        QPointer<MaskView> mask(alert->maskView());
        alert->hideCustomAlert();
        QVERIFY(!alert->isVisible());
        // Hiding is immediate but destruction may need the event loop, which this macro keeps
        // running while it waits.
        QTRY_VERIFY(!guard && !mask);
    }

    void clicksRunTheirBlock_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPoint>("cardPoint"); // used for "point"
        // An empty string means that the press must run no block at all.
        QTest::addColumn<QString>("expected");
        QTest::newRow("Normal ok") << "Normal"
                                   << "ok" << QPoint() << "ok";
        QTest::newRow("Normal cancel") << "Normal"
                                       << "cancel" << QPoint() << "cancel";
        QTest::newRow("Appointment ok") << "Appointment"
                                        << "ok" << QPoint() << "ok";
        QTest::newRow("OneBtnType ok") << "OneBtnType"
                                       << "ok" << QPoint() << "ok";
        QTest::newRow("NoInviteType ok") << "NoInviteType"
                                         << "ok" << QPoint() << "ok";
        // This point is (263, 18), inside the cross, which spans x 256 to 270 and y 11 to 25.
        QTest::newRow("AddClose cross") << "AddCloseBtnType"
                                        << "point" << QPoint(kCardWidth - 22, 18) << "close";
        // (280, 5) is above the cross but within the corner square, so it still closes.
        QTest::newRow("AddClose corner outside the cross") << "AddCloseBtnType"
                                                           << "point" << QPoint(kCardWidth - 5, 5) << "close";
        // (256, 1) is one column inside the left edge of the square, which starts at x = 255.
        QTest::newRow("OneBtnAddClose corner") << "OneBtnAddCloseType"
                                               << "point" << QPoint(kCardWidth - 29, 1) << "close";
        // (250, 5) is 5 to the left of that edge, on the bare card.
        QTest::newRow("AddClose outside the corner square") << "AddCloseBtnType"
                                                            << "point" << QPoint(kCardWidth - 35, 5) << "";
        QTest::newRow("mask") << "Normal"
                              << "mask" << QPoint() << "";
    }
    void clicksRunTheirBlock()
    {
        QFETCH(QString, type);
        QFETCH(QString, target);
        QFETCH(QPoint, cardPoint);
        QFETCH(QString, expected);

        QWidget below(m_window->screenLayer());
        below.setGeometry(m_window->rect());
        below.show();
        auto *alert = new CustomAlert(centred(heightFor(type)), content(), type);
        Blocks blocks;
        blocks.attach(alert);
        alert->showCustomAlert();

        if (target == QLatin1String("ok")) {
            QTest::mouseClick(alert->okButton(), Qt::LeftButton);
        } else if (target == QLatin1String("cancel")) {
            QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
        } else if (target == QLatin1String("mask")) {
            // The card starts at x = 45, so (10, 10) is clear of it. Looking up the widget at that
            // point proves that the mask, not the view below, takes the press.
            QWidget *hit = m_window->childAt(QPoint(10, 10));
            QCOMPARE(hit, alert->maskView());
            QTest::mouseClick(hit, Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            // Card coordinates are turned into window coordinates to find the topmost widget
            // there, then into that widget's own. Clicking a fixed widget would miss a control
            // that is covered by another.
            const QPoint inWindow = alert->mapTo(m_window.get(), cardPoint);
            QWidget *hit = m_window->childAt(inWindow);
            QVERIFY(hit);
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(m_window.get(), inWindow));
        }
        QCOMPARE(blocks.ran.join(','), expected);
        // The alert never closes itself on a press.
        QVERIFY(alert->isVisible());
        QVERIFY(alert->maskView()->isVisible());
        // Closing from code is not a press: no cancel or close block may be added to the list.
        alert->hideCustomAlert();
        QCOMPARE(blocks.ran.join(','), expected);
    }

    void blocksCloseTheAlertSafely()
    {
        // The usual pattern: the block closes the alert, then does its work.
        auto *alert = new CustomAlert(centred(174), content(), QStringLiteral("Normal"));
        QPointer<CustomAlert> weak(alert);
        bool worked = false;
        // The block hides the alert while its button is still handling the click, and then goes on
        // running. The write to worked after the hide checks that the block can finish.
        alert->setNormalOkBlock([weak, &worked] {
            if (weak)
                weak->hideCustomAlert();
            worked = true;
        });
        QTest::mouseClick(alert->okButton(), Qt::LeftButton);
        QVERIFY(worked);
        QTRY_VERIFY(!weak);
        QVERIFY(m_window->findChildren<MaskView *>().isEmpty());
    }

    void noticeIsCentredAndClosesBeforeItsAction()
    {
        bool alertGoneFirst = false;
        QPointer<CustomAlert> weak;
        // The block captures weak by reference because the pointer is assigned only when
        // showNotice() returns. It reads weak later, during the click, and records whether the
        // card was already hidden by then.
        weak = CustomAlert::showNotice(QSize(280, 160), QStringLiteral("提示"), QStringLiteral("反馈成功"),
                                       QStringLiteral("确定"),
                                       [&] { alertGoneFirst = weak && !weak->isVisible(); });
        QVERIFY(weak && weak->isVisible());
        QCOMPARE(weak->typeStr(), QStringLiteral("OneBtnType"));
        const QRect onWindow(weak->mapTo(m_window.get(), QPoint(0, 0)), weak->size());
        QCOMPARE(onWindow.size(), QSize(280, 160));
        // One pixel of slack covers the rounding: with a window 375 wide the card starts at 47 and
        // ends at 326, so its centre is 186, while 375 / 2 is 187.
        QVERIFY(qAbs(onWindow.center().x() - m_window->width() / 2) <= 1);
        QVERIFY(qAbs(onWindow.center().y() - m_window->height() / 2) <= 1);
        // The player's tap on the button where it is drawn.
        const QPoint at = weak->okButton()->mapTo(m_window.get(), weak->okButton()->rect().center());
        QWidget *hit = m_window->childAt(at);
        // A child of the button may lie under the point, so the widget found can be the button
        // itself or something inside it.
        QVERIFY(hit == weak->okButton() || weak->okButton()->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(m_window.get(), at));
        QVERIFY(alertGoneFirst);
        QTRY_VERIFY(!weak);
        QVERIFY(m_window->findChildren<MaskView *>().isEmpty());
    }

    // No block is set here. Each press must pass without calling an empty function, and the card
    // stays up as it does with blocks set.
    void unsetBlocksDoNothing()
    {
        auto *alert = new CustomAlert(centred(174), content(), QStringLiteral("AddCloseBtnType"));
        QTest::mouseClick(alert->okButton(), Qt::LeftButton);
        QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
        QTest::mouseClick(alert->closeArea(), Qt::LeftButton);
        QVERIFY(alert->isVisible());
    }

    void countdownRunsToItsEnd()
    {
        auto *alert = new CustomAlert(centred(242), content(), QStringLiteral("Appointment"));
        // The countdown has been running since construction; this shortens its steps so that ten
        // ticks take about 200 ms instead of ten seconds.
        alert->setTickInterval(20);
        Blocks blocks;
        blocks.attach(alert);
        alert->showCustomAlert();
        QPointer<CustomAlert> guard(alert);
        QPointer<MaskView> mask(alert->maskView());
        QStringList shown;
        QList<bool> onScreen;
        // Samples the card at the moment of the signal, when the label already shows the new
        // value. It goes through the guarded pointers because the countdown ends by destroying
        // card and mask.
        connect(alert, &CustomAlert::countdownTicked, this, [&](qint64) {
            shown << guard->timeLabel()->text();
            onScreen << (guard->isVisible() && mask && mask->isVisible());
        });
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
        QCOMPARE(shown, QStringList({"9s", "8s", "7s", "6s", "5s", "4s", "3s", "2s", "1s", "0s"}));
        // On screen through "1s"; the tick that shows "0s" takes card and mask away.
        QCOMPARE(onScreen.count(true), 9);
        QVERIFY(!onScreen.last());
        QVERIFY(!mask);
        // Only the time-out block tells the owner; no button block runs.
        QCOMPARE(blocks.ran, QStringList{"timeout"});
    }

    void countdownTicksOncePerSecond()
    {
        // Left at its default, the first tick comes a second after the alert went up. Its timer may fire
        // up to 5 % early or late; the two probes are timers too, started before and after the alert, so a
        // busy machine delays all of them alike and keeps their order.
        QElapsedTimer clock;
        clock.start();
        QPointer<CustomAlert> alert;
        QString before;
        QString after;
        // The two probes bracket the first tick: at 1000 ms give or take 50 it falls between 900,
        // where "10s" must still show, and 1100, where "9s" must. This one starts before the alert
        // exists, so it captures the pointer by reference.
        QTimer::singleShot(900, Qt::PreciseTimer, this,
                           [&] { before = alert ? alert->timeLabel()->text() : QString(); });
        alert = new CustomAlert(centred(242), content(), QStringLiteral("Appointment"));
        QTimer::singleShot(1100, Qt::PreciseTimer, this,
                           [&] { after = alert ? alert->timeLabel()->text() : QString(); });
        QTRY_VERIFY_WITH_TIMEOUT(!after.isEmpty(), 10000);
        QCOMPARE(before, QStringLiteral("10s"));
        QCOMPARE(after, QStringLiteral("9s"));
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        alert->hideCustomAlert();
    }

    // Nobody is told about the end here, yet the alert must still take itself down after its ten
    // ticks.
    void countdownWithoutTimeOutBlock()
    {
        QPointer<CustomAlert> guard = new CustomAlert(centred(242), content(), QStringLiteral("Appointment"));
        guard->setTickInterval(10);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
    }

    void hideStopsTheCountdown()
    {
        auto *alert = new CustomAlert(centred(242), content(), QStringLiteral("Appointment"));
        alert->setTickInterval(20);
        Blocks blocks;
        blocks.attach(alert);
        QSignalSpy ticks(alert, &CustomAlert::countdownTicked);
        // Waits for the first tick, so that the hide falls in the middle of a running countdown
        // with ticks still to come.
        QVERIFY(ticks.wait(2000));
        alert->hideCustomAlert();
        QVERIFY(!alert->isCountingDown());
        // Noted right after the hide. The wait for destruction below runs the event loop, so a
        // timer that was still going could add to it.
        const qsizetype count = ticks.size();
        QPointer<CustomAlert> guard(alert);
        QTRY_VERIFY(!guard);
        QCOMPARE(ticks.size(), count);
        QVERIFY(blocks.ran.isEmpty());
    }

    void twoAlertsDimTwice()
    {
        auto *first = new CustomAlert(centred(174), content(), QStringLiteral("Normal"));
        auto *second = new CustomAlert(centred(196), content(), QStringLiteral("OneBtnType"));
        QCOMPARE(m_window->findChildren<MaskView *>().size(), 2);
        QVERIFY(first->isVisible() && second->isVisible());
        const QObjectList children = m_window->children();
        // The second mask lies above the first card, so the older alert is dimmed and out of reach
        // until the newer one goes.
        QVERIFY(children.indexOf(first) < children.indexOf(second->maskView()));
        second->hideCustomAlert();
        QTRY_COMPARE(m_window->findChildren<MaskView *>().size(), 1);
        QVERIFY(first->isVisible());
    }

    void contentIsCentredInTheWholeCard()
    {
        QJsonObject dic = content();
        dic.insert("content", QStringLiteral("第一行说明文字比较长，需要换行显示，"
                                             "第二行继续说明，第三行结束。"));
        auto *alert = new CustomAlert(centred(174), dic, QStringLiteral("Normal"));
        // The label is 8 higher than its text, so h is the height of the text alone. The expected
        // y centres the label in the full 174, not in the space between title and buttons.
        const int h = alert->msgLabel()->height() - 8;
        QVERIFY(h > alert->msgLabel()->fontMetrics().height()); // several lines
        QCOMPARE(alert->msgLabel()->y(), (174 - h - 8) / 2);

        // Missing keys give empty texts, not missing controls. With no text the label is just the
        // 8 of padding, at y = (174 - 8) / 2 = 83.
        auto *empty = new CustomAlert(centred(174), QJsonObject{}, QStringLiteral("Normal"));
        QCOMPARE(empty->msgLabel()->height(), 8);
        QCOMPARE(empty->msgLabel()->y(), (174 - 8) / 2);
        QCOMPARE(empty->okButton()->text(), QString());
        QCOMPARE(empty->titleLabel()->text(), QString());
    }

    // All three line endings must come out as a single "\n"; the CR LF row would catch a
    // conversion that turns the pair into two breaks.
    void carriageReturnsBreakLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("CR") << QStringLiteral("预约成功\r轮到您时会通知您");
        QTest::newRow("CR LF") << QStringLiteral("预约成功\r\n轮到您时会通知您");
        QTest::newRow("LF") << QStringLiteral("预约成功\n轮到您时会通知您");
    }
    void carriageReturnsBreakLines()
    {
        QFETCH(QString, text);
        QJsonObject dic = content();
        dic.insert("content", text);
        auto *alert = new CustomAlert(centred(174), dic, QStringLiteral("Normal"));
        QCOMPARE(alert->msgLabel()->text(), QStringLiteral("预约成功\n轮到您时会通知您"));
        // Two lines on the card, the label tall enough for both.
        QVERIFY(alert->msgLabel()->height() - 8 >= 2 * alert->msgLabel()->fontMetrics().height());
    }

    void longTitleIsCutOffOnOneLine()
    {
        QJsonObject dic = content();
        // Five characters repeated ten times make 50, far too many for a card 285 wide. The
        // label's text itself is shortened and ends in an ellipsis, U+2026.
        const QString title = QString(QStringLiteral("很长的标题")).repeated(10);
        dic.insert("title", title);
        auto *alert = new CustomAlert(centred(174), dic, QStringLiteral("OneBtnType"));
        QVERIFY(alert->titleLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(alert->titleLabel()->fontMetrics().horizontalAdvance(alert->titleLabel()->text()) <=
                kCardWidth);
        QVERIFY(!alert->titleLabel()->wordWrap());
    }

    // Last: it closes the window.
    void withoutAWindowNothingShows()
    {
        m_window.reset();
        QVERIFY(!Window::keyWindow());
        // Must be registered before the alert is built. Qt Test fails the case if a warning with
        // exactly this text never arrives.
        QTest::ignoreMessage(QtWarningMsg, "CustomAlert: no key window to show on");
        QPointer<CustomAlert> alert = new CustomAlert(centred(174), content(), QStringLiteral("Normal"));
        QVERIFY(!alert->isVisible());
        QVERIFY(!alert->maskView());
        QVERIFY(!alert->parentWidget());
        // With no parent to delete it, the alert depends on this call for its destruction, so
        // hiding must work without a window or mask too.
        alert->hideCustomAlert();
        QTRY_VERIFY(!alert);
    }

private:
    // Owns the window and, through Qt's parent links, the alerts and masks on it. Null once the
    // last case has run.
    std::unique_ptr<Window> m_window;
};

QTEST_MAIN(TestCustomAlert)
#include "tst_customalert.moc"
