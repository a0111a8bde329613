// The personal centre end to end, against the local back-end: the personal page and its rows, the chat
// with the robot agent and its markers, the settings switches, sign-out (online and with the back-end
// down) and the next player, the profile forms, the messages, feedback and the invitation page.
#include "FakeMediaAccess.h"
#include "LaunchHarness.h"
#include "Screenshots.h"
#include "SignInFlow.h"

#include "lobby/HomeCtrl.h"
#include "lobby/WebCtrl.h"
#include "personal/CustomerServiceChatCtrl.h"
#include "personal/FeedBackCtrl.h"
#include "personal/MessageCtrl.h"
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
#include "services/ShareInstance.h"
#include "wallet/MyCoinCtrl.h"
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

    struct Case
    {
        int section;
        int row;
        QString event;
        const char *screen; // class on top afterwards, nullptr when the screen is not in this build
    };
    const QList<Case> cases{
        {0, 0, QStringLiteral("我的娃娃币"), "MyCoinCtrl"},
        {0, 1, QStringLiteral("娃娃币账单"), nullptr},
        {0, 2, QStringLiteral("我的积分"), nullptr},
        {0, 3, QStringLiteral("我的娃娃"), nullptr},
        {1, 0, QStringLiteral("我的邀请码"), "MyInvigationCodeCtrl"},
        {2, 0, QStringLiteral("消息/预约"), "MessageCtrl"},
        {2, 1, QStringLiteral("设置"), "PersonalContainerCtrl"},
        {2, 3, QStringLiteral("反馈中心"), "FeedBackCtrl"},
    };
    for (const Case &c : cases) {
        m_app.analytics().clear();
        tapRow(page, c.section, c.row);
        QTRY_VERIFY2(m_app.eventNames().contains(c.event), qPrintable(c.event));
        const char *expected = c.screen;
        const QStringList registered{QStringLiteral("SaleHistoryCtrl"), QStringLiteral("MyScoreCtrl"),
                                     QStringLiteral("MyDollCtrl")};
        if (!expected && ScreenRegistry::instance().contains(registered.value(c.row - 1)))
            expected = "";
        if (expected && *expected) {
            QTRY_COMPARE(QByteArray(Window::topViewController()->metaObject()->className()),
                         QByteArray(expected));
            popTop();
            QTRY_COMPARE(m_app.top<MyCtrl>(), page);
        } else if (expected) {
            QTRY_VERIFY(m_app.top<MyCtrl>() != page);
            popTop();
            // Another feature's screen, left at once, may leave its loading overlay up (reported).
            LoadViewAccess::shareInstance()->removeLoadingUI();
        }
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
    QVERIFY(onScreen(chat->rowViews().last()));
    saveScreenshot(window(), QStringLiteral("CustomerServiceChatCtrl"));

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

    tap(settings->logoutButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<SelectLoginCtrl>(), 10000);
    QCOMPARE(m_app.requestCount(QStringLiteral("/api/user/logout")), 1);
    QCOMPARE(alertsJoined(), QString());
    QCOMPARE(DataUtil::uuid(), QString());
    QCOMPARE(DataUtil::userID(), QString());
    QCOMPARE(DataUtil::autoLoginType(), QString());
    QCOMPARE(DataUtil::remainCoins(), QString());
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

    // Read: the dot goes, the detail opens with the digest as text (its content is no address).
    tap(cardAt(0));
    QTRY_COMPARE(m_app.requestCount(QStringLiteral("/api/userMessage/getUserMessageInfo")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<WebCtrl>(), 10000);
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
    QVERIFY(m_app.top<WebCtrl>()->url().isEmpty());
    QCOMPARE(m_app.top<WebCtrl>()->textContent(), QStringLiteral("圣诞元旦双节活动，充值送娃娃币。"));
    popTop();
    QTRY_VERIFY(cardAt(1) && cardAt(1)->unreadIndicatorView()->isVisible());
    // The operator's own address opens as a page.
    tap(cardAt(2));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.top<WebCtrl>(), 10000);
    QVERIFY(m_app.top<WebCtrl>()->url().startsWith(m_app.backend().httpBase()));
    popTop();

    // The customer-service page.
    QTRY_COMPARE(m_app.top<MessageCtrl>(), messages);
    tap(messages->btnArr().at(1));
    QTRY_COMPARE(messages->serviceCount(), 2);
    QCOMPARE(messages->selectedPage(), 1);
    QVERIFY(onScreen(messages->tabView(1)->rows().first()));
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
    QTRY_COMPARE_WITH_TIMEOUT(m_app.backend().requestsTo(QStringLiteral("/api/user/advice")).size(), 3,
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
