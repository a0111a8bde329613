// The personal centre end to end, against the local back-end: the personal page and its rows, the chat
// with the robot agent and its markers, the settings switches, sign-out (online and with the back-end
// down) and the next player, the profile forms, the messages, feedback and the invitation page.
#include "FakeMediaAccess.h"
#include "LaunchHarness.h"
#include "Screenshots.h"
#include "SignInFlow.h"

#include "dolls/MyDollCtrl.h"
#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/CustomerServiceChatCtrl.h"
#include "personal/FeedBackCtrl.h"
#include "personal/MessageCtrl.h"
#include "personal/MessageDetailCell.h"
#include "personal/MessageListView.h"
#include "personal/MyCtrl.h"
#include "personal/MyInvigationCodeCtrl.h"
#include "personal/PersonalContainerCtrl.h"
#include "personal/PersonalSetCtrl.h"
#include "personal/PlatformMessageTableViewCell.h"
#include "personal/SetAvatarCtrl.h"
#include "personal/SetContainerCtrl.h"
#include "personal/SetCtrl.h"
#include "personal/SetNickCtrl.h"
#include "personal/StaticTableView.h"
#include "personal/WrapTextLabel.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeShareSdk.h"
#include "platform/sdk/WeChatFake.h"
#include "platform/store/SecureStore.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/PhotoPicker.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/list/SwitchControl.h"
#include "services/MyDataService.h"
#include "services/ShareInstance.h"
#include "wallet/MyCoinCtrl.h"
#include "wallet/MyScoreCtrl.h"
#include "wallet/PagedList.h"
#include "wallet/SaleHistoryCtrl.h"
#include "widgets/CustomAlert.h"
#include "widgets/LoadViewAccess.h"
#include "widgets/MaskView.h"
#include "widgets/MediaAccess.h"
#include "widgets/ScreenRotationViewController.h"
#include "widgets/ZPTBadge.h"
#include "widgets/ZoomImageView.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace clawplay;
using namespace signinflow;

namespace {

QWidget *window()
{
    return Window::current();
}

// A tap where the player puts the finger: the widget on top at that point of the window gets it.
void tapWindowAt(QPoint point)
{
    QWidget *target = window()->childAt(point);
    QVERIFY2(target, "nothing under the finger");
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window(), point));
}

QPoint centreOnWindow(const QWidget *widget)
{
    return widget->mapTo(window(), widget->rect().center());
}

// Visible, with its centre inside the phone window and nothing else on top there.
bool onScreen(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QPoint centre = centreOnWindow(widget);
    if (!window()->rect().contains(centre))
        return false;
    const QWidget *top = window()->childAt(centre);
    return top && (top == widget || widget->isAncestorOf(top) || top->isAncestorOf(widget) ||
                   top->parentWidget() == widget->parentWidget());
}

// All of `widget` lies inside the window and the part of the screen its scroll area shows.
bool wholeOnScreen(const QWidget *widget)
{
    if (!onScreen(widget))
        return false;
    const QRect shown = LaunchHarness::rectInWindow(widget);
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!LaunchHarness::rectInWindow(parent).contains(shown))
            return false;
    }
    return true;
}

void tap(const QWidget *widget)
{
    if (!onScreen(widget) && widget)
        qWarning() << "covered:" << widget << widget->isVisible() << centreOnWindow(widget)
                   << window()->childAt(centreOnWindow(widget));
    QVERIFY2(onScreen(widget), "the control is not on screen");
    tapWindowAt(centreOnWindow(widget));
}

QAbstractButton *barButton(const QString &text)
{
    auto *navigation =
        qobject_cast<ScreenRotationViewController *>(Window::topViewController()->navigationController());
    if (!navigation || !navigation->navBarView())
        return nullptr;
    for (QAbstractButton *button : navigation->navBarView()->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

QString alertsJoined()
{
    return LaunchHarness::alertTexts().join(QLatin1Char('\n'));
}

// The lines of text `widget` draws in `area`: bands of pixel rows with ink (white ink on a coloured
// bubble, or dark ink on a light one) between rows without.
int drawnTextLines(QWidget *widget, const QRect &area, bool whiteInk)
{
    const QImage image = widget->grab().toImage();
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && x < image.width() && !ink; ++x) {
            const int grey = qGray(image.pixel(x, y));
            ink = whiteInk ? grey > 235 : grey < 140;
        }
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

// The bubble of the chat's row that shows `text`.
WrapTextLabel *bubbleWithText(CustomerServiceChatCtrl *chat, const QString &text)
{
    for (QWidget *row : chat->rowViews()) {
        for (WrapTextLabel *bubble : row->findChildren<WrapTextLabel *>()) {
            if (bubble->text() == text)
                return bubble;
        }
    }
    return nullptr;
}

// A paged list whose first page has been answered and is shown: its rows, or the empty-list view.
bool listShown(const PagedList *list)
{
    return list && !list->isRequesting() && (list->rowCount() > 0 || list->showsEmptyView());
}

// What the player sees at `point` of `widget` (the window's pixel there).
QColor windowPixel(const QWidget *widget, QPoint point)
{
    const QImage image = window()->grab(QRect(widget->mapTo(window(), point), QSize(1, 1))).toImage();
    return image.pixelColor(0, 0);
}

bool isRed(const QColor &colour)
{
    return colour.red() > 180 && colour.green() < 80 && colour.blue() < 80;
}

QColor centrePixel(QLabel *label)
{
    const QImage image = label->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class E2EPersonalTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void personalPageRows();
    void chatWithTheRobot();
    void switchesAndSignOut();
    void signOutWithBackendDownAndTheNextPlayer();
    void signOutThatCannotClearTheTokenSaysSo();
    void accountReplyAfterSignOutIsDropped();
    void profileAvatarAndNickname();
    void messagesRead();
    void feedback();
    void invitationPageShared();

private:
    void signIn(const QString &user, const QString &password);
    MyCtrl *openPersonalPage();
    void tapRow(MyCtrl *page, int section, int row);
    CustomerServiceChatCtrl *openChat(MyCtrl *page);
    void popTop();
    QJsonObject user(const QString &userId);
    void setMessageContent(int id, const QString &content);

    LaunchHarness m_app;
    QTemporaryDir m_photos;
};

void E2EPersonalTest::initTestCase()
{
    QVERIFY(m_app.startBackend());
    QVERIFY(m_photos.isValid());
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(QColor(0xe0, 0x20, 0x20));
    QVERIFY(red.save(m_photos.filePath(QStringLiteral("red.png"))));
    PhotoPicker::setPhotoFolder(m_photos.path());
    // The pictures folder of this test stands for the album.
    auto media = std::make_shared<FakeMediaAccess>();
    media->available[MediaAccess::Source::PhotoLibrary] = true;
    MediaAccess::setProvider(media);
}

void E2EPersonalTest::init()
{
    // A screen's setter called by name that the screen does not have is a fault, not a log line.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such method")));
    m_app.resetAll();
}

void E2EPersonalTest::cleanup()
{
    LaunchHarness::closeAlerts();
    WeChatApi::setInstance(nullptr);
}

void E2EPersonalTest::signIn(const QString &user, const QString &password)
{
    if (!m_app.delegate())
        m_app.launch();
    Animations::setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(launchChainDone(), 10000);
    QTRY_VERIFY(m_app.top<SelectLoginCtrl>());
    QTest::mouseClick(m_app.top<SelectLoginCtrl>()->normalButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<LoginCtrl>());
    signInOnForm(m_app.top<LoginCtrl>(), user, password);
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<HomeCtrl>(), 10000);
}

MyCtrl *E2EPersonalTest::openPersonalPage()
{
    auto *home = m_app.top<HomeCtrl>();
    if (!home)
        return nullptr;
    home->gotoCtrByName(QStringLiteral("MyCtrl"));
    // On the stack and in its place on the window.
    if (!QTest::qWaitFor(
            [this] {
                return m_app.top<MyCtrl>() &&
                       m_app.top<MyCtrl>()->mapTo(window(), QPoint(0, 0)) == QPoint(0, 0) &&
                       !LoadViewAccess::shareInstance()->loadingView(); // the lobby's own loading is over
            },
            10000))
        return nullptr;
    return m_app.top<MyCtrl>();
}

void E2EPersonalTest::tapRow(MyCtrl *page, int section, int row)
{
    QWidget *view = page->tableView()->rowView(section, row);
    QVERIFY(view);
    // A screen just left may still have its loading overlay up.
    QTRY_VERIFY_WITH_TIMEOUT(!LoadViewAccess::shareInstance()->loadingView(), 10000);
    page->tableView()->ensureWidgetVisible(view, 0, 0);
    tap(view);
}

void E2EPersonalTest::popTop()
{
    NavigationController *navigation = Window::topViewController()->navigationController();
    QVERIFY(navigation);
    navigation->popViewControllerAnimated(false);
}

void E2EPersonalTest::setMessageContent(int id, const QString &content)
{
    QJsonArray messages = m_app.backend().state().value(QStringLiteral("userMessages")).toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("id")).toInt() == id) {
            message.insert(QStringLiteral("content"), content);
            messages.replace(i, message);
        }
    }
    m_app.backend().setState({{QStringLiteral("userMessages"), messages}});
}

QJsonObject E2EPersonalTest::user(const QString &userId)
{
    for (const QJsonValue &value : m_app.backend().state().value(QStringLiteral("users")).toArray()) {
        if (value.toObject().value(QStringLiteral("userId")).toString() == userId)
            return value.toObject();
    }
    return {};
}

CustomerServiceChatCtrl *E2EPersonalTest::openChat(MyCtrl *page)
{
    // The first entry without an account asks the back-end for one and fails; the next one opens the chat.
    if (DataUtil::easemobUserName().isEmpty()) {
        tapRow(page, MyCtrl::messageSection(), 2);
        if (!QTest::qWaitFor([] { return !DataUtil::easemobUserName().isEmpty(); }, 10000))
            return nullptr;
        QTest::qWait(1100); // the "loginFail" status stays for one second
    }
    tapRow(page, MyCtrl::messageSection(), 2);
    if (!QTest::qWaitFor([this] { return m_app.top<CustomerServiceChatCtrl>() != nullptr; }, 10000))
        return nullptr;
    return m_app.top<CustomerServiceChatCtrl>();
}

void E2EPersonalTest::personalPageRows()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    QTRY_COMPARE(page->coinAmountLabel()->text(), QStringLiteral("100"));
    QTRY_COMPARE(page->scoresAmountLabel()->text(), QStringLiteral("50"));
    QCOMPARE(DataUtil::remainCoins(), QStringLiteral("100"));
    QCOMPARE(page->nameLabel()->text(), QStringLiteral("测试玩家"));
    QCOMPARE(page->idLabel()->text(), QStringLiteral("ID:10001"));
    QVERIFY(onScreen(page->avatarImgView()));
    // Two unread platform messages: the badge on "消息".
    QVERIFY(page->msgLabel());
    QTRY_VERIFY(ZPTBadge::hasBadge(page->msgLabel()));
    saveScreenshot(window(), QStringLiteral("MyCtrl"));

    // Each row opens its own screen, in the mode the row asks for, with its list asked for and shown.
    struct Case
    {
        int section;
        int row;
        QString event;
        QByteArray screen;
        QString listPath; // the list the screen asks for when it opens ("" when it has none)
        std::function<bool(ViewController *)> ready;
    };
    const QList<Case> cases{
        {0, 0, QStringLiteral("我的娃娃币"), "MyCoinCtrl", QStringLiteral("coin/order/product/info"),
         [](ViewController *screen) { return !qobject_cast<MyCoinCtrl *>(screen)->isVRJump(); }},
        {0, 1, QStringLiteral("娃娃币账单"), "SaleHistoryCtrl", QStringLiteral("record/coin/list"),
         [](ViewController *screen) {
             auto *bills = qobject_cast<SaleHistoryCtrl *>(screen);
             return bills->typeStr() == SaleHistoryCtrl::SaleHistory && listShown(bills->list());
         }},
        {0, 2, QStringLiteral("我的积分"), "MyScoreCtrl", QStringLiteral("record/score/detail"),
         [](ViewController *screen) { return listShown(qobject_cast<MyScoreCtrl *>(screen)->list(0)); }},
        {0, 3, QStringLiteral("我的娃娃"), "MyDollCtrl", QStringLiteral("doll/list/mine"),
         [](ViewController *screen) { return !qobject_cast<MyDollCtrl *>(screen)->isOther(); }},
        {1, 0, QStringLiteral("我的邀请码"), "MyInvigationCodeCtrl", QString(),
         [](ViewController *) { return true; }},
        {2, 0, QStringLiteral("消息/预约"), "MessageCtrl", QStringLiteral("userMessage/getUserMessagePage"),
         [](ViewController *screen) { return qobject_cast<MessageCtrl *>(screen)->platformCount() == 3; }},
        {2, 1, QStringLiteral("设置"), "PersonalContainerCtrl", QString(),
         [](ViewController *screen) { return qobject_cast<PersonalContainerCtrl *>(screen)->setCtrl(); }},
        {2, 3, QStringLiteral("反馈中心"), "FeedBackCtrl", QString(), [](ViewController *) { return true; }},
    };
    for (const Case &c : cases) {
        m_app.analytics().clear();
        m_app.backend().requests(true);
        tapRow(page, c.section, c.row);
        QTRY_VERIFY2(m_app.eventNames().contains(c.event), qPrintable(c.event));
        QTRY_COMPARE(QByteArray(Window::topViewController()->metaObject()->className()), c.screen);
        ViewController *screen = Window::topViewController();
        if (!c.listPath.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(
                !m_app.backend().requestsTo(QStringLiteral("/api/") + c.listPath).isEmpty(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(c.ready(screen), c.screen.constData(), 10000);
        QVERIFY(onScreen(screen));
        popTop();
        QTRY_COMPARE(m_app.top<MyCtrl>(), page);
        LaunchHarness::closeAlerts();
    }

    // A balance that cannot be fetched leaves the cached one, with the network alert.
    m_app.backend().setFault(QStringLiteral("/api/wallet/coin/get"), {{QStringLiteral("drop"), true}});
    popTop();
    page = openPersonalPage();
    QVERIFY(page);
    QTRY_VERIFY(alertsJoined().contains(QStringLiteral("网络")));
    QCOMPARE(page->coinAmountLabel()->text(), QStringLiteral("100"));
}

void E2EPersonalTest::chatWithTheRobot()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    CustomerServiceChatCtrl *chat = openChat(page);
    QVERIFY(chat);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/user/easemob/account")), 1);
    // The welcome text is the robot's, shown here only: the service holds nothing of it.
    QTRY_VERIFY(!chat->rows().isEmpty());
    const auto welcome = chat->rows().last();
    QCOMPARE(welcome.from, CustomerServiceChatCtrl::kRobotName);
    QCOMPARE(welcome.text, QStringLiteral("您好，请问有什么可以帮您？"));
    QVERIFY(!welcome.sent);
    QVERIFY(m_app.backend().state().value(QStringLiteral("kefuConversations")).toObject().isEmpty());

    chat->inputField()->setText(QStringLiteral("我想充值"));
    tap(chat->sendButton());
    QTRY_VERIFY_WITH_TIMEOUT(chat->rows().size() >= 4, 10000);
    const auto rows = chat->rows();
    const auto sent = std::find_if(rows.cbegin(), rows.cend(), [](const auto &r) { return r.sent; });
    QVERIFY(sent != rows.cend());
    QCOMPARE(sent->text, QStringLiteral("我想充值"));
    const auto answer = rows.last();
    QVERIFY(!answer.sent);
    QCOMPARE(answer.from, CustomerServiceChatCtrl::kRobotName);
    QVERIFY(answer.text.contains(QStringLiteral("充值")));
    QVERIFY(answer.avatarUrl.startsWith(QLatin1String("http://127.0.0.1")));
    QVERIFY(chat->inputField()->text().isEmpty());
    // The list scrolls to its end once the new rows are laid out: the player sees the whole answer.
    QTRY_VERIFY(wholeOnScreen(chat->rowViews().last()));
    saveScreenshot(window(), QStringLiteral("CustomerServiceChatCtrl"));

    // A line without spaces wraps inside its bubble: all of it shows, and nothing runs off the screen.
    const QString longLine = QString(500, QLatin1Char('8'));
    chat->inputField()->setText(longLine);
    tap(chat->sendButton());
    WrapTextLabel *bubble = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((bubble = bubbleWithText(chat, longLine)) != nullptr, 10000);
    QTRY_VERIFY(onScreen(bubble));
    const QRect shown = LaunchHarness::rectInWindow(bubble);
    QVERIFY2(shown.left() >= 0 && shown.right() < window()->width(),
             qPrintable(QStringLiteral("bubble from %1 to %2").arg(shown.left()).arg(shown.right())));
    // As many lines of text drawn as the line needs at the bubble's width (white text on the bubble).
    const int lines = qCeil(bubble->fontMetrics().horizontalAdvance(longLine) / double(bubble->width()));
    QTRY_VERIFY2(lines > 5 && drawnTextLines(bubble, bubble->rect().adjusted(12, 0, -12, 0), true) >= lines,
                 qPrintable(QStringLiteral("%1 lines wanted, %2 drawn")
                                .arg(lines)
                                .arg(drawnTextLines(bubble, bubble->rect().adjusted(12, 0, -12, 0), true))));
    saveScreenshot(window(), QStringLiteral("CustomerServiceChatCtrl_longLine"));
    // The robot answers that line too, and the list, longer than the screen now, follows to the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!chat->rows().last().sent && chat->rows().at(chat->rows().size() - 2).sent,
                             10000);
    QVERIFY(chat->listView()->widget()->height() > chat->listView()->viewport()->height());
    QTRY_VERIFY(wholeOnScreen(chat->rowViews().last()));

    // The answer raised the marker of the personal page beneath.
    QTRY_VERIFY(page->redDot()->isVisibleTo(page));

    // "清空" empties the list and the service's copy.
    QAbstractButton *clear = barButton(QStringLiteral("清空"));
    QVERIFY(clear);
    tap(clear);
    QTRY_VERIFY(chat->rows().isEmpty());
    QTRY_VERIFY(m_app.backend()
                    .state()
                    .value(QStringLiteral("kefuConversations"))
                    .toObject()
                    .value(DataUtil::easemobUserName())
                    .toArray()
                    .isEmpty());

    popTop();
    QTRY_COMPARE(m_app.top<MyCtrl>(), page);
    QVERIFY(onScreen(page->redDot()));
    saveScreenshot(window(), QStringLiteral("MyCtrl_serviceDot"));
    // Back in the lobby the "my" button carries the marker, and the personal page opened anew shows the
    // dot on "客服" at once: the message is still waiting.
    popTop();
    QTRY_VERIFY(m_app.top<HomeCtrl>());
    QVERIFY(ZPTBadge::hasBadge(m_app.top<HomeCtrl>()->myBtn()));
    page = openPersonalPage();
    QVERIFY(page);
    QTRY_VERIFY(onScreen(page->redDot()));
    // Opening the chat again clears the marker; only the welcome text is there.
    chat = openChat(page);
    QVERIFY(chat);
    QTRY_COMPARE(chat->rows().size(), 2);
    QTRY_VERIFY(!page->redDot()->isVisibleTo(page));
}

void E2EPersonalTest::switchesAndSignOut()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    const QString oldUuid = DataUtil::uuid();
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tapRow(page, MyCtrl::messageSection(), 1);
    QTRY_VERIFY(m_app.top<PersonalContainerCtrl>());
    PersonalSetCtrl *settings = m_app.top<PersonalContainerCtrl>()->setCtrl();
    QCOMPARE(DataUtil::curUserBgmSwitch(), QStringLiteral("1"));
    QVERIFY(settings->bgmSwitch()->isOn());
    tap(settings->bgmSwitch());
    QCOMPARE(DataUtil::curUserBgmSwitch(), QStringLiteral("0"));
    tap(settings->voiceSwitch());
    QCOMPARE(DataUtil::curUserVoiceSwitch(), QStringLiteral("0"));
    tap(settings->voiceSwitch());
    QCOMPARE(DataUtil::curUserVoiceSwitch(), QStringLiteral("1"));
    QVERIFY(onScreen(settings->versionLabel()));
    saveScreenshot(window(), QStringLiteral("PersonalContainerCtrl"));

    // What the player left behind: a chat line not sent in a room, an address being edited.
    DataUtil::setUnSendMsg(QStringLiteral("没发出去的一句话"));
    DataUtil::setCurUserAddressInfo(QStringLiteral("{\"realName\":\"张三\"}"));
    QVERIFY(!DataUtil::inputUserName().isEmpty());
    tap(settings->logoutButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>(), 10000);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/user/logout")), 1);
    QCOMPARE(alertsJoined(), QString());
    // Nothing of the player stays for the next one.
    QCOMPARE(DataUtil::uuid(), QString());
    QCOMPARE(DataUtil::userID(), QString());
    QCOMPARE(DataUtil::autoLoginType(), QString());
    QCOMPARE(DataUtil::remainCoins(), QString());
    QCOMPARE(DataUtil::inputUserName(), QString());
    QCOMPARE(DataUtil::cellPhone(), QString());
    QCOMPARE(DataUtil::unSendMsg(), QString());
    QCOMPARE(DataUtil::curUserAddressInfo(), QString());
    QCOMPARE(DataUtil::nickName(), QString());
    QCOMPARE(DataUtil::invitationCode(), QString());
    // The back-end ended the session: the old token opens nothing.
    const auto answer =
        BackendProcess::fetch("POST", m_app.backend().apiBase() + QStringLiteral("wallet/coin/get"),
                              QJsonDocument(QJsonObject{{QStringLiteral("userId"), QStringLiteral("10001")},
                                                        {QStringLiteral("uuid"), oldUuid}})
                                  .toJson());
    QVERIFY(answer.body.contains("01-006-002"));
}

void E2EPersonalTest::signOutWithBackendDownAndTheNextPlayer()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    CustomerServiceChatCtrl *chat = openChat(page);
    QVERIFY(chat);
    chat->inputField()->setText(QStringLiteral("第一个玩家的问题"));
    tap(chat->sendButton());
    QTRY_VERIFY_WITH_TIMEOUT(chat->rows().size() >= 4, 10000);
    popTop();
    tapRow(page, MyCtrl::messageSection(), 1);
    QTRY_VERIFY(m_app.top<PersonalContainerCtrl>());

    m_app.backend().setFault(QStringLiteral("/api/user/logout"), {{QStringLiteral("drop"), true}});
    tap(m_app.top<PersonalContainerCtrl>()->setCtrl()->logoutButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>(), 15000);
    QCOMPARE(DataUtil::uuid(), QString());
    QCOMPARE(DataUtil::autoLoginMsg(), QString());
    QCOMPARE(DataUtil::easemobUserName(), QString());
    QCOMPARE(DataUtil::easemobPassword(), QString());
    QCOMPARE(DataUtil::nickName(), QString());
    m_app.backend().clearFaults();

    // The next player: their own figures, their own (empty) chat.
    QTest::mouseClick(m_app.top<SelectLoginCtrl>()->normalButton(), Qt::LeftButton);
    QTRY_VERIFY(m_app.top<LoginCtrl>());
    signInOnForm(m_app.top<LoginCtrl>(), QStringLiteral("demo02"), QStringLiteral("demo5678"));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<HomeCtrl>(), 10000);
    page = openPersonalPage();
    QVERIFY(page);
    QVERIFY(page->coinAmountLabel()->text() != QStringLiteral("100"));
    QTRY_COMPARE(page->coinAmountLabel()->text(), QStringLiteral("300"));
    QCOMPARE(page->nameLabel()->text(), QStringLiteral("抓娃娃小能手"));
    chat = openChat(page);
    QVERIFY(chat);
    QCOMPARE(DataUtil::easemobUserName(), QStringLiteral("cp10002"));
    QTRY_COMPARE(chat->rows().size(), 2); // a time row and the welcome text
    for (const auto &row : chat->rows())
        QVERIFY(!row.text.contains(QStringLiteral("第一个玩家")));
}

void E2EPersonalTest::signOutThatCannotClearTheTokenSaysSo()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    const QString token = DataUtil::uuid();
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tapRow(page, MyCtrl::messageSection(), 1);
    QTRY_VERIFY(m_app.top<PersonalContainerCtrl>());

    // The credentials file cannot be replaced any more (a folder stands in its place).
    const QString fileName = SecureStore::instance().fileName();
    const QString aside = fileName + QStringLiteral(".aside");
    QVERIFY(QFile::rename(fileName, aside));
    QVERIFY(QDir().mkdir(fileName));
    auto restore = qScopeGuard([&] {
        QDir().rmdir(fileName);
        QFile::rename(aside, fileName);
    });

    tap(m_app.top<PersonalContainerCtrl>()->setCtrl()->logoutButton());
    // Signed out here all the same, and told that the stored sign-in is still there.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>(), 10000);
    QTRY_COMPARE(alertsJoined(),
                 QStringLiteral("提示|") + localizedString(QStringLiteral("logout_not_cleared")));
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/user/logout")), 1);
    saveScreenshot(window(), QStringLiteral("SignOutNotCleared"));
    restore.dismiss();
    QVERIFY(QDir().rmdir(fileName));
    QVERIFY(QFile::rename(aside, fileName));
    QFile stored(fileName);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll().contains(token.toUtf8()));
}

void E2EPersonalTest::accountReplyAfterSignOutIsDropped()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    auto *home = m_app.top<HomeCtrl>();
    QTRY_VERIFY_WITH_TIMEOUT(!DataUtil::easemobUserName().isEmpty(), 10000);
    home->gotoCtrByName(QStringLiteral("PersonalContainerCtrl"));
    QTRY_VERIFY(m_app.top<PersonalContainerCtrl>());

    // The lobby beneath asks for the customer-service account again, and its answer is slow: it comes
    // only after the player has signed out.
    DataUtil::storeObjectWithKey(QStringLiteral("easemobUsername"), QString());
    m_app.backend().setFault(QStringLiteral("/api/user/easemob/account"), {{QStringLiteral("delayMs"), 2000}},
                             1);
    bool answeredAfterSignOut = false;
    bool answered = false;
    QObject::connect(MyDataService::shareInstance(), &QNetworkAccessManager::finished, home,
                     [&](QNetworkReply *reply) {
                         if (reply->url().path().endsWith(QLatin1String("user/easemob/account"))) {
                             answered = true;
                             answeredAfterSignOut = DataUtil::uuid().isEmpty();
                         }
                     });
    home->GetEaseMobAccount();
    tap(m_app.top<PersonalContainerCtrl>()->setCtrl()->logoutButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    QVERIFY2(answeredAfterSignOut, "the account's answer came before the sign-out had finished");
    // The previous player's account is not stored for whoever signs in next.
    QCOMPARE(DataUtil::easemobUserName(), QString());
    QCOMPARE(DataUtil::easemobPassword(), QString());
}

void E2EPersonalTest::profileAvatarAndNickname()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tap(page->avatarImgView());
    QTRY_VERIFY(m_app.top<SetContainerCtrl>());
    SetCtrl *table = m_app.top<SetContainerCtrl>()->setCtrl();
    QCOMPARE(table->nickNameLabel()->text(), QStringLiteral("测试玩家"));
    saveScreenshot(window(), QStringLiteral("SetContainerCtrl"));
    tap(table->tableView()->rowView(0, 0));
    QTRY_VERIFY(m_app.top<SetAvatarCtrl>());
    auto *avatarForm = m_app.top<SetAvatarCtrl>();
    saveScreenshot(window(), QStringLiteral("SetAvatarCtrl"));

    // No camera here: the camera button says so and opens nothing.
    if (!PhotoPicker::isSourceTypeAvailable(PhotoPicker::SourceType::Camera)) {
        tap(avatarForm->cameraButton());
        QTRY_VERIFY(alertsJoined().contains(QStringLiteral("没有可用的相机")));
        LaunchHarness::closeAlerts();
    }
    tap(avatarForm->albumButton());
    PhotoPicker *picker = nullptr;
    QTRY_VERIFY((picker = window()->findChild<PhotoPicker *>()) != nullptr);
    QTRY_VERIFY(picker->itemForFile(QStringLiteral("red.png")));
    QVERIFY(onScreen(picker));
    saveScreenshot(window(), QStringLiteral("PhotoPicker"));
    QListWidget *list = picker->listView();
    const QRect itemRect = list->visualItemRect(picker->itemForFile(QStringLiteral("red.png")));
    tapWindowAt(list->viewport()->mapTo(window(), itemRect.center()));
    QTRY_VERIFY_WITH_TIMEOUT(DataUtil::avatar().startsWith(QLatin1String("uploads/")), 10000);
    QTRY_VERIFY(alertsJoined().contains(QStringLiteral("修改成功")));
    LaunchHarness::closeAlerts();
    QCOMPARE(user(QStringLiteral("10001")).value(QStringLiteral("avatar")).toString(), DataUtil::avatar());
    QTRY_VERIFY_WITH_TIMEOUT(centrePixel(avatarForm->avatarImgView()).red() > 180 &&
                                 centrePixel(avatarForm->avatarImgView()).green() < 80,
                             10000);
    const QJsonArray uploads = m_app.backend().requestsTo(QStringLiteral("/api/user/updateAvatar"));
    QCOMPARE(uploads.size(), 1);

    popTop();
    QTRY_VERIFY(m_app.top<SetContainerCtrl>());
    // The profile's avatar is rounded: its corner shows the row beneath, not the picture.
    QTRY_VERIFY_WITH_TIMEOUT(
        isRed(windowPixel(table->avatarImgView(), table->avatarImgView()->rect().center())), 10000);
    QVERIFY(!isRed(windowPixel(table->avatarImgView(), QPoint(2, 2))));
    tap(table->tableView()->rowView(0, 1));
    QTRY_VERIFY(m_app.top<SetNickCtrl>());
    auto *nickForm = m_app.top<SetNickCtrl>();
    nickForm->textFiled()->setText(QStringLiteral("一二三四五六七八九十一"));
    tap(nickForm->submitButton());
    QTRY_VERIFY(alertsJoined().contains(QStringLiteral("昵称字数超过限制")));
    LaunchHarness::closeAlerts();
    nickForm->textFiled()->setText(QStringLiteral("a b"));
    tap(nickForm->submitButton());
    QTRY_VERIFY(alertsJoined().contains(QStringLiteral("昵称中不能含有非法字符")));
    LaunchHarness::closeAlerts();
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/user/updateNickName")), 0);
    nickForm->textFiled()->clear();
    nickForm->textFiled()->setText(QStringLiteral("抓娃娃达人"));
    saveScreenshot(window(), QStringLiteral("SetNickCtrl"));
    tap(nickForm->submitButton());
    QTRY_VERIFY(m_app.top<SetContainerCtrl>());
    QCOMPARE(DataUtil::nickName(), QStringLiteral("抓娃娃达人"));
    QCOMPARE(table->nickNameLabel()->text(), QStringLiteral("抓娃娃达人"));
    QCOMPARE(user(QStringLiteral("10001")).value(QStringLiteral("nickName")).toString(),
             QStringLiteral("抓娃娃达人"));
    LaunchHarness::closeAlerts();

    popTop();
    QTRY_COMPARE(m_app.top<MyCtrl>(), page);
    QCOMPARE(page->nameLabel()->text(), QStringLiteral("抓娃娃达人"));
    QTRY_VERIFY_WITH_TIMEOUT(centrePixel(page->avatarImgView()).red() > 180 &&
                                 centrePixel(page->avatarImgView()).green() < 80,
                             10000);
    // Round on the personal page too: the picture is clipped at its corners.
    QTRY_VERIFY(isRed(windowPixel(page->avatarImgView(), page->avatarImgView()->rect().center())));
    QVERIFY(!isRed(windowPixel(page->avatarImgView(), QPoint(4, 4))));
    saveScreenshot(window(), QStringLiteral("MyCtrl_newProfile"));
}

void E2EPersonalTest::messagesRead()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tapRow(page, MyCtrl::messageSection(), 0);
    QTRY_VERIFY(m_app.top<MessageCtrl>());
    auto *messages = m_app.top<MessageCtrl>();
    QTRY_COMPARE(messages->platformCount(), 3);
    auto cardAt = [messages](int index) {
        return qobject_cast<PlatformMessageTableViewCell *>(messages->tabView(0)->rows().value(index));
    };
    // Newest first: 503 and 502 unread, 501 read.
    QTRY_VERIFY(cardAt(2));
    QVERIFY(cardAt(0)->unreadIndicatorView()->isVisible());
    QVERIFY(cardAt(1)->unreadIndicatorView()->isVisible());
    QVERIFY(!cardAt(2)->unreadIndicatorView()->isVisible());
    QVERIFY(!messages->tabView(0)->footerLabel());
    saveScreenshot(window(), QStringLiteral("MessageCtrl_platform"));

    // Read: the dot goes as soon as the back-end takes the mark (seen under the detail, before the list is
    // asked for again), and the detail opens with the digest as text (its content is no address).
    tap(cardAt(0));
    QTRY_COMPARE(m_app.requestCount(QStringLiteral("/api/userMessage/getUserMessageInfo")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<WebCtrl>(), 10000);
    QVERIFY(!cardAt(0)->unreadIndicatorView()->isVisibleTo(cardAt(0)));
    QCOMPARE(m_app.top<WebCtrl>()->textContent(),
             QStringLiteral("12月20日凌晨2点至4点系统维护，期间暂停游戏。"));
    QVERIFY(m_app.top<WebCtrl>()->url().isEmpty());
    popTop();
    QTRY_COMPARE(m_app.top<MessageCtrl>(), messages);
    QTRY_VERIFY(cardAt(0) && !cardAt(0)->unreadIndicatorView()->isVisible());

    // A read mark the back-end refuses keeps the dot; an address of another site opens as text.
    m_app.backend().setFault(QStringLiteral("/api/userMessage/getUserMessageInfo"),
                             {{QStringLiteral("body"), QStringLiteral("{\"status\":\"FAIL\",\"error\":[]}")}},
                             1);
    tap(cardAt(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<WebCtrl>(), 10000);
    QVERIFY(cardAt(1)->unreadIndicatorView()->isVisibleTo(cardAt(1)));
    QVERIFY(m_app.top<WebCtrl>()->url().isEmpty());
    QCOMPARE(m_app.top<WebCtrl>()->textContent(), QStringLiteral("圣诞元旦双节活动，充值送娃娃币。"));
    popTop();
    QTRY_VERIFY(cardAt(1) && cardAt(1)->unreadIndicatorView()->isVisible());

    // Only the operator's own https pages open as pages: the operator's host over plain http, on another
    // port, or a sub-domain of it shows the digest.
    const QString https = m_app.backend().control(QStringLiteral("web")).value("data")["https"].toString();
    const QString port = https.section(QLatin1Char(':'), -1);
    AppConfig::instance().setValue(QStringLiteral("operatorHosts"),
                                   QStringLiteral("127.0.0.1:%1,localhost:%1").arg(port));
    const QString operatorPage = https + QStringLiteral("/web/notice.html");
    const QList<std::pair<QString, bool>> addresses{
        {operatorPage, true},
        {QStringLiteral("https://localhost:%1/web/notice.html").arg(port), true},
        {m_app.backend().httpBase() + QStringLiteral("/web/notice.html"), false},
        {QStringLiteral("http://localhost:%1/web/notice.html").arg(port), false},
        {QStringLiteral("https://localhost:1/web/notice.html"), false},
        {QStringLiteral("https://pages.localhost:%1/web/notice.html").arg(port), false},
    };
    for (const auto &[address, opensPage] : addresses) {
        setMessageContent(501, address);
        messages->getPlatformMsg(false);
        QTRY_VERIFY_WITH_TIMEOUT(cardAt(2) && cardAt(2)->model()->content().toString() == address, 10000);
        tap(cardAt(2));
        QTRY_VERIFY_WITH_TIMEOUT(m_app.top<WebCtrl>(), 10000);
        QCOMPARE(m_app.top<WebCtrl>()->url(), opensPage ? address : QString());
        QCOMPARE(m_app.top<WebCtrl>()->textContent().isEmpty(), opensPage);
        popTop();
        QTRY_COMPARE(m_app.top<MessageCtrl>(), messages);
    }

    // The customer-service page; a long message without spaces wraps inside its bubble.
    const QString longMessage = QString(300, QLatin1Char('x'));
    setMessageContent(602, longMessage);
    tap(messages->btnArr().at(1));
    QTRY_COMPARE(messages->serviceCount(), 2);
    QCOMPARE(messages->selectedPage(), 1);
    QVERIFY(onScreen(messages->tabView(1)->rows().first()));
    WrapTextLabel *text = nullptr;
    for (QWidget *row : messages->tabView(1)->rows()) {
        if (auto *cell = qobject_cast<MessageDetailCell *>(row);
            cell && cell->msgLabel()->text() == longMessage)
            text = cell->msgLabel();
    }
    QVERIFY(text);
    const QRect shown = LaunchHarness::rectInWindow(text);
    QVERIFY2(shown.left() >= 0 && shown.right() < window()->width(),
             qPrintable(QStringLiteral("message from %1 to %2").arg(shown.left()).arg(shown.right())));
    const int lines = qCeil(text->fontMetrics().horizontalAdvance(longMessage) / double(text->width()));
    QVERIFY2(lines > 3 && drawnTextLines(text, text->rect(), false) >= lines,
             qPrintable(QStringLiteral("%1 lines wanted, %2 drawn")
                            .arg(lines)
                            .arg(drawnTextLines(text, text->rect(), false))));
    saveScreenshot(window(), QStringLiteral("MessageCtrl_service"));

    // The bookings: listed into the platform page.
    messages->getAppointmentMsg(false);
    QTRY_COMPARE(messages->tabView(0)->rows().size(), 1);
}

void E2EPersonalTest::feedback()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tapRow(page, MyCtrl::messageSection(), 3);
    QTRY_VERIFY(m_app.top<FeedBackCtrl>());
    auto *form = m_app.top<FeedBackCtrl>();
    QAbstractButton *send = barButton(QStringLiteral("发送"));
    QVERIFY(send);
    tap(send);
    QTRY_VERIFY(alertsJoined().contains(localizedString(QStringLiteral("input_not_be_empty"))));
    LaunchHarness::closeAlerts();

    // 250 characters pasted leave the first 200, "?" kept.
    form->textView()->setFocus();
    form->textView()->insertPlainText(QStringLiteral("好玩吗?") + QString(246, QLatin1Char('a')));
    QCOMPARE(form->textView()->toPlainText().size(), FeedBackCtrl::kMaxLength);
    QVERIFY(form->textView()->toPlainText().startsWith(QStringLiteral("好玩吗?")));
    // The cut keeps whole characters: an emoji across the limit goes whole, never half of it.
    form->textView()->clear();
    form->textView()->insertPlainText(QString(199, QLatin1Char('a')) + QStringLiteral("😀") +
                                      QString(10, QLatin1Char('b')));
    const QString cut = form->textView()->toPlainText();
    QCOMPARE(cut, QString(199, QLatin1Char('a')));
    // A refusal without a message still says that something went wrong.
    form->textView()->setPlainText(QString(198, QLatin1Char('c')) + QStringLiteral("😀"));
    QCOMPARE(form->textView()->toPlainText().size(), FeedBackCtrl::kMaxLength);
    m_app.backend().setFault(QStringLiteral("/api/user/advice"),
                             {{QStringLiteral("body"), QStringLiteral("{\"status\":\"FAIL\"}")}}, 1);
    tap(send);
    QTRY_VERIFY_WITH_TIMEOUT(!alertsJoined().isEmpty(), 10000);
    QCOMPARE(alertsJoined(), QStringLiteral("提示|") + localizedString(QStringLiteral("error")));
    LaunchHarness::closeAlerts();
    // What reached the back-end ends with the whole emoji.
    const QJsonArray refused = m_app.backend().requestsTo(QStringLiteral("/api/user/advice"));
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first()["body"]["content"].toString().endsWith(QStringLiteral("😀")));
    form->textView()->setPlainText(QStringLiteral("夹子太松了，希望调整一下"));
    saveScreenshot(window(), QStringLiteral("FeedBackCtrl"));
    tap(send);
    CustomAlert *done = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((done = window()->findChild<CustomAlert *>()) != nullptr, 10000);
    QVERIFY(done->msgLabel()->text().contains(localizedString(QStringLiteral("feedback_success"))));
    // In the middle of the phone window, as every alert.
    const QRect doneRect = LaunchHarness::rectInWindow(done);
    QVERIFY2(qAbs(doneRect.center().x() - window()->width() / 2) <= 1 &&
                 qAbs(doneRect.center().y() - window()->height() / 2) <= 1,
             qPrintable(QStringLiteral("alert at %1,%2").arg(doneRect.x()).arg(doneRect.y())));
    QJsonArray advice = m_app.backend().state().value(QStringLiteral("advice")).toArray();
    QCOMPARE(advice.size(), 1);
    QCOMPARE(advice.at(0).toObject().value(QStringLiteral("content")).toString(),
             QStringLiteral("夹子太松了，希望调整一下"));
    QCOMPARE(advice.at(0).toObject().value(QStringLiteral("screenShot")).toInt(), 0);
    done->hideCustomAlert();

    // With a picture; a refused send shows the server's message and keeps the form.
    popTop();
    tapRow(page, MyCtrl::messageSection(), 3);
    QTRY_VERIFY(m_app.top<FeedBackCtrl>() && m_app.top<FeedBackCtrl>() != form);
    form = m_app.top<FeedBackCtrl>();
    tap(form->addPhotoView());
    PhotoPicker *picker = nullptr;
    QTRY_VERIFY((picker = window()->findChild<PhotoPicker *>()) != nullptr);
    QTRY_VERIFY(picker->itemForFile(QStringLiteral("red.png")));
    const QRect itemRect = picker->listView()->visualItemRect(picker->itemForFile(QStringLiteral("red.png")));
    tapWindowAt(picker->listView()->viewport()->mapTo(window(), itemRect.center()));
    QTRY_VERIFY(form->selectImgView()->isUserInteractionEnabled());
    QVERIFY(onScreen(form->selectImgView()));
    form->textView()->setPlainText(QStringLiteral("截图里的机器卡住了"));
    saveScreenshot(window(), QStringLiteral("FeedBackCtrl_picture"));
    m_app.backend().setFault(
        QStringLiteral("/api/user/advice"),
        {{QStringLiteral("body"), QStringLiteral("{\"status\":\"FAIL\",\"error\":[{\"errorMessage\":"
                                                 "\"反馈太频繁\",\"errorCode\":\"01-009-003\"}]}")}},
        1);
    tap(barButton(QStringLiteral("发送")));
    QTRY_VERIFY_WITH_TIMEOUT(alertsJoined().contains(QStringLiteral("反馈太频繁")), 10000);
    LaunchHarness::closeAlerts();
    QCOMPARE(m_app.top<FeedBackCtrl>(), form);
    tap(barButton(QStringLiteral("发送")));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.backend().requestsTo(QStringLiteral("/api/user/advice")).size(), 4,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<CustomAlert *>(), 10000);
    advice = m_app.backend().state().value(QStringLiteral("advice")).toArray();
    QCOMPARE(advice.last().toObject().value(QStringLiteral("content")).toString(),
             QStringLiteral("截图里的机器卡住了"));
    QVERIFY(advice.last().toObject().value(QStringLiteral("screenShot")).toInt() > 0);
}

void E2EPersonalTest::invitationPageShared()
{
    signIn(QStringLiteral("demo01"), QStringLiteral("demo1234"));
    auto fakeWeChat = std::make_unique<WeChatFake>();
    fakeWeChat->setInstalled(true);
    WeChatApi::setInstance(std::move(fakeWeChat));
    auto share = std::make_shared<FakeShareSdk>();
    share->setInstalled(true);
    ShareInstance::shareInstance().setSdk(share);
    MyCtrl *page = openPersonalPage();
    QVERIFY(page);
    tapRow(page, 1, 0);
    QTRY_VERIFY(m_app.top<MyInvigationCodeCtrl>());
    auto *invitation = m_app.top<MyInvigationCodeCtrl>();
    QCOMPARE(invitation->codeLabel()->text(), QStringLiteral("我的邀请码:810001"));
    const QStringList rewards = invitation->rewardTexts();
    QCOMPARE(rewards.size(), 4);
    QCOMPARE(rewards.at(0), QStringLiteral("邀请好友，您和好友各得10娃娃币"));
    QCOMPARE(rewards.at(1), QStringLiteral("每天登录就送5娃娃币"));
    // The panel has slid up onto the bottom of the screen.
    QTRY_COMPARE(invitation->shareCtrlView()->geometry().bottom() + 1, window()->height());
    QTRY_VERIFY(!invitation->snapImg().isNull());
    QVERIFY(invitation->shareButtons().size() >= 2);
    saveScreenshot(window(), QStringLiteral("MyInvigationCodeCtrl"));

    share->expectShare(ShareSdk::WechatSession);
    QPushButton *wechat = invitation->shareButtons().first();
    QCOMPARE(wechat->property("tag").toInt(), 30000);
    tap(wechat);
    QTRY_VERIFY(share->allExpectedSharesDone());
    QCOMPARE(share->calls().size(), 1);
    QVERIFY(!share->calls().first().params.images.value<QImage>().isNull());
    QVERIFY(m_app.eventNames().contains(QStringLiteral("微信分享")));

    tap(invitation->cancelButton());
    QTRY_COMPARE(m_app.top<MyCtrl>(), page);
}

CLAWPLAY_LAUNCH_TEST_MAIN(E2EPersonalTest)
#include "tst_e2e_personal.moc"
