/*
 * Builds a ScreenRotationViewController in a Window and checks the custom bar it puts on a screen:
 * where the parts lie, which points run the left and right blocks, and whose blocks run after a
 * push, a pop or a presentation. Screens call back into the test from viewDidLoad, and that
 * callback builds the bar and sets the blocks. show() fills the window and stack members that the
 * bar and tap helpers read, so it must come before them. Blocks append tags to one shared list,
 * which the tests compare to learn what ran and in what order.
 */
#include "Screenshots.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"
#include "widgets/ScreenRotationViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QtMath>

using namespace clawplay;

// Lets a NavBarItem travel in a QVariant, which the addColumn and QFETCH calls below need for
// their NavBarItem columns.
Q_DECLARE_METATYPE(NavBarItem)

namespace {

// A screen that builds the custom bar from its viewDidLoad, as every screen with a bar does.
class BarScreen : public ViewController
{
public:
    // Without a build function the screen has no bar and sets no blocks; the push tests use such a
    // screen as their root.
    explicit BarScreen(std::function<void(BarScreen *, ScreenRotationViewController *)> build = {})
        : m_build(std::move(build))
    {
    }

protected:
    // The cast is static, so a screen with a build function must sit in a
    // ScreenRotationViewController stack by the time its view loads.
    void viewDidLoad() override
    {
        // Created before the bar, because Qt stacks later siblings above earlier ones; the bar
        // then lies over this label, and a tap outside the bar still finds a widget.
        auto *content = new QLabel(QStringLiteral("content"), this);
        content->setGeometry(rect());
        if (m_build)
            m_build(this, static_cast<ScreenRotationViewController *>(navigationController()));
    }

private:
    std::function<void(BarScreen *, ScreenRotationViewController *)> m_build;
};

} // namespace

class TestScreenRotation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Window> m_window;
    // Set by show() and not deleted by the tests. The helpers dereference it unchecked.
    ScreenRotationViewController *m_nav = nullptr;
    // Tags in the order the blocks ran; init() empties it so that a data row does not see the taps
    // of the row before.
    QStringList m_taps;

    // A window whose root stack holds `root`.
    void show(ViewController *root)
    {
        m_window = std::make_unique<Window>();
        m_nav = new ScreenRotationViewController(root);
        m_nav->setNavigationBarHidden(true);
        m_window->setRootViewController(m_nav);
        m_window->show();
    }

    // A click where a player would tap: the widget under the point gets it, as on screen.
    void tapAt(QPoint point)
    {
        // childAt gives the deepest visible child and skips widgets that are transparent for mouse
        // events. It is null where no child lies, and QVERIFY then leaves only this helper, with
        // the test marked as failed.
        QWidget *target = m_window->childAt(point);
        QVERIFY(target);
        // QTest takes the position in the target's own coordinates, hence the mapping from the
        // window.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(m_window.get(), point));
    }

    // The arguments are captured by value because the lambda runs later, when the screen loads.
    // The blocks only record "<tag>.left" or "<tag>.right" and do not pop, so the screen stays on
    // top after a tap.
    BarScreen *barScreen(const QString &title, const NavBarItem &left, const NavBarItem &right,
                         const QString &tag = QStringLiteral("A"))
    {
        return new BarScreen([this, title, left, right, tag](BarScreen *, ScreenRotationViewController *nav) {
            nav->initVCNavigationBar(title, left, right);
            nav->setLeftBtnEventBlock([this, tag]() { m_taps << tag + ".left"; });
            nav->setRightBtnEventBlock([this, tag]() { m_taps << tag + ".right"; });
        });
    }

    // Asks the stack anew at each call, since the answer changes with a push: keep the pointer if
    // an earlier screen's bar is wanted later.
    QWidget *bar() const { return m_nav->navBarView(); }
    template <typename T> T *part(const char *name) const
    {
        // Null when the bar has no such child of type T; barGeometry uses that to check that the
        // right side was not built.
        return bar()->findChild<T *>(QLatin1String(name));
    }

private slots:
    void init()
    {
        // With animations off, a push, pop or presentation asked for as animated can be checked on
        // the next line.
        Animations::setEnabled(false);
        ScreenMetrics::setCurrent(ScreenMetrics());
        // Names left by an earlier test would otherwise fail this one in cleanup().
        NamedImage::clearMissingNames();
        m_taps.clear();
    }
    void cleanup()
    {
        // The window goes first, while the metrics it was laid out with still hold. The check
        // comes last because a failing QVERIFY2 returns, and the metrics must be reset even then.
        m_window.reset();
        ScreenMetrics::setCurrent(ScreenMetrics());
        QVERIFY2(NamedImage::missingNames().isEmpty(), qPrintable(NamedImage::missingNames().join(", ")));
    }

    void barGeometry_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<NavBarItem>("left");
        QTest::addColumn<NavBarItem>("right");
        QTest::addColumn<QRect>("leftButton");
        QTest::addColumn<QRect>("rightButton"); // invalid: no right side
        const QPixmap picture = NamedImage::pixmap("edit_profile_back.png");
        // Measured with the font at run time, so the expected width follows the machine's fonts.
        // An advance of 29.3 gives 30 + 5 = 35, and on a 375 wide screen the button then starts at
        // 375 - 16 - 35 = 324.
        const int clearWidth =
            qCeil(QFontMetricsF(systemFont(15)).horizontalAdvance(QStringLiteral("清空"))) + 5;
        QTest::newRow("nil both") << 375 << NavBarItem() << NavBarItem() << QRect(16, 34, 15, 15) << QRect();
        // A picture is 25 high from y 29 and the default arrow 15 high from y 34, so both are
        // centred on 41.5.
        QTest::newRow("left picture")
            << 375 << NavBarItem(picture) << NavBarItem() << QRect(16, 29, 25, 25) << QRect();
        // The left button is still created here but has no size; the test dereferences it in every
        // row.
        QTest::newRow("left text: no button")
            << 375 << NavBarItem("返回") << NavBarItem() << QRect(0, 0, 0, 0) << QRect();
        QTest::newRow("right picture") << 375 << NavBarItem() << NavBarItem(picture) << QRect(16, 34, 15, 15)
                                       << QRect(375 - 16 - 25, 29, 25, 25);
        QTest::newRow("right text") << 375 << NavBarItem() << NavBarItem("清空") << QRect(16, 34, 15, 15)
                                    << QRect(375 - 16 - clearWidth, 34, clearWidth, 16);
        // The right button keeps its distance of 16 from the right edge when the screen widens,
        // and the left one does not move.
        QTest::newRow("wide screen right text")
            << 414 << NavBarItem() << NavBarItem("清空") << QRect(16, 34, 15, 15)
            << QRect(414 - 16 - clearWidth, 34, clearWidth, 16);
    }

    void barGeometry()
    {
        QFETCH(int, screenWidth);
        QFETCH(NavBarItem, left);
        QFETCH(NavBarItem, right);
        QFETCH(QRect, leftButton);
        QFETCH(QRect, rightButton);
        // Must precede show(), since the bar is laid out when the screen loads.
        ScreenMetrics::setCurrent(ScreenMetrics::forSize(QSize(screenWidth, 736), false));
        auto *screen = barScreen(QStringLiteral("标题"), left, right);
        show(screen);

        QVERIFY(bar());
        // The bar belongs to the screen and not to the stack, which is how a screen keeps its bar
        // while another is pushed over it.
        QCOMPARE(bar()->parentWidget(), screen);
        QCOMPARE(bar()->geometry(), QRect(0, 0, screenWidth, 64));
        QCOMPARE(part<QLabel>("navBarBackground")->geometry(), QRect(0, 0, screenWidth, 64));
        QCOMPARE(part<QWidget>("backTapView")->geometry(), QRect(0, 0, 64, 64));
        QCOMPARE(part<QAbstractButton>("leftBtn")->geometry(), leftButton);
        auto *rightBtn = part<QAbstractButton>("rightBtn");
        auto *rightTap = part<QWidget>("rightTapView");
        // A default QRect is invalid, so the rows without a right side expect neither the button
        // nor its tap area.
        if (rightButton.isValid()) {
            QVERIFY(rightBtn && rightTap);
            QCOMPARE(rightBtn->geometry(), rightButton);
            // The tap area is larger than the button: on a 375 wide screen it covers x 295 to 374
            // and the whole height of the bar.
            QCOMPARE(rightTap->geometry(), QRect(screenWidth - 80, 0, 80, 64));
            QCOMPARE(rightBtn->text(), right.textValue());
        } else {
            QVERIFY(!rightBtn && !rightTap);
        }

        auto *title = part<QLabel>("titleLabel");
        QCOMPARE(title->text(), QStringLiteral("标题"));
        QCOMPARE(title->font().pixelSize(), 16);
        QVERIFY(title->font().bold());
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor("#ffffff"));
        // One point of slack covers integer rounding in QRect::center() and in the halved width:
        // 375 / 2 gives 187.
        QVERIFY(qAbs(title->geometry().center().x() - screenWidth / 2) <= 1);
        // The title sits level with the buttons, below the bar's own middle at 32.
        QVERIFY(qAbs(title->geometry().center().y() - 42) <= 1);
    }

    void longTitleIsCentredAndCut()
    {
        // Sixty characters at 16 pixels come to roughly 960 points if each is about as wide as it
        // is high, far more than 375. The label keeps its full width and runs past both edges
        // instead of being narrowed or moved.
        show(barScreen(QString(60, QChar(0x5A03)), nullptr, nullptr));
        auto *title = part<QLabel>("titleLabel");
        QVERIFY(title->x() < 0);
        QVERIFY(title->geometry().right() > 375);
        QVERIFY(qAbs(title->geometry().center().x() - 375 / 2) <= 1);
    }

    // The points sit on either side of the area edges. The left area covers 0 to 63 both ways, so
    // (63, 63) counts and x 65 does not; the right area starts at 375 - 80 = 295, so 295 counts
    // and 293 does not.
    void tapAreas_data()
    {
        QTest::addColumn<NavBarItem>("right");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("tap");
        QTest::newRow("back arrow") << NavBarItem() << QPoint(23, 41) << "A.left";
        QTest::newRow("left area corner") << NavBarItem() << QPoint(1, 1) << "A.left";
        QTest::newRow("left area far corner") << NavBarItem() << QPoint(63, 63) << "A.left";
        QTest::newRow("just right of left area") << NavBarItem() << QPoint(65, 30) << "";
        // This point would be in the right area, which is not built without a right item.
        QTest::newRow("no right side") << NavBarItem() << QPoint(370, 30) << "";
        QTest::newRow("right text button") << NavBarItem("清空") << QPoint(350, 41) << "A.right";
        QTest::newRow("right area corner") << NavBarItem("清空") << QPoint(295, 0) << "A.right";
        QTest::newRow("right area bottom") << NavBarItem("清空") << QPoint(374, 63) << "A.right";
        QTest::newRow("left of right area") << NavBarItem("清空") << QPoint(293, 30) << "";
        QTest::newRow("below the bar") << NavBarItem("清空") << QPoint(10, 65) << "";
    }

    void tapAreas()
    {
        QFETCH(NavBarItem, right);
        QFETCH(QPoint, point);
        QFETCH(QString, tap);
        show(barScreen(QStringLiteral("我的娃娃"), nullptr, right));
        tapAt(point);
        // An empty tag stands for no tap at all, so it becomes an empty list and not a list with
        // one empty string.
        QCOMPARE(m_taps, tap.isEmpty() ? QStringList() : QStringList{tap});
    }

    void unsetBlocksDoNothing()
    {
        show(new BarScreen([](BarScreen *, ScreenRotationViewController *nav) {
            nav->initVCNavigationBar(QStringLiteral("无操作"), nullptr, "保存");
        }));
        // The left area's corner, the arrow itself and the right area. With no blocks set, none of
        // them may crash or change the stack.
        tapAt(QPoint(5, 5));
        tapAt(QPoint(23, 41));
        tapAt(QPoint(360, 30));
        QVERIFY(!m_nav->leftBtnEventBlock());
        QCOMPARE(m_nav->viewControllers().size(), 1);
    }

    void blocksFollowTheTopScreen_data()
    {
        QTest::addColumn<bool>("byKey"); // the back key (Esc) instead of a tap on the arrow
        QTest::newRow("back arrow") << false;
        QTest::newRow("back key") << true;
    }
    void blocksFollowTheTopScreen()
    {
        // R, then A with its bar and blocks, then B with its own. Each block pops its own screen and
        // reaches it only through a guard, as most screens' blocks do: after B is popped, A's arrow must
        // run A's block, not B's (whose screen is gone, so it would do nothing).
        QFETCH(bool, byKey);
        // Returns a build function for one tag, so A and B get the same bar and differ only in
        // what their blocks record.
        auto builder = [this](const QString &tag) {
            return [this, tag](BarScreen *screen, ScreenRotationViewController *nav) {
                nav->initVCNavigationBar(tag, nullptr, "右");
                QPointer<BarScreen> guard(screen);
                // The tag is recorded before the guard is checked, so a stale block would still
                // show up in the list. After the pop the block touches nothing more, as its screen
                // may be gone.
                nav->setLeftBtnEventBlock([this, guard, tag]() {
                    m_taps << tag;
                    if (guard)
                        guard->navigationController()->popViewControllerAnimated(true);
                });
                nav->setRightBtnEventBlock([this, guard, tag]() {
                    if (guard)
                        m_taps << tag + ".right";
                });
            };
        };
        auto back = [this, byKey]() {
            if (byKey)
                QTest::keyClick(m_window.get(), Qt::Key_Escape);
            else
                tapAt(QPoint(23, 41));
        };
        auto *root = new BarScreen;
        show(root);
        auto *a = new BarScreen(builder(QStringLiteral("A")));
        m_nav->pushViewController(a, true);
        // Kept to check A's bar while B is on top; it is not used once A has been popped.
        QWidget *aBar = m_nav->navBarView();
        QCOMPARE(aBar->parentWidget(), a);
        auto *b = new BarScreen(builder(QStringLiteral("B")));
        m_nav->pushViewController(b, true);
        QCOMPARE(m_nav->navBarView()->parentWidget(), b);
        // Each screen keeps its own bar.
        QCOMPARE(aBar->parentWidget(), a);

        // Runs B's block, which pops B. A and its bar must then be back in view with A's blocks in
        // force, as the tap on the right shows.
        back();
        QCOMPARE(m_taps, QStringList{"B"});
        QCOMPARE(m_nav->topViewController(), a);
        QVERIFY(aBar->isVisible());
        tapAt(QPoint(360, 30));
        QCOMPARE(m_taps, QStringList({"B", "A.right"}));

        back();
        QCOMPARE(m_taps, QStringList({"B", "A.right", "A"}));
        QCOMPARE(m_nav->topViewController(), root);
        // The root set no blocks: its back key does nothing, and A's blocks went with A.
        QVERIFY(!m_nav->leftBtnEventBlock());
        QVERIFY(!m_nav->rightBtnEventBlock());
        // The root has no bar, so in the arrow row this tap lands on its content label.
        back();
        QCOMPARE(m_taps, QStringList({"B", "A.right", "A"}));
        QCOMPARE(m_nav->viewControllers().size(), 1);
    }

    void backKeyOnlyWhereTheArrowCanBeReached()
    {
        // The back key goes back whatever has the focus, but not while something covers the window, and a
        // key held down goes back once.
        auto builder = [this](const QString &tag) {
            return [this, tag](BarScreen *screen, ScreenRotationViewController *nav) {
                nav->initVCNavigationBar(tag, nullptr, nullptr);
                auto *field = new QLineEdit(screen);
                field->setObjectName(QStringLiteral("field"));
                field->setGeometry(20, 100, 200, 30);
                nav->setLeftBtnEventBlock([this, tag]() {
                    m_taps << tag;
                    // Looks up the top screen when the block runs, so the block needs no pointer
                    // to its own screen.
                    Window::topViewController()->navigationController()->popViewControllerAnimated(false);
                });
            };
        };
        show(new BarScreen);
        auto *a = new BarScreen(builder(QStringLiteral("A")));
        m_nav->pushViewController(a, false);
        auto *b = new BarScreen(builder(QStringLiteral("B")));
        m_nav->pushViewController(b, false);
        auto *field = b->findChild<QLineEdit *>(QStringLiteral("field"));
        field->setFocus();
        // Focus may arrive only after events are processed, so this polls instead of checking
        // once.
        QTRY_VERIFY(field->hasFocus());

        // Added last to the window, so it lies above the screens and over the back arrow.
        auto *cover = new QWidget(m_window.get());
        cover->setGeometry(m_window->rect());
        cover->show();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(m_taps, QStringList());
        // A toast-like label that lets taps through covers nothing.
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(m_taps, QStringList{"B"});
        delete cover;

        QTest::keyPress(m_window.get(), Qt::Key_Escape);
        // The last argument marks the event as an auto-repeat; sent between the press and the
        // release, it imitates a key held down.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_window.get(), &repeat);
        QTest::keyRelease(m_window.get(), Qt::Key_Escape);
        QCOMPARE(m_taps, QStringList({"B", "A"}));
    }

    void blockMayReplaceBlocks()
    {
        // The left block pushes a screen whose viewDidLoad sets new blocks while the old block runs.
        auto *a = new BarScreen([this](BarScreen *, ScreenRotationViewController *nav) {
            nav->initVCNavigationBar(QStringLiteral("A"), nullptr, nullptr);
            nav->setLeftBtnEventBlock([this, nav]() {
                // The marker and the captured `this` are used after the push, by which time B's
                // viewDidLoad has set new blocks. Whatever calls a block must keep it alive until
                // it returns; running the stored function in place could destroy these captures
                // halfway.
                const QString marker = QStringLiteral("before push");
                nav->pushViewController(barScreen(QStringLiteral("B"), nullptr, nullptr, QStringLiteral("B")),
                                        false);
                m_taps << marker;
            });
        });
        show(a);
        tapAt(QPoint(23, 41));
        QCOMPARE(m_taps, QStringList{"before push"});
        // The same point now lies on B's arrow, so the block set during the first tap answers.
        tapAt(QPoint(23, 41));
        QCOMPARE(m_taps, QStringList({"before push", "B.left"}));
    }

    // The root stack's block is called directly at the end because the presented screen covers A's
    // arrow.
    void barGoesOnTopScreenOfPresentedStack()
    {
        show(barScreen(QStringLiteral("A"), nullptr, nullptr));
        auto *presentedScreen = barScreen(QStringLiteral("P"), nullptr, "保存", QStringLiteral("P"));
        auto *presented = new ScreenRotationViewController(presentedScreen);
        presented->setNavigationBarHidden(true);
        m_nav->topViewController()->presentViewController(presented, true);
        QCOMPARE(presented->navBarView()->parentWidget(), presentedScreen);
        QVERIFY(presented->navBarView()->isVisible());
        tapAt(QPoint(360, 30));
        QCOMPARE(m_taps, QStringList{"P.right"});
        // The presented stack's blocks are its own; the root stack keeps its blocks.
        m_nav->leftBtnEventBlock()();
        QCOMPARE(m_taps, QStringList({"P.right", "A.left"}));
    }

    void stackLooksAndScreenshot()
    {
        show(barScreen(QStringLiteral("我的娃娃"), nullptr, "清空"));
        QCOMPARE(m_nav->preferredStatusBarStyle(), ViewController::StatusBarStyle::LightContent);
        QCOMPARE(m_nav->backgroundColor(), QColor(Qt::white));
        QVERIFY(m_nav->isNavigationBarHidden());
        // The bar lies above the screen's own content.
        QCOMPARE(m_window->childAt(200, 10)->parentWidget(), bar());
        const QImage shot = m_window->grab().toImage();
        // This corner lies clear of the arrow, so it shows the background alone. Green is checked
        // as a range, 91 to 159, which leaves room for small colour differences.
        QCOMPARE(shot.pixelColor(3, 3).red(), 255);
        QVERIFY(shot.pixelColor(3, 3).green() > 90 && shot.pixelColor(3, 3).green() < 160);
        // The back arrow is white.
        int white = 0;
        // Scans the arrow's 15 by 15 square. Window points match image pixels only at a device
        // pixel ratio of 1.
        for (int y = 34; y < 49; ++y) {
            for (int x = 16; x < 31; ++x)
                white += shot.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        }
        // Only pure white counts, so blended edge pixels are left out; 10 of 225 are enough to
        // show that the arrow was drawn.
        QVERIFY(white >= 10);
        const QString path = saveScreenshot(m_window.get(), QStringLiteral("ScreenRotation_Bar"));
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() > 0);
    }
};

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TestScreenRotation)
#include "tst_screenrotation.moc"
