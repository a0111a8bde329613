/*
 * Checks the animation helpers in their two modes, chosen by one switch shared by the whole
 * process. When off, each effect jumps to its end state and runs its completion block before the
 * call returns; when on, the block waits for the end or for a newer fade to take over. A widget
 * deleted in the middle takes its block with it.
 */
#include "platform/ui/Animations.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QWidget>

using namespace clawplay;

class TestAnimations : public QObject
{
    Q_OBJECT

private slots:
    // Runs even after a failed check, so a test that switched animations on cannot affect the
    // next.
    void cleanup() { Animations::setEnabled(false); }

    void instantWhenDisabled()
    {
        Animations::setEnabled(false);
        QWidget parent;
        auto *widget = new QWidget(&parent);
        widget->resize(50, 50);
        int done = 0;
        // The block is counted straight after each call, without turning the event loop, which
        // proves it ran inside the call.
        Animations::fadeOut(widget, 300, [&]() { ++done; });
        QCOMPARE(done, 1);
        QCOMPARE(Animations::opacity(widget), 0.0);
        Animations::fadeIn(widget, 300, [&]() { ++done; });
        QCOMPARE(done, 2);
        QCOMPARE(Animations::opacity(widget), 1.0);
        // An untouched widget draws without an effect again.
        QTRY_COMPARE(widget->graphicsEffect(), nullptr);

        Animations::popIn(widget, 300, [&]() { ++done; });
        QCOMPARE(done, 3);
        QCOMPARE(Animations::scale(widget), 1.0);
        Animations::slide(widget, QPoint(100, 0), QPoint(10, 20), 300, [&]() { ++done; });
        QCOMPARE(done, 4);
        QCOMPARE(widget->pos(), QPoint(10, 20));
        // A rotation has no end state to jump to, so with animations off it does not start.
        Animations::startRotating(widget);
        QVERIFY(!Animations::isRotating(widget));

        QPropertyAnimation custom(widget, "pos");
        custom.setDuration(5000);
        custom.setEndValue(QPoint(7, 7));
        // The animation lives on the stack and lasts 5000 ms, yet must be at its end value when
        // run() returns.
        Animations::run(&custom, [&]() { ++done; });
        QCOMPARE(done, 5);
        QCOMPARE(widget->pos(), QPoint(7, 7));
    }

    void runsOverTimeWhenEnabled()
    {
        Animations::setEnabled(true);
        QWidget parent;
        auto *widget = new QWidget(&parent);
        bool done = false;
        Animations::fadeTo(widget, 0.5, 60, [&]() { done = true; });
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(Animations::opacity(widget), 0.5);

        // A new fade ends the running one, whose block still runs.
        int first = 0;
        Animations::fadeTo(widget, 1.0, 5000, [&]() { ++first; });
        Animations::fadeTo(widget, 0.2, 30);
        // The first fade had 5000 ms to go, so its block can only have run because the second
        // replaced it.
        QCOMPARE(first, 1);
        QTRY_COMPARE(Animations::opacity(widget), 0.2);

        Animations::startRotating(widget, 200);
        QVERIFY(Animations::isRotating(widget));
        QTRY_VERIFY(Animations::rotation(widget) > 1.0);
        Animations::stopRotating(widget);
        QVERIFY(!Animations::isRotating(widget));
        QCOMPARE(Animations::rotation(widget), 0.0);
    }

    void widgetGoneFirstSkipsBlock()
    {
        Animations::setEnabled(true);
        auto *widget = new QWidget;
        bool done = false;
        Animations::popIn(widget, 50, [&]() { done = true; });
        Animations::startRotating(widget);
        delete widget;
        // 120 ms is well past the 50 ms of the deleted widget's animation, so a late block would
        // show.
        QTest::qWait(120);
        QVERIFY(!done);
    }
};

QTEST_MAIN(TestAnimations)
#include "tst_ui_animations.moc"
