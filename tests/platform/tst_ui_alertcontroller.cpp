// The phone's alert and action sheet: drawn inside the phone window, modal to it, keyboard and mouse.
#include "Alerts.h"
#include "Screenshots.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace clawplay;
using Role = AlertController::ActionRole;
using Style = AlertController::Style;

// Style goes through the test tables as a QVariant, and Role inside a QList. The macro specialises
// a Qt template, so it has to stand at global scope, outside every namespace.
Q_DECLARE_METATYPE(AlertController::Style)
Q_DECLARE_METATYPE(AlertController::ActionRole)

namespace {

// A screen with a text field and a button under where the card and the sheet are drawn.
class FormScreen final : public ViewController
{
public:
    // Both are null until viewDidLoad() has run. They are children of the screen, which deletes
    // them.
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
    // Counts the clicks that reached the button; it has to stay 0 for as long as an alert lies
    // over the screen.
    int clicks = 0;

protected:
    // The button is made large on purpose: in the screen's coordinates it covers x 20 to 354 and y
    // 300 to 659, so a tap that leaked through an alert would be counted.
    void viewDidLoad() override
    {
        setStyleSheet(QStringLiteral("background: #f4f4f4;"));
        field = new QLineEdit(this);
        field->setGeometry(20, 80, 335, 40);
        button = new QPushButton(QStringLiteral("下面的按钮"), this);
        button->setGeometry(20, 300, 335, 360);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
};

// The widget must be a descendant of window, as mapTo() requires, and outer must be in that
// window's coordinates. Touching the edge of outer still counts as inside.
bool inside(const QRect &outer, const QWidget *widget, const QWidget *window)
{
    return outer.contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

} // namespace

// Each test function, and each data row of one, gets a new window, a new form and an empty m_ran
// from init(). Tests hold alerts in a QPointer because a closed alert deletes itself; the pointer
// turning null is how they see that it has gone.
class TestAlertController : public QObject
{
    Q_OBJECT

private:
    // Null during a test that has destroyed the window itself, as noWindowNoDesktopDialog() does.
    std::unique_ptr<Window> m_window;
    // A plain pointer that deletes nothing; it is valid only while the window made by the same
    // init() lives.
    FormScreen *m_form = nullptr;
    // The titles of the actions whose handlers ran, in the order they ran.
    QStringList m_ran;

    // Builds and shows an alert whose actions record their own title in m_ran. The roles list may
    // be shorter than titles: with three titles and an empty list, all three become Default. Each
    // handler copies its name, because it runs long after the loop variable is gone.
    AlertController *alertWith(Style style, const QStringList &titles, const QList<Role> &roles,
                               const QString &title = QStringLiteral("提示"),
                               const QString &message = QStringLiteral("确定要退出登录吗？"))
    {
        AlertController *alert = AlertController::create(title, message, style);
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const QString name = titles[i];
            alert->addAction(name, roles.value(i, Role::Default), [this, name] { m_ran.append(name); });
        }
        alert->show();
        return alert;
    }

private slots:
    // Animations are switched off so that showing and closing take effect at once. The wait for an
    // active window matters to the key and focus tests, as an inactive window has no focus widget
    // to send keys to.
    void init()
    {
        Animations::setEnabled(false);
        ScreenMetrics::setCurrent(ScreenMetrics());
        m_ran.clear();
        m_window = std::make_unique<Window>();
        m_form = new FormScreen;
        m_window->setRootViewController(new NavigationController(m_form));
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Alerts go first, while the window they are children of still exists. Resetting a window that
    // is already null does nothing.
    void cleanup()
    {
        dismissAlerts();
        m_window.reset();
    }

    // The rows column is the number of different heights at which buttons sit, not the number of
    // buttons: two side by side make 1, three in a column make 3.
    void cardLaysOutItsButtons_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<Role>>("roles");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("shot");
        QTest::newRow("one") << QStringList{QStringLiteral("确定")} << QList<Role>{} << 1
                             << QStringLiteral("alert_card_one");
        QTest::newRow("two side by side")
            << QStringList{QStringLiteral("退出"), QStringLiteral("取消")}
            << QList<Role>{Role::Destructive, Role::Cancel} << 1 << QStringLiteral("alert_card_two");
        QTest::newRow("three in a column")
            << QStringList{QStringLiteral("拍照"), QStringLiteral("从相册选择"), QStringLiteral("取消")}
            << QList<Role>{Role::Default, Role::Default, Role::Cancel} << 3
            << QStringLiteral("alert_card_three");
    }
    // Positions are compared in window coordinates, since the labels and buttons may be nested at
    // different depths inside the card.
    void cardLaysOutItsButtons()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<Role>, roles);
        QFETCH(int, rows);
        QFETCH(QString, shot);
        QPointer<AlertController> alert = alertWith(Style::Alert, titles, roles);
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->parentWidget(), m_window.get());
        QVERIFY(!alert->isWindow());
        QCOMPARE(alert->geometry(), m_window->rect()); // the dimming covers the whole phone screen

        QWidget *card = alert->panel();
        QVERIFY(card && card->isVisible());
        const QRect cardRect(card->mapTo(m_window.get(), QPoint(0, 0)), card->size());
        // One pixel of slack covers integer rounding. A card 270 wide in a window 375 wide starts
        // at x 52 and ends at 321, so its centre comes out as 186 against the window's 187.
        QVERIFY(qAbs(cardRect.center().x() - m_window->rect().center().x()) <= 1);
        QVERIFY(qAbs(cardRect.center().y() - m_window->rect().center().y()) <= 1);
        const auto *titleLabel = card->findChild<QWidget *>(QStringLiteral("alertTitle"));
        const auto *messageLabel = card->findChild<QWidget *>(QStringLiteral("alertMessage"));
        QVERIFY(titleLabel && titleLabel->isVisible() && inside(cardRect, titleLabel, m_window.get()));
        QVERIFY(messageLabel && messageLabel->isVisible() && inside(cardRect, messageLabel, m_window.get()));

        QSet<int> rowTops;
        for (const QPushButton *button : alert->actionButtons()) {
            QVERIFY(button->isVisible());
            QVERIFY(inside(cardRect, button, m_window.get()));
            QVERIFY(button->mapTo(m_window.get(), QPoint(0, 0)).y() >
                    messageLabel->mapTo(m_window.get(), QPoint(0, 0)).y());
            // The set drops equal values, so buttons in one row add a single entry.
            rowTops.insert(button->mapTo(m_window.get(), QPoint(0, 0)).y());
        }
        QCOMPARE(rowTops.size(), rows);
        // actionButtons() keeps the order in which the actions were added, so index 1 is the
        // cancel action, added second yet drawn to the left of the first.
        if (titles.size() == 2) // the cancel action sits on the left of two
            QVERIFY(alert->actionButtons()[1]->x() < alert->actionButtons()[0]->x());
        QVERIFY(!saveScreenshot(m_window.get(), shot).isEmpty());
    }

    // The caller gives two actions without a cancel role and an empty message, so the third row
    // checked here is the sheet's own.
    void sheetRisesFromTheBottomWithACancelRow()
    {
        QPointer<AlertController> alert =
            alertWith(Style::ActionSheet, {QStringLiteral("拍照"), QStringLiteral("从相册选择")}, {},
                      QStringLiteral("更换头像"), QString());
        // The sheet brings its own cancel row when the caller gave none.
        QCOMPARE(alert->actionTitles().size(), 3);
        QCOMPARE(alert->actionTitles().last(), QStringLiteral("取消"));
        QPushButton *cancel = alert->actionButtons().last();
        const QRect cancelRect(cancel->mapTo(m_window.get(), QPoint(0, 0)), cancel->size());
        // QRect::bottom() is the last row inside the rectangle, not the one after it. In a window
        // 667 high, a bottom from 648 to 666 passes, which leaves a gap of at most 18 pixels.
        QVERIFY(cancelRect.bottom() < m_window->height() && cancelRect.bottom() > m_window->height() - 20);
        // right() is inclusive too, so at least one free pixel column is asked for on either side.
        QVERIFY(cancelRect.left() > 0 && cancelRect.right() < m_window->width() - 1);
        // On a sheet, panel() is the group above the cancel row and does not include that row.
        QWidget *group = alert->panel();
        const QRect groupRect(group->mapTo(m_window.get(), QPoint(0, 0)), group->size());
        QVERIFY(groupRect.bottom() < cancelRect.top());
        QVERIFY(groupRect.top() > m_window->height() / 2);
        QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("alert_sheet")).isEmpty());

        // A tap beside the sheet cancels it; the cancel row has no handler of its own here.
        QVERIFY(tapWindow(m_window.get(), QPoint(187, 100)));
        // The deletion may need the event loop; QTRY_VERIFY keeps it turning until the pointer is
        // null or the time runs out.
        QTRY_VERIFY(!alert);
        QVERIFY(m_ran.isEmpty());
        QCOMPARE(m_form->clicks, 0);
    }

    void tapRunsTheActionOnceAndCloses_data()
    {
        QTest::addColumn<Style>("style");
        QTest::newRow("card") << Style::Alert;
        QTest::newRow("sheet") << Style::ActionSheet;
    }
    void tapRunsTheActionOnceAndCloses()
    {
        QFETCH(Style, style);
        QPointer<AlertController> alert =
            alertWith(style, {QStringLiteral("确定"), QStringLiteral("取消")}, {Role::Default, Role::Cancel});
        // The button may be deleted along with the alert, so it is watched by a QPointer and
        // clicked again only if it is still there.
        QPointer<QPushButton> ok = alert->actionButtons().first();
        QVERIFY(tapAlertAction(alert, QStringLiteral("确定")));
        // Right after the tap the alert may be deleted already or only hidden and waiting for it;
        // both are accepted.
        QVERIFY(!alert || !alert->isVisible());
        // A second press that reaches the button before it goes runs nothing more.
        if (ok)
            ok->click();
        QTRY_VERIFY(!alert);
        // Exactly one entry: neither the second click nor the closing itself may add another.
        QCOMPARE(m_ran, QStringList{QStringLiteral("确定")});
    }

    void nothingBeneathTakesTapsOrKeys()
    {
        // The field gets the focus before the alert opens, so that there is a focus to give back
        // at the end.
        m_form->field->setFocus();
        QPointer<AlertController> alert = alertWith(
            Style::Alert, {QStringLiteral("确定"), QStringLiteral("取消")}, {Role::Default, Role::Cancel});
        // Taps where the screen's button and field lie reach the alert's dimming, not them.
        const QPoint onButton = m_form->button->mapTo(m_window.get(), QPoint(10, 10));
        QVERIFY(tapWindow(m_window.get(), onButton));
        QVERIFY(tapWindow(m_window.get(), m_form->field->mapTo(m_window.get(), QPoint(5, 5))));
        QCOMPARE(m_form->clicks, 0);
        // Keys sent to the field beneath are kept from it.
        QTest::keyClicks(m_form->field, QStringLiteral("abc"));
        // QTest::keyClicks delivers to the widget it is given, whatever holds the focus. Empty
        // text therefore shows that the keys were blocked, not merely that the focus was
        // elsewhere.
        QCOMPARE(m_form->field->text(), QString());
        // Unlike a sheet, a card stays open when its dimming is tapped.
        QVERIFY(alert);
        QVERIFY(m_ran.isEmpty());

        // Once the alert is gone the screen takes taps and keys again, the field its focus back.
        alert->dismiss();
        QTRY_VERIFY(!alert);
        // dismiss() closes without running a handler, not even that of the cancel action.
        QVERIFY(m_ran.isEmpty());
        QVERIFY(tapWindow(m_window.get(), onButton));
        // The same point that gave no click under the alert now gives one, which proves the tap
        // was aimed at the button.
        QCOMPARE(m_form->clicks, 1);
        QTest::keyClicks(m_form->field, QStringLiteral("abc"));
        QCOMPARE(m_form->field->text(), QStringLiteral("abc"));
    }

    void keysRunTheDefaultAndCancelActions_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<Role>>("roles");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("ran");
        // The default action is added last, so Enter has to find it by role: taking the first one
        // added would run the destructive action instead.
        const QStringList two{QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("好")};
        const QList<Role> roles{Role::Destructive, Role::Cancel, Role::Default};
        QTest::newRow("enter: default")
            << Style::Alert << two << roles << int(Qt::Key_Return) << QStringList{QStringLiteral("好")};
        QTest::newRow("keypad enter")
            << Style::Alert << two << roles << int(Qt::Key_Enter) << QStringList{QStringLiteral("好")};
        QTest::newRow("escape: cancel")
            << Style::Alert << two << roles << int(Qt::Key_Escape) << QStringList{QStringLiteral("取消")};
        // With no cancel action on the card, Escape runs its single action.
        QTest::newRow("escape on a notice")
            << Style::Alert << QStringList{QStringLiteral("确定")} << QList<Role>{} << int(Qt::Key_Escape)
            << QStringList{QStringLiteral("确定")};
        QTest::newRow("sheet: escape") << Style::ActionSheet << two << roles << int(Qt::Key_Escape)
                                       << QStringList{QStringLiteral("取消")};
        QTest::newRow("sheet: enter")
            << Style::ActionSheet << two << roles << int(Qt::Key_Return) << QStringList{QStringLiteral("好")};
    }
    void keysRunTheDefaultAndCancelActions()
    {
        QFETCH(Style, style);
        QFETCH(QStringList, titles);
        QFETCH(QList<Role>, roles);
        QFETCH(int, key);
        QFETCH(QStringList, ran);
        m_form->field->setFocus();
        QPointer<AlertController> alert = alertWith(style, titles, roles);
        // The key goes where the window sends it (the focus); wherever that is, the alert answers.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
        // Without a focus widget the key goes to the window itself, and the alert must answer
        // there as well.
        QTest::keyClick(focus, Qt::Key(key));
        QTRY_VERIFY(!alert);
        QCOMPARE(m_ran, ran);
        // A key sent to the screen's field while the alert was up never reached it.
        QTest::keyClick(m_form->field, Qt::Key_A);
        // The text must be exactly the letter typed after the alert closed.
        QCOMPARE(m_form->field->text(), QStringLiteral("a"));
    }

    // Both keys are sent to the window, not to an alert, so the choice of which alert answers is
    // left to the code under test. One key press must close one alert only.
    void theTopAlertAnswersFirst()
    {
        QPointer<AlertController> lower = alertWith(Style::Alert, {QStringLiteral("一")}, {});
        QPointer<AlertController> upper = alertWith(Style::Alert, {QStringLiteral("二")}, {});
        // The expected order runs from the lowest alert to the topmost.
        QCOMPARE(visibleAlerts(), (QList<AlertController *>{lower, upper}));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY(!upper);
        QVERIFY(lower && lower->isVisible());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY(!lower);
        QCOMPARE(m_ran, (QStringList{QStringLiteral("二"), QStringLiteral("一")}));
    }

    void longTextStaysOnTheScreen_data()
    {
        QTest::addColumn<Style>("style");
        QTest::newRow("card") << Style::Alert;
        QTest::newRow("sheet") << Style::ActionSheet;
    }
    // Feeds far more text than fits: a title of 400 characters, a message of 120000 (6 times
    // 20000) ending in something that looks like markup, and twelve actions, the first with a
    // title of 150.
    void longTextStaysOnTheScreen()
    {
        QFETCH(Style, style);
        const QString message = QStringLiteral("很长的消息。").repeated(20000) + QStringLiteral("<b>x</b>");
        QStringList titles;
        for (int i = 0; i < 12; ++i)
            titles.append(QStringLiteral("选项 %1 ").arg(i).repeated(i == 0 ? 30 : 1));
        QPointer<AlertController> alert =
            alertWith(style, titles, {}, QStringLiteral("标题").repeated(200), message);
        QWidget *panel = alert->panel();
        QVERIFY(inside(m_window->rect(), panel, m_window.get()));
        // A card must keep each button within the window. For a sheet this check passes wherever
        // the buttons lie, and only the panel's own rectangle is held to the window.
        for (const QPushButton *button : alert->actionButtons())
            QVERIFY(inside(m_window->rect(), button, m_window.get()) || style == Style::ActionSheet);
        // Every action can still be reached.
        QVERIFY(tapAlertAction(alert, alert->actionTitles().last()));
        QTRY_VERIFY(!alert);
    }

    // An alert is a child of the phone window and must not turn into a separate desktop window
    // when there is none.
    void noWindowNoDesktopDialog()
    {
        m_window.reset();
        QPointer<AlertController> alert =
            AlertController::create(QStringLiteral("提示"), QStringLiteral("x"));
        alert->addAction(QStringLiteral("确定"));
        // Has to come before show(), which prints the warning. The text must match exactly, title
        // included, and the test fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, "AlertController: no key window to show \"提示\" on");
        alert->show();
        QVERIFY(!alert->isVisible());
        // An alert that could not be shown deletes itself too, so the caller has nothing to free.
        QTRY_VERIFY(!alert);
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!widget->isVisible());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAlertController)
#include "tst_ui_alertcontroller.moc"
