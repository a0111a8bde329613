/*
 * Checks the application window, the screen metrics that size it and the on-screen keyboard that
 * follows the focus. Metrics tests turn options or settings into a size and compare the result,
 * and the window test also checks that overlays stay above screens. Keyboard tests move the focus
 * between the widgets of a form and count the shared keyboard's signals with spies. Metrics are
 * global and are read when a window is built, so they have to be set first, and they are put back
 * around each test.
 */
#include "Screenshots.h"
#include "platform/core/AppConfig.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace clawplay;

namespace {

// A form: two line edits, a text edit, a plain text edit, a read-only field and a button.
class FormScreen : public ViewController
{
public:
    // These pointers stay null until the view loads, so tests may use them only after the form has
    // been shown or loaded.
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QTextEdit *text = nullptr;
    QPlainTextEdit *plain = nullptr;
    QLineEdit *readOnly = nullptr;
    QPushButton *button = nullptr;

protected:
    // Creates each widget as a child of the screen, which owns and deletes it. They are placed one
    // below the other, with the first field at the origin.
    void viewDidLoad() override
    {
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        second->move(0, 40);
        text = new QTextEdit(this);
        text->setGeometry(0, 80, 200, 60);
        plain = new QPlainTextEdit(this);
        plain->setGeometry(0, 150, 200, 60);
        readOnly = new QLineEdit(this);
        readOnly->setReadOnly(true);
        readOnly->move(0, 220);
        // The one focusable widget that is no text input; tests move the focus here to leave the
        // fields.
        button = new QPushButton(QStringLiteral("ok"), this);
        button->setFocusPolicy(Qt::StrongFocus);
        button->move(0, 260);
    }
};

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private:
    // Owns the navigation stack and through it the form, so m_form dangles once the window is
    // reset.
    std::unique_ptr<Window> m_window;
    FormScreen *m_form = nullptr;

    // Puts a fresh form on a navigation stack and activates its window.
    void showForm()
    {
        m_window = std::make_unique<Window>();
        m_form = new FormScreen;
        m_window->setRootViewController(new NavigationController(m_form));
        m_window->show();
        m_window->activateWindow();
        // Qt gives a widget the focus only in an active window. Without this wait, setFocus()
        // might take effect too late for the checks right after it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    // Each test starts with instant transitions and default phone metrics, whatever the previous
    // one had set.
    void init()
    {
        Animations::setEnabled(false);
        ScreenMetrics::setCurrent(ScreenMetrics());
    }
    void cleanup()
    {
        m_window.reset();
        ScreenMetrics::setCurrent(ScreenMetrics());
    }

    // An invalid QSize() means that no size was asked for, so the device default applies. A size
    // with one zero side, such as 0 by 667, counts as empty and is replaced as a whole.
    void metricsFromOptions_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("pad");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("phone default") << QSize() << false << QSize(375, 667);
        QTest::newRow("pad default") << QSize() << true << QSize(768, 1024);
        QTest::newRow("given size") << QSize(414, 896) << false << QSize(414, 896);
        QTest::newRow("given pad size") << QSize(834, 1112) << true << QSize(834, 1112);
        QTest::newRow("empty size") << QSize(0, 667) << false << QSize(375, 667);
    }

    // Checks one row twice: first the computed metrics, then a window and a root screen built
    // under them.
    void metricsFromOptions()
    {
        QFETCH(QSize, asked);
        QFETCH(bool, pad);
        QFETCH(QSize, expected);
        const ScreenMetrics metrics = ScreenMetrics::forSize(asked, pad);
        QCOMPARE(metrics.size(), expected);
        QCOMPARE(metrics.isPad, pad);
        QVERIFY(metrics.scale >= 1.0);

        // Has to come before the window is constructed, because the window takes its size from the
        // current metrics.
        ScreenMetrics::setCurrent(metrics);
        Window window;
        QCOMPARE(window.size(), expected);
        // Becomes the window's root, and is resized to fill it.
        auto *screen = new ViewController;
        window.setRootViewController(screen);
        QCOMPARE(screen->size(), expected);
        // Creating a window is enough to make it both the current and the key window; it was never
        // shown.
        QCOMPARE(Window::current(), &window);
        QCOMPARE(Window::keyWindow(), &window);
    }

    // The same rules as for options, but starting from setting strings: the screen is written as
    // width, "x", height.
    void metricsFromSettings_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("pad");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("nothing set") << ""
                                     << "" << QSize(375, 667);
        QTest::newRow("pad only") << ""
                                  << "1" << QSize(768, 1024);
        QTest::newRow("screen") << "414x896"
                                << "" << QSize(414, 896);
        // An explicit size wins over the pad default of 768 by 1024, while the pad flag still
        // holds.
        QTest::newRow("pad and screen") << "834x1194"
                                        << "1" << QSize(834, 1194);
    }

    void metricsFromSettings()
    {
        QFETCH(QString, screen);
        QFETCH(QString, pad);
        QFETCH(QSize, expected);
        // The settings object is shared by the whole process, so the test empties both keys again
        // at its end.
        AppConfig &config = AppConfig::instance();
        config.setValue("screen", screen);
        config.setValue("pad", pad);
        const ScreenMetrics metrics = ScreenMetrics::fromConfig(config);
        QCOMPARE(metrics.size(), expected);
        QCOMPARE(metrics.isPad, pad == "1");
        config.setValue("screen", {});
        config.setValue("pad", {});
    }

    // Widgets added straight to the key window lie above the screens, including those that come
    // later.
    void keyWindowStaysAboveScreens()
    {
        showForm();
        auto *overlay = new QWidget(Window::keyWindow());
        overlay->setGeometry(0, 0, 100, 100);
        overlay->show();
        // childAt() returns the visible child at a point, so it tells which layer would take a
        // click there. The point 50, 50 lies within the 100 by 100 overlay, while 200, 300 used
        // below lies outside it.
        QCOMPARE(m_window->childAt(50, 50), overlay);

        // A screen presented after the overlay was added still lies beneath it; outside the overlay the
        // presented screen takes the clicks.
        auto *presented = new ViewController;
        // Fills the whole presented screen, so that a hit outside the overlay finds this widget.
        auto *inside = new QWidget(presented);
        inside->setGeometry(0, 0, 375, 667);
        m_form->presentViewController(presented, false);
        QCOMPARE(m_window->childAt(50, 50), overlay);
        QCOMPARE(m_window->childAt(200, 300), inside);
        // The covered form must be out of the window or at least hidden.
        QVERIFY(!m_window->isAncestorOf(m_form) || !m_form->isVisible());
    }

    // Walks the focus through the form step by step. The counts add up over the whole test, since
    // the spies are never cleared.
    void keyboardFollowsTextInputs()
    {
        showForm();
        Keyboard *keyboard = Keyboard::instance();
        QSignalSpy willShow(keyboard, &Keyboard::keyboardWillShow);
        QSignalSpy didShow(keyboard, &Keyboard::keyboardDidShow);
        QSignalSpy willHide(keyboard, &Keyboard::keyboardWillHide);
        QSignalSpy didHide(keyboard, &Keyboard::keyboardDidHide);
        // The keyboard sits at the bottom edge over the full width: 667 - 258 puts its top at 409.
        const QRect expected(0, 667 - 258, 375, 258);

        m_form->first->setFocus();
        QCOMPARE(willShow.size(), 1);
        // The first signal argument is the keyboard's frame in window coordinates.
        QCOMPARE(willShow.at(0).at(0).toRect(), expected);
        QCOMPARE(didShow.size(), 1);
        QVERIFY(keyboard->isVisible());
        QCOMPARE(keyboard->frame(), expected);
        QCOMPARE(keyboard->input(), m_form->first);

        // Another text input shows it again, as the phone does; hides come only when leaving text inputs.
        m_form->text->setFocus();
        m_form->plain->setFocus();
        // One show for the first field plus one for each of the two text edits makes three, with
        // no hide between them.
        QCOMPARE(willShow.size(), 3);
        QCOMPARE(willHide.size(), 0);

        m_form->button->setFocus();
        QCOMPARE(willHide.size(), 1);
        QCOMPARE(didHide.size(), 1);
        QCOMPARE(willHide.at(0).at(0).toRect(), expected);
        QVERIFY(!keyboard->isVisible());

        // A read-only field raises no keyboard.
        m_form->readOnly->setFocus();
        QCOMPARE(willShow.size(), 3);

        // A text input going away with the keyboard up takes it away; dismiss() ends editing.
        m_form->second->setFocus();
        QCOMPARE(willShow.size(), 4);
        // Deletes the field while it has the focus, so the hide has to come from the deletion and
        // not from a focus move made by the test.
        delete m_form->second;
        QCOMPARE(willHide.size(), 2);
        m_form->first->setFocus();
        Keyboard::instance()->dismiss();
        QVERIFY(!m_form->first->hasFocus());
        // The button, the deleted field and dismiss() account for one hide each. The did-count
        // matches because animations are off.
        QCOMPARE(willHide.size(), 3);
        QCOMPARE(didHide.size(), 3);
    }

    // Types by clicking the drawn keys and checks that the text reaches whichever field has the
    // focus.
    void drawnKeyboardTypesIntoTheField()
    {
        showForm();
        m_form->first->setFocus();
        KeyboardView *view = Keyboard::instance()->view();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->parentWidget(), m_window.get());
        QCOMPARE(view->geometry(), QRect(0, 667 - 258, 375, 258));
        // It lies above the screens: a tap there reaches the keyboard, not the screen beneath.
        QCOMPARE(m_window->childAt(187, 640), view);

        // Taps at window coordinates, through the window as a player's: the field keeps the focus.
        QSignalSpy returned(m_form->first, &QLineEdit::returnPressed);
        // Finds a key by its label on the page now shown. An empty rectangle means the key is not
        // on that page, and returning false makes the test fail there instead of clicking at a
        // meaningless spot.
        const auto tapKey = [&](QStringView label) {
            const QRect key = view->keyRect(label);
            if (key.isEmpty())
                return false;
            // The key's centre is converted from view to window coordinates. Sending the click to
            // the native window leaves it to Qt to find the widget under it, so a click that moved
            // the focus away would be noticed.
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                              view->mapTo(m_window.get(), key.center()));
            return true;
        };
        // Shift and H give "H", then "i" and space give "Hi ". The numbers page adds "42" and
        // backspace removes the 2, which leaves "Hi 4".
        for (QStringView label :
             {KeyboardView::kShift, QStringView(u"H"), QStringView(u"i"), KeyboardView::kSpace,
              KeyboardView::kNumbers, QStringView(u"4"), QStringView(u"2"), KeyboardView::kBackspace})
            QVERIFY2(tapKey(label), qPrintable(label.toString()));
        QCOMPARE(m_form->first->text(), QStringLiteral("Hi 4"));
        QVERIFY(m_form->first->hasFocus());
        QVERIFY(Keyboard::instance()->isVisible());
        // The numbers page has no letters; back on the letters page, shift has let go after one letter.
        QVERIFY(view->keyRect(u"q").isEmpty());
        saveScreenshot(m_window.get(), QStringLiteral("Keyboard_numbers"));
        QVERIFY(tapKey(KeyboardView::kLetters));
        // Gives a small q although shift was tapped earlier, so shift applied to the H alone.
        QVERIFY(tapKey(u"q"));
        QCOMPARE(m_form->first->text(), QStringLiteral("Hi 4q"));
        QVERIFY(tapKey(KeyboardView::kReturn));
        QCOMPARE(returned.size(), 1);
        saveScreenshot(m_window.get(), QStringLiteral("Keyboard"));

        // Another field takes the keys from now on; leaving the text inputs takes the keyboard away.
        m_form->text->setFocus();
        // The keyboard has stayed on the letters page, so w can be tapped without switching; the
        // first field's text must not change.
        QVERIFY(tapKey(u"w"));
        QCOMPARE(m_form->text->toPlainText(), QStringLiteral("w"));
        QCOMPARE(m_form->first->text(), QStringLiteral("Hi 4q"));
        m_form->button->setFocus();
        QVERIFY(!view->isVisible());
    }

    // Covers activation, pushing and presenting: in none of these may Qt's automatic focus
    // handling raise the keyboard.
    void keyboardIsNotRaisedByQtsOwnFocusMoves()
    {
        showForm();
        // Activating the window gives no text input the focus.
        QVERIFY(!Keyboard::instance()->isVisible());
        QVERIFY(!Keyboard::isTextInput(QApplication::focusWidget()));

        // Leaving a screen ends its editing; Qt does not hand the focus on to the next screen's field.
        QSignalSpy willHide(Keyboard::instance(), &Keyboard::keyboardWillHide);
        QSignalSpy willShow(Keyboard::instance(), &Keyboard::keyboardWillShow);
        m_form->first->setFocus();
        auto *next = new FormScreen;
        m_form->navigationController()->pushViewController(next, false);
        QCOMPARE(willHide.size(), 1);
        // Still only the show caused by the test itself, so the pushed form's fields did not
        // receive the focus.
        QCOMPARE(willShow.size(), 1);
        QVERIFY(!Keyboard::instance()->isVisible());
        QVERIFY(!next->first->hasFocus());

        next->second->setFocus();
        QCOMPARE(willShow.size(), 2);
        // Presenting must end the editing just as pushing did, which brings the hides to two.
        next->presentViewController(new FormScreen, false);
        QCOMPARE(willHide.size(), 2);
        QVERIFY(!Keyboard::instance()->isVisible());
    }

    void overlayClosingHandsNoFocusToAField()
    {
        // A sheet on the window holds the focus; when it goes, Qt would hand the focus to the next widget,
        // a field of the screen beneath, and the keyboard would rise on its own over the screen.
        showForm();
        auto *sheet = new QWidget(m_window.get());
        sheet->setGeometry(0, 300, 375, 367);
        auto *choice = new QPushButton(QStringLiteral("choose"), sheet);
        choice->setFocusPolicy(Qt::StrongFocus);
        sheet->show();
        choice->setFocus();
        QVERIFY(choice->hasFocus());
        // Hidden first rather than deleted, because hiding the focused widget's parent is already
        // enough to make Qt look for another widget to focus.
        sheet->hide();
        QVERIFY(!Keyboard::instance()->isVisible());
        QVERIFY(!Keyboard::isTextInput(QApplication::focusWidget()));
        delete sheet;
    }

    void fieldFocusedInViewDidLoadOpensKeyboard()
    {
        // A screen whose field becomes the first responder as it is built has the keyboard open at once.
        class CodeScreen : public ViewController
        {
        public:
            QLineEdit *field = nullptr;

        protected:
            void viewDidLoad() override
            {
                field = new QLineEdit(this);
                // If the widget is not visible yet, Qt keeps the request and gives it the focus
                // once it is shown.
                field->setFocus();
            }
        };
        showForm();
        QSignalSpy willShow(Keyboard::instance(), &Keyboard::keyboardWillShow);
        auto *code = new CodeScreen;
        m_form->presentViewController(code, false);
        // Exactly one show: the early focus request must neither be lost nor raise the keyboard
        // twice.
        QCOMPARE(willShow.size(), 1);
        QVERIFY(code->field->hasFocus());
        QCOMPARE(Keyboard::instance()->input(), code->field);
    }

    // With animations on, the will-signal comes at once and the did-signal only when the keyboard
    // has arrived. It runs on pad metrics, which also checks the pad keyboard's height.
    void keyboardDidArrivesAfterAnimation()
    {
        Animations::setEnabled(true);
        ScreenMetrics pad = ScreenMetrics::forSize({}, true);
        // Set after init() has restored the phone metrics and before showForm() builds the window,
        // which takes its size from them.
        ScreenMetrics::setCurrent(pad);
        showForm();
        QSignalSpy willShow(Keyboard::instance(), &Keyboard::keyboardWillShow);
        QSignalSpy didShow(Keyboard::instance(), &Keyboard::keyboardDidShow);
        m_form->first->setFocus();
        QCOMPARE(willShow.size(), 1);
        // The second signal argument is the animation's duration, so that listeners can move along
        // with the keyboard.
        QCOMPARE(willShow.at(0).at(1).toInt(), Keyboard::kAnimationDuration);
        QCOMPARE(willShow.at(0).at(0).toRect(),
                 QRect(0, 1024 - Keyboard::kPadHeight, 768, Keyboard::kPadHeight));
        QCOMPARE(didShow.size(), 0);
        QTRY_COMPARE(didShow.size(), 1);
        // Leaves the text input so that the shared keyboard is told to go before the window is
        // destroyed.
        m_form->button->setFocus();
    }
};

QTEST_MAIN(TestWindow)
#include "tst_ui_window.moc"
