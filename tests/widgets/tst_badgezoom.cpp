/*
 * Checks the red badge that marks a view and the image that zooms to fill the window, largely by
 * reading pixels from a grab of the window. A badge is drawn outside the view it marks, so the
 * tests cover what a child widget would get for free: following the view's moves, hiding and dying
 * with it, and keeping its place in the stacking order. Zooming is driven by mouse clicks, with a
 * delegate recording the order of its calls. Each test gets a new window with a plain white
 * screen, and animations stay off unless a test turns them on.
 */
#include "platform/ui/Animations.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "widgets/ZPTBadge.h"
#include "widgets/ZoomImageView.h"

#include "Screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace clawplay;

namespace {

// Appends a name per call, so one list comparison checks the order of the calls and that none came
// twice.
struct RecordingDelegate final : ZoomImageViewDelegate
{
    QStringList calls;
    void imageWillZoomIn(ZoomImageView *) override { calls << "willIn"; }
    void imageDidZoomIn(ZoomImageView *) override { calls << "didIn"; }
    void imageWillZoomOut(ZoomImageView *) override { calls << "willOut"; }
    void imageDidZoomOut(ZoomImageView *) override { calls << "didOut"; }
};

} // namespace

class TestBadgeZoom : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Set again before each test, because zoomAnimatesFromTheViewsPlace turns animations on
        // and leaves them on.
        Animations::setEnabled(false);
        m_window = std::make_unique<Window>();
        m_screen = new QWidget(m_window->screenLayer());
        m_screen->setAttribute(Qt::WA_StyledBackground);
        // The white ground matters to the pixel checks: it is what must show through while the
        // zoom backdrop is still clear.
        m_screen->setStyleSheet(QStringLiteral("background: #ffffff;"));
        m_screen->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    // Frames are in the view's own coordinates. On the 40 x 40 button the dot starts 5 short of
    // the right edge and is centred on the top edge, at (35, -3). On the 60 x 20 label it starts
    // at the right edge, x 60, and is centred in height: (20 - 6) / 2 = 7.
    void dotPlacement_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("40 x 40 button") << true << QSize(40, 40) << QRect(35, -3, 6, 6);
        QTest::newRow("60 x 20 label") << false << QSize(60, 20) << QRect(60, 7, 6, 6);
    }
    void dotPlacement()
    {
        QFETCH(bool, button);
        QFETCH(QSize, size);
        QFETCH(QRect, frame);
        // The cast gives both branches of the conditional a common type; a button pointer and a
        // label pointer have none of their own.
        QWidget *view = button ? static_cast<QWidget *>(new QPushButton(m_screen)) : new QLabel(m_screen);
        view->setGeometry(QRect(QPoint(100, 200), size));
        view->show();

        ZPTBadge::showBadge(view);
        QVERIFY(ZPTBadge::hasBadge(view));
        QLabel *dot = ZPTBadge::badge(view);
        QVERIFY(dot);
        QCOMPARE(ZPTBadge::frameInView(view), frame);
        // Drawn on the view's parent, so a dot outside the view is not clipped.
        QCOMPARE(dot->parentWidget(), m_screen);
        // With the view at (100, 200), the button's dot lands at (135, 197) on the screen.
        QCOMPARE(dot->geometry(), frame.translated(view->pos()));
        QVERIFY(dot->isVisible());
        QImage shot = m_window->grab().toImage();
        const QPoint centre = dot->mapTo(m_window.get(), dot->rect().center());
        QCOMPARE(QColor(shot.pixel(centre)), QColor(Qt::red));

        // It follows the view.
        view->move(150, 250);
        // Compared without polling: the dot has to follow within the move itself, and likewise
        // within hide and show below.
        QCOMPARE(dot->geometry(), frame.translated(QPoint(150, 250)));
        view->hide();
        QVERIFY(!dot->isVisible());
        view->show();
        QVERIFY(dot->isVisible());
    }

    void showTwiceHideAndShowAgain()
    {
        auto *view = new QLabel(m_screen);
        view->setGeometry(10, 10, 60, 20);
        ZPTBadge::showBadge(view);
        QPointer<QLabel> first = ZPTBadge::badge(view);
        // A second show must reuse the badge: the pointer stays the same and the screen holds a
        // single child named "badge".
        ZPTBadge::showBadge(view);
        QCOMPARE(ZPTBadge::badge(view), first.data());
        QCOMPARE(m_screen->findChildren<QLabel *>(QStringLiteral("badge")).size(), 1);

        ZPTBadge::hidenBadge(view);
        QVERIFY(!ZPTBadge::hasBadge(view));
        // The label is gone as soon as the call returns, not at a later turn of the event loop.
        QVERIFY(!first);
        ZPTBadge::hidenBadge(view); // harmless
        ZPTBadge::showBadge(view);
        QVERIFY(ZPTBadge::badge(view));
        QVERIFY(ZPTBadge::badge(view) != nullptr);

        // The badge goes with its view.
        QPointer<QLabel> dot = ZPTBadge::badge(view);
        // The dot is a child of the screen, so Qt's parent ownership does not delete it along with
        // the view; the badge code has to.
        delete view;
        QVERIFY(!dot);
    }

    // Zero still gets a pill, 100 is shortened to "99+", and a negative count gives no badge,
    // which the table marks with an empty text.
    void countPill_data()
    {
        QTest::addColumn<long long>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << 5ll << "5";
        QTest::newRow("0") << 0ll << "0";
        QTest::newRow("42") << 42ll << "42";
        QTest::newRow("100") << 100ll << "99+";
        QTest::newRow("-1") << -1ll << "";
    }
    void countPill()
    {
        QFETCH(long long, count);
        QFETCH(QString, text);
        auto *button = new QPushButton(m_screen);
        button->setGeometry(200, 100, 40, 40);
        button->show();
        ZPTBadge::showBadgeWithCount(button, count);
        // The row without a badge ends here, since there is no pill to measure.
        if (text.isEmpty()) {
            QVERIFY(!ZPTBadge::hasBadge(button));
            return;
        }
        QLabel *pill = ZPTBadge::badge(button);
        QCOMPARE(pill->text(), text);
        // The expected size comes from the pill's own font, since the height of a line differs
        // between machines.
        const QFontMetrics fm(pill->font());
        QCOMPARE(pill->font().pixelSize(), 9);
        const int h = fm.height();
        const QRect frame = ZPTBadge::frameInView(button);
        // Same x as the dot; centred on the view's top edge; a circle for one digit.
        QCOMPARE(frame.x(), 35);
        // With a line height of 11 the pill is 15 high and starts at y -7. Its width is the text
        // plus 4 but never less than the height, so a narrow "5" gives 15 x 15.
        QCOMPARE(frame.height(), h + 4);
        QCOMPARE(frame.y(), -(h + 4) / 2);
        QCOMPARE(frame.width(), qMax(fm.horizontalAdvance(text) + 4, h + 4));
        if (text.size() == 1)
            QCOMPARE(frame.width(), frame.height());
        // One row is enough for the picture, which shows a pill and a plain dot side by side.
        if (count == 5) {
            auto *label = new QLabel(QStringLiteral("消息"), m_screen);
            label->setGeometry(100, 110, 60, 20);
            label->show();
            ZPTBadge::showBadge(label);
            QVERIFY(!saveScreenshot(m_screen, QStringLiteral("Badge")).isEmpty());
        }
    }

    void badgeStaysJustAboveItsViewAndUnclipped()
    {
        // A tab bar at the top of its container: the pill crosses the container's top edge.
        auto *container = new QWidget(m_screen);
        // The tab sits at the very top of the container, so about half of the pill lies above y
        // 300, where a child of the container would be cut off.
        container->setGeometry(50, 300, 275, 60);
        auto *tab = new QPushButton(container);
        tab->setGeometry(100, 0, 40, 40);
        // A panel put up later over the tab (a sheet, a mask): it covers the tab and its badge alike.
        auto *panel = new QWidget(m_screen);
        // Green differs from the badge's red and the screen's white, so one pixel tells which of
        // them is on top.
        panel->setStyleSheet(QStringLiteral("background: #00ff00;"));
        panel->setAutoFillBackground(true);
        panel->setGeometry(0, 500, 375, 100);
        container->show();
        tab->show();
        panel->show();
        ZPTBadge::showBadgeWithCount(tab, 7);
        QLabel *pill = ZPTBadge::badge(tab);
        QVERIFY(pill && pill->isVisible());
        // Positions are compared in window coordinates, which hold whichever widget the pill is a
        // child of.
        const QRect onWindow(pill->mapTo(m_window.get(), QPoint(0, 0)), pill->size());
        QCOMPARE(onWindow.topLeft(), tab->mapTo(m_window.get(), ZPTBadge::frameInView(tab).topLeft()));
        QVERIFY(onWindow.top() < container->mapTo(m_window.get(), QPoint(0, 0)).y());
        // The part above the container's edge is drawn.
        QImage shot = m_window->grab().toImage();
        // Two pixels below the pill's top is still above the container's edge and clear of the
        // number, so red here means the pill is not clipped.
        QCOMPARE(QColor(shot.pixel(onWindow.center().x(), onWindow.top() + 2)), QColor(Qt::red));

        // Moved under the panel, the badge is covered with its view.
        container->move(50, 520);
        // The container moved, while the tab's position inside it did not change. The badge must
        // therefore follow its view's ancestors too.
        QCOMPARE(pill->mapTo(m_window.get(), QPoint(0, 0)),
                 tab->mapTo(m_window.get(), ZPTBadge::frameInView(tab).topLeft()));
        shot = m_window->grab().toImage();
        // Beside the white number, inside the red.
        const QPoint centre = pill->mapTo(m_window.get(), QPoint(3, pill->height() / 2));
        QCOMPARE(QColor(shot.pixel(centre)), QColor(0, 255, 0));
        // Raising the view's branch brings the badge along.
        container->raise();
        // The probe point is the same as before, so the change from green to red comes from the
        // stacking order alone.
        shot = m_window->grab().toImage();
        QCOMPARE(QColor(shot.pixel(centre)), QColor(Qt::red));
    }

    // The first click hides the view and puts a backdrop over the whole window; a click on the
    // backdrop brings the view back.
    void zoomInAndOut()
    {
        RecordingDelegate delegate;
        auto *view = new ZoomImageView(NamedImage::pixmap(QStringLiteral("small_image.png"), QSize(163, 103)),
                                       m_screen);
        view->setDelegate(&delegate);
        view->setGeometry(87, 233, 200, 200);
        view->show();

        QTest::mouseClick(view, Qt::LeftButton);
        QVERIFY(!view->isVisible());
        QWidget *backdrop = view->backdrop();
        QVERIFY(backdrop);
        QCOMPARE(backdrop->parentWidget(), m_window.get());
        QCOMPARE(backdrop->geometry(), m_window->rect());
        QCOMPARE(view->fullImageView()->geometry(), backdrop->rect());
        // With animations off, the "will" and "did" calls both come within the click, so the list
        // is complete at once.
        QCOMPARE(delegate.calls, QStringList({"willIn", "didIn"}));
        QCOMPARE(QColor(m_window->grab().toImage().pixel(5, 5)), QColor(Qt::black));

        QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(delegate.calls, QStringList({"willIn", "didIn", "willOut", "didOut"}));
        QVERIFY(view->isVisible());
        // The view is back at once, but the backdrop is removed a little later, so its removal is
        // polled.
        QTRY_VERIFY(!view->backdrop());
        QTRY_VERIFY(m_window->findChildren<QWidget *>(QStringLiteral("zoomBackdrop")).isEmpty());

        // A second zoom builds its backdrop anew.
        QTest::mouseClick(view, Qt::LeftButton);
        QVERIFY(view->backdrop());
    }

    void zoomAnimatesFromTheViewsPlace()
    {
        Animations::setEnabled(true);
        auto *view = new ZoomImageView(NamedImage::pixmap(QStringLiteral("small_image.png")), m_screen);
        view->setGeometry(87, 233, 200, 200);
        view->show();
        QTest::mouseClick(view, Qt::LeftButton);
        // Read right after the click, while the animation is still at its beginning; the later
        // checks poll for its end.
        QWidget *full = view->fullImageView();
        // Starts over the view, on a clear backdrop, and ends filling the window on black.
        QVERIFY(full->geometry().width() < 375);
        QCOMPARE(QColor(m_window->grab().toImage().pixel(5, 5)), QColor(Qt::white));
        QTRY_COMPARE(full->geometry(), m_window->rect());
        QTRY_COMPARE(QColor(m_window->grab().toImage().pixel(5, 5)), QColor(Qt::black));
    }

    // A click on a view with interaction off must leave it in place and build no backdrop.
    void noZoomWithInteractionOff()
    {
        auto *view = new ZoomImageView(m_screen);
        view->setGeometry(10, 10, 100, 100);
        view->setUserInteractionEnabled(false);
        view->show();
        QTest::mouseClick(view, Qt::LeftButton);
        QVERIFY(!view->backdrop());
        QVERIFY(view->isVisible());
    }

private:
    std::unique_ptr<Window> m_window;
    // Owned by m_window through its screen layer: valid from init until cleanup resets the window.
    QWidget *m_screen = nullptr;
};

QTEST_MAIN(TestBadgeZoom)
#include "tst_badgezoom.moc"
