// Taps as a finger makes them, at window coordinates: on the widget or on a child that lets the press
// through, not with another button or when the finger leaves the widget, nothing beneath reacts, and an
// action may delete the widget.
#include "widgets/TapGesture.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace clawplay;

namespace {

// The window under the tapped widget: counts the presses that reach it.
class Beneath final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

class TestTapGesture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tapsAtWindowCoordinates_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("pressAt");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("taps");
        // The widget spans (20, 20)-(119, 119); its label the top 20 points of it.
        QTest::newRow("on the widget") << int(Qt::LeftButton) << QPoint(70, 90) << QPoint(70, 90) << 1;
        QTest::newRow("on its label") << int(Qt::LeftButton) << QPoint(70, 25) << QPoint(70, 25) << 1;
        QTest::newRow("from the label, released below")
            << int(Qt::LeftButton) << QPoint(70, 25) << QPoint(70, 100) << 1;
        QTest::newRow("released outside") << int(Qt::LeftButton) << QPoint(70, 90) << QPoint(150, 150) << 0;
        QTest::newRow("right button") << int(Qt::RightButton) << QPoint(70, 90) << QPoint(70, 90) << 0;
    }
    void tapsAtWindowCoordinates()
    {
        QFETCH(int, button);
        QFETCH(QPoint, pressAt);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, taps);
        Beneath window;
        window.resize(200, 200);
        auto *widget = new QWidget(&window);
        widget->setGeometry(20, 20, 100, 100);
        (new QLabel(QStringLiteral("label"), widget))->setGeometry(0, 0, 100, 20);
        int tapped = 0;
        TapGesture::attach(widget, [&tapped] { ++tapped; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The release goes where the press went, as the window's mouse grab sends it.
        QWidget *target = window.childAt(pressAt);
        QVERIFY(target);
        QTest::mousePress(target, Qt::MouseButton(button), {}, target->mapFrom(&window, pressAt));
        QTest::mouseRelease(target, Qt::MouseButton(button), {}, target->mapFrom(&window, releaseAt));
        QCOMPARE(tapped, taps);
        QCOMPARE(window.presses, 0);
    }

    void actionMayDeleteTheWidget()
    {
        QWidget window;
        window.resize(200, 200);
        QPointer<QWidget> widget = new QWidget(&window);
        widget->setGeometry(20, 20, 100, 100);
        TapGesture::attach(widget, [&widget] { delete widget.data(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(!widget);
    }
};

QTEST_MAIN(TestTapGesture)
#include "tst_tapgesture.moc"
