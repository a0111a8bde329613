// The customer-service chat client against the local back-end's chat service: registration (and the
// "exists" answer), login, a text to the service answered by the robot agent with its avatar, the stored
// conversation, clearing it, signing out; and a service that cannot be reached answers every call.
#include "BackendProcess.h"

#include "platform/sdk/CustomerServiceClient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace clawplay;

// Each test drives the one shared client instance, so the order of set-up matters: the back-end
// starts once, then init() empties it and the client before each test. The account names used
// below therefore start out unregistered, and no login carries over from one test to the next.
class CustomerServiceClientTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void chatWithTheRobot();
    void accountErrors_data();
    void accountErrors();
    void unreachableServiceAnswers();

private:
    // Nothing means the service accepted the call, a number is its error code, and -1 means that
    // no answer came in time.
    std::optional<int> registerUser(const QString &name, const QString &password);
    std::optional<int> login(const QString &name, const QString &password);
    QList<CustomerServiceMessage> history();

    // Started once for the whole run and reset before each test, so a test can't rely on accounts
    // made by another.
    BackendProcess m_backend;
    // Kept apart from the client because unreachableServiceAnswers() points the client elsewhere;
    // init() hands this address back before the next test.
    QUrl m_imServer;
};

void CustomerServiceClientTest::initTestCase()
{
    QVERIFY(m_backend.start());
    // The gateway's plain GET answer is JSON that names the socket base address, so the test needs
    // no fixed port of its own.
    const auto answer = BackendProcess::fetch("GET", m_backend.gatewayUrl());
    const QString socketBase =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("websocketPath")).toString();
    // Checked before the suffix is added: "kefu" alone would still make a non-empty QUrl, and the
    // fault would show up only later as a network error.
    QVERIFY(!socketBase.isEmpty());
    // The suffix is joined as it stands, so the slash before it has to come from websocketPath.
    m_imServer = QUrl(socketBase + QStringLiteral("kefu"));
}

void CustomerServiceClientTest::init()
{
    // The back-end is emptied first, then the client, and the address is set last so that it holds
    // whatever reset() does to the client's settings.
    m_backend.reset();
    CustomerServiceClient::instance().reset();
    CustomerServiceClient::instance().setImServer(m_imServer);
}

std::optional<int> CustomerServiceClientTest::registerUser(const QString &name, const QString &password)
{
    // Two layers: the outer optional says whether the callback has run, the inner one is what it
    // delivered. With a single layer, a success (nothing) would look the same as an answer still
    // awaited.
    std::optional<std::optional<int>> result;
    CustomerServiceClient::instance().registerUser(name, password, [&](std::optional<int> e) { result = e; });
    // qWaitFor keeps the event loop turning, which the socket needs to make progress; a blocking
    // wait would never see the answer. After 10 seconds -1 is returned, which differs from success
    // and from the codes 203 to 205.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return -1;
    return *result;
}

std::optional<int> CustomerServiceClientTest::login(const QString &name, const QString &password)
{
    // The same two layers as in registerUser(): answered or not, then error code or none.
    std::optional<std::optional<int>> result;
    CustomerServiceClient::instance().login(name, password, [&](std::optional<int> e) { result = e; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return -1;
    return *result;
}

QList<CustomerServiceMessage> CustomerServiceClientTest::history()
{
    std::optional<QList<CustomerServiceMessage>> result;
    CustomerServiceClient::instance().loadMessages(
        [&](const QList<CustomerServiceMessage> &m) { result = m; });
    // The list is wrapped in an optional so that an empty history counts as an answer and ends the
    // wait at once.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return {};
    return *result;
}

void CustomerServiceClientTest::chatWithTheRobot()
{
    CustomerServiceClient &client = CustomerServiceClient::instance();
    QCOMPARE(registerUser(QStringLiteral("cp10001"), QStringLiteral("secret1")), std::nullopt);
    // Registering alone is not taken as a login; the name and password are sent again to open the
    // session.
    QCOMPARE(login(QStringLiteral("cp10001"), QStringLiteral("secret1")), std::nullopt);
    QVERIFY(client.isLoggedInBefore());
    QCOMPARE(client.currentUsername(), QStringLiteral("cp10001"));

    // The spy has to exist before the text is sent, or a quick reply could be announced with
    // nobody counting.
    QSignalSpy received(&client, &CustomerServiceClient::messagesDidReceive);
    // The outer layer tells that the callback ran, the inner one whether it brought a message;
    // both are checked before the message is read.
    std::optional<std::optional<CustomerServiceMessage>> sent;
    client.sendTextMessage(QStringLiteral("kefu01"), QStringLiteral("我的娃娃什么时候发货？"),
                           [&](std::optional<CustomerServiceMessage> m) { sent = m; });
    QTRY_VERIFY_WITH_TIMEOUT(sent.has_value(), 10000);
    QVERIFY(sent->has_value());
    QCOMPARE((*sent)->direction, CustomerServiceMessage::Direction::Send);
    QCOMPARE((*sent)->from, QStringLiteral("cp10001"));
    QVERIFY((*sent)->timestamp > 0);

    // The robot's answer comes by signal, apart from the send callback, so it gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    // The first emission's first argument is a list of messages, and the reply is the first in it.
    // The count was checked above, so there is an emission to read.
    const auto reply = received.first().first().value<QList<CustomerServiceMessage>>().first();
    QCOMPARE(reply.from, QStringLiteral("机器人客服"));
    QCOMPARE(reply.direction, CustomerServiceMessage::Direction::Receive);
    // The conversation bears the user's own name rather than the service account "kefu01" or the
    // robot's name; markAllMessagesAsRead() below is given that same name.
    QCOMPARE(reply.conversationId, QStringLiteral("cp10001"));
    // The reply has to take up the word for shipping from the question, so a fixed greeting
    // without it would fail.
    QVERIFY(reply.text.contains(QStringLiteral("发货")));
    // The avatar lies at ext.weichat.agent.avatar. A level that is absent turns into an empty
    // object and at last an empty string, which then fails the "http" check instead of crashing.
    const QString avatar = reply.ext.value(QStringLiteral("weichat"))
                               .toObject()
                               .value(QStringLiteral("agent"))
                               .toObject()
                               .value(QStringLiteral("avatar"))
                               .toString();
    QVERIFY(avatar.startsWith(QLatin1String("http")));
    // The conversation now holds two messages, but only the received one counts as unread.
    QCOMPARE(client.unreadMessagesCount(), 1);
    client.markAllMessagesAsRead(QStringLiteral("cp10001"));
    QCOMPARE(client.unreadMessagesCount(), 0);

    // Two: the question and the robot's reply. Seeing them stored first gives the later count of 0
    // its meaning.
    QCOMPARE(history().size(), 2);
    std::optional<std::optional<int>> cleared;
    client.deleteAllMessages([&](std::optional<int> e) { cleared = e; });
    QTRY_VERIFY_WITH_TIMEOUT(cleared.has_value(), 10000);
    QCOMPARE(*cleared, std::nullopt);
    QCOMPARE(history().size(), 0);

    // Signed out, the client forgets the account: nothing of it is read any more.
    client.logout(false);
    QVERIFY(!client.isLoggedInBefore());
    QCOMPARE(client.currentUsername(), QString());
    QCOMPARE(history().size(), 0);
}

// Each row gives the password for a second registration and a login, both made after the name was
// registered with "right1".
void CustomerServiceClientTest::accountErrors_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("registerAgain");
    QTest::addColumn<int>("loginError");
    QTest::newRow("a taken name answers 203, a wrong password 204") << QStringLiteral("other1") << 203 << 204;
    // Only the password holds a blank here, the name does not; 205 in both columns shows that the
    // blank is refused ahead of the taken name (203) and the wrong password (204).
    QTest::newRow("a name or password with blanks is refused") << QStringLiteral("has blank") << 205 << 205;
}

void CustomerServiceClientTest::accountErrors()
{
    QFETCH(QString, password);
    QFETCH(int, registerAgain);
    QFETCH(int, loginError);
    // This first registration has to succeed, since it is what makes the name taken and gives the
    // login a password to differ from.
    QCOMPARE(registerUser(QStringLiteral("cp10002"), QStringLiteral("right1")), std::nullopt);
    QCOMPARE(registerUser(QStringLiteral("cp10002"), password), std::optional<int>(registerAgain));
    QCOMPARE(login(QStringLiteral("cp10002"), password), std::optional<int>(loginError));
    // A refused login must leave no account behind in the client.
    QVERIFY(!CustomerServiceClient::instance().isLoggedInBefore());
}

void CustomerServiceClientTest::unreachableServiceAnswers()
{
    CustomerServiceClient &client = CustomerServiceClient::instance();
    // The test counts on nothing listening at this local port, so the connection fails and the
    // callback has to report it.
    client.setImServer(QUrl(QStringLiteral("ws://127.0.0.1:9/kefu")));
    QCOMPARE(registerUser(QStringLiteral("cp1"), QStringLiteral("pw1")),
             std::optional<int>(CustomerServiceClient::kNetworkError));
    // Text with no scheme or host can't even start a connection, yet the caller must still get its
    // answer, and the same code as for a failed connection.
    client.setImServer(QUrl(QStringLiteral("not a socket address")));
    QCOMPARE(login(QStringLiteral("cp1"), QStringLiteral("pw1")),
             std::optional<int>(CustomerServiceClient::kNetworkError));
}

// Supplies main() with an application object, whose event loop the waits above need. The .moc is
// included below because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CustomerServiceClientTest)
#include "tst_customerservice_client.moc"
