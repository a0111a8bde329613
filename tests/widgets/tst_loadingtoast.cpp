#include "platform/ui/Animations.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/LoadingView.h"
#include "widgets/Toast.h"

#include "Screenshots.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace clawplay;

namespace {

// A view that counts the presses that reach it.
class PressCounter final : public QLabel
{
public:
    using QLabel::QLabel;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// Clicks whatever the player would hit at `point` of the window.
void clickAt(QWidget *window, QPoint point)
{
    QWidget *hit = window->childAt(point);
    if (!hit)
        hit = window;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, point));
}

QList<QLabel *> toastsOn(QWidget *view)
{
    return view->findChildren<QLabel *>(QStringLiteral("toastLabel"));
}

} // namespace

class TestLoadingToast : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Animations::setEnabled(false);
        m_window = std::make_unique<Window>();
        m_screen = new PressCounter(QStringLiteral("充值记录"), m_window->screenLayer());
        m_screen->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_screen->setStyleSheet(QStringLiteral("background: #f3f6f8; color: #494b4d; padding-top: 30px;"));
        m_screen->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        LoadViewAccess::shareInstance()->removeLoadingUI();
        m_window.reset();
        ScreenMetrics::setCurrent(ScreenMetrics{});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void overlayCoversTheWindow()
    {
        Animations::setEnabled(true); // the spinner turns only with animations on
        auto *access = LoadViewAccess::shareInstance();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在加载"));
        LoadingView *overlay = access->loadingView();
        QVERIFY(overlay);
        QCOMPARE(overlay->parentWidget(), m_window.get());
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), m_window->rect());
        QCOMPARE(overlay->bgView()->geometry(), m_window->rect());
        QCOMPARE(overlay->activityView()->size(), QSize(114, 114));
        QCOMPARE(overlay->activityView()->pos(), QPoint(375 / 2 - 57, 667 / 2 - 57));
        QCOMPARE(overlay->loadingImageView()->geometry(), QRect(39, 26, 36, 36));
        QCOMPARE(overlay->activityLabel()->geometry(), QRect(0, 80, 114, 15));
        QCOMPARE(overlay->activityLabel()->text(), QStringLiteral("正在加载"));
        QVERIFY(Animations::isRotating(overlay->loadingImageView()));

        // It takes the touches meant for the screen.
        clickAt(m_window.get(), QPoint(20, 300));
        QCOMPARE(m_screen->presses, 0);
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("LoadingOverlay")).isEmpty());
    }

    void overlayTakesTheKeysMeantForTheScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void overlayTakesTheKeysMeantForTheScreen()
    {
        // A tap on a button leaves the keyboard focus on it; a key while the overlay is up must not press
        // it again, and something put on the window above the overlay still gets its keys.
        QFETCH(int, key);
        auto *button = new QPushButton(QStringLiteral("支付"), m_screen);
        button->setGeometry(20, 300, 120, 40);
        button->setDefault(true);
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        clickAt(m_window.get(), QPoint(40, 320));
        QCOMPARE(clicks, 1);
        QTRY_VERIFY(button->hasFocus());

        auto *access = LoadViewAccess::shareInstance();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在加载"));
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicks, 1);
        auto *above = new QLineEdit(m_window.get());
        above->setGeometry(20, 100, 200, 30);
        above->show();
        above->setFocus();
        QTest::keyClicks(above, QStringLiteral("ab"));
        QCOMPARE(above->text(), QStringLiteral("ab"));
        delete above;

        access->removeLoadingUI();
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicks, 2);
    }

    void secondShowReusesTheOverlay()
    {
        auto *access = LoadViewAccess::shareInstance();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在加载"));
        QPointer<LoadingView> first = access->loadingView();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在登录"));
        QCOMPARE(access->loadingView(), first.data());
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
        QCOMPARE(first->activityLabel()->text(), QStringLiteral("正在登录"));
        // A null caption keeps the one on show.
        access->showLoadingUI(m_window.get(), QString());
        QCOMPARE(first->activityLabel()->text(), QStringLiteral("正在登录"));

        access->removeLoadingUI();
        QVERIFY(!access->loadingView());
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
        QTRY_VERIFY(!first);
        // Removing again is harmless.
        access->removeLoadingUI();
        clickAt(m_window.get(), QPoint(20, 300));
        QCOMPARE(m_screen->presses, 1);
    }

    void showAfterRemoveBuildsAFreshOverlay()
    {
        auto *access = LoadViewAccess::shareInstance();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在加载"));
        QPointer<LoadingView> first = access->loadingView();
        access->removeLoadingUI();
        QTRY_VERIFY(!first);
        access->showLoadingUI(m_window.get(), QStringLiteral("正在登录"));
        QVERIFY(access->loadingView());
        QCOMPARE(access->loadingView()->activityLabel()->text(), QStringLiteral("正在登录"));
        QCOMPARE(m_window->findChildren<LoadingView *>().size(), 1);
    }

    void removalFromAnotherThreadRunsOnTheMainThread()
    {
        auto *access = LoadViewAccess::shareInstance();
        access->showLoadingUI(m_window.get(), QStringLiteral("正在加载"));
        LoadingView *overlay = access->loadingView();
        bool removedWhenReturned = false;
        QThread *worker = QThread::create([overlay, &removedWhenReturned] {
            overlay->removeSelfFromSuperView();
            removedWhenReturned = overlay->parentWidget() == nullptr;
        });
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        worker->wait();
        delete worker;
        QVERIFY(removedWhenReturned);
        QVERIFY(m_window->findChildren<LoadingView *>().isEmpty());
    }

    void toastGeometry_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short text on a 320 screen") << 320 << QStringLiteral("兑换成功") << true;
        // Latin letters and digits have fractional advances: the label still holds every character.
        QTest::newRow("reward with digits") << 375 << QStringLiteral("登录+10娃娃币") << true;
        QTest::newRow("latin text") << 375 << QStringLiteral("Network error, code 1001") << true;
        QTest::newRow("narrow letters") << 375 << QStringLiteral("illicit lilt fill") << true;
        QTest::newRow("mixed") << 375 << QStringLiteral("已复制邀请码 ab12CD, 快去分享吧") << true;
        QTest::newRow("text wider than the screen")
            << 320 << QStringLiteral("网络连接失败，请检查网络设置后重试").repeated(3) << false;
        QTest::newRow("empty text") << 375 << QString() << true;
    }
    void toastGeometry()
    {
        QFETCH(int, screenWidth);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        ScreenMetrics metrics;
        metrics.width = screenWidth;
        ScreenMetrics::setCurrent(metrics);

        Toast *toast = Toast::toastWithMessage(text);
        QCOMPARE(toast->message(), text);
        QLabel *label = toast->label();
        const QFontMetricsF fm(label->font());
        const qreal advance = fm.horizontalAdvance(text);
        const int h = text.isEmpty() ? 0 : QFontMetrics(label->font()).height();
        // Centred on the screen, 7 points of grey either side of the text, 5 above and below.
        QVERIFY(qAbs(label->geometry().center().x() * 2 + 1 - screenWidth) <= 2);
        QCOMPARE(label->geometry().top(), (667 - (h + 10)) / 2);
        QCOMPARE(label->height(), h + 10);
        if (whole) {
            // The whole text is drawn: nothing elided, and the label is wide enough for every glyph.
            QCOMPARE(label->text(), text);
            QVERIFY2(label->width() - 14 >= advance && label->width() - 14 < advance + 1,
                     qPrintable(QStringLiteral("%1 for %2").arg(label->width()).arg(advance)));
            QVERIFY(label->sizeHint().width() <= label->width());
        } else {
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            QCOMPARE(label->width(), screenWidth + 14);
        }
        if (text.isEmpty())
            QCOMPARE(label->size(), QSize(14, 10));
        delete toast;
    }

    void toastFadesInStaysAndGoes()
    {
        Animations::setEnabled(true);
        // Shown on a view that does not start at the screen origin: placed at the screen-centre
        // coordinates inside it.
        auto *view = new PressCounter(m_window->screenLayer());
        view->setGeometry(0, 64, 375, 603);
        view->show();
        QElapsedTimer clock;
        clock.start();
        Toast::toastWithMessage(QStringLiteral("兑换成功"))->showOnView(view);
        QCOMPARE(toastsOn(view).size(), 1);
        QPointer<QLabel> label = toastsOn(view).first();
        QVERIFY(qAbs(label->geometry().center().y() - 667 / 2) <= 1);
        QVERIFY(qAbs(label->geometry().center().x() - 375 / 2) <= 1);
        QVERIFY(Animations::opacity(label) < 1.0);

        // Fully visible after the fade-in, and it keeps taps from the view below.
        QTRY_COMPARE_WITH_TIMEOUT(Animations::opacity(label), 1.0, 2000);
        QVERIFY(label->isVisible());
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(view->presses, 0);
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("Toast")).isEmpty());

        // Fully visible until 2.4 s after it was shown (the fade-in and the two-second stay; a coarse
        // timer may end the stay up to 5 % early, a busy machine only later), then it fades out.
        QTRY_VERIFY_WITH_TIMEOUT(!label || Animations::opacity(label) < 1.0, 10000);
        QVERIFY2(clock.elapsed() >= 2300, qPrintable(QString::number(clock.elapsed())));
        // Gone after the fade-out: removed, not merely transparent.
        QTRY_VERIFY_WITH_TIMEOUT(!label, 6000);
        QVERIFY(toastsOn(view).isEmpty());
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(187, 270));
        QCOMPARE(view->presses, 1);
    }

    void toastsStackAndAnimationsOffStillTakeTheirTime()
    {
        // Without animations the toast is fully visible at once and stays its two seconds. Its stay timer
        // may end up to 5 % early or late; the two probes are timers too, started before and after the
        // toast, so a busy machine delays all three alike and keeps their order.
        bool shownBefore = false;
        bool goneAfter = false;
        QTimer::singleShot(1850, Qt::PreciseTimer, this, [&] {
            shownBefore = toastsOn(m_screen).size() == 2 && toastsOn(m_screen).first()->isVisible();
        });
        Toast::toastWithMessage(QStringLiteral("第一条"))->showOnView(m_screen);
        Toast::toastWithMessage(QStringLiteral("第二条"))->showOnView(m_screen);
        QTimer::singleShot(2150, Qt::PreciseTimer, this, [&] {
            goneAfter = true;
            for (QLabel *label : toastsOn(m_screen))
                goneAfter = goneAfter && !label->isVisible();
        });
        QCOMPARE(toastsOn(m_screen).size(), 2);
        QCOMPARE(Animations::opacity(toastsOn(m_screen).first()), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(goneAfter, 10000);
        QVERIFY(shownBefore);
        QTRY_VERIFY_WITH_TIMEOUT(toastsOn(m_screen).isEmpty(), 6000);
    }

    void toastOnAViewThatGoesAway()
    {
        auto *view = new QWidget(m_window->screenLayer());
        Toast::toastWithMessage(QStringLiteral("提示"))->showOnView(view);
        QPointer<QLabel> label = toastsOn(view).first();
        delete view;
        QVERIFY(!label);
    }

private:
    std::unique_ptr<Window> m_window;
    PressCounter *m_screen = nullptr;
};

QTEST_MAIN(TestLoadingToast)
#include "tst_loadingtoast.moc"
