// The back-end's sign-in paths where they decide something on their own: QQ tokens, WeChat codes,
// registration, invitations, sign-out and the advert.
#include "BackendProcess.h"

#include <QJsonDocument>
#include <QTest>

// Drives one back-end process over HTTP and checks which sign-in requests it accepts and which
// error codes it answers otherwise. The process is started once and reset before each test or data
// row, so a test first plants the tokens, codes or advert it needs with setState. Requests then go
// through post for the client's API, or get for the WeChat-style token exchange, and the JSON
// answers are compared.
class TestBackendSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void qqNeedsTheTokenThatBelongsToTheOpenId_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no token") << QString() << false;
        // This token is known to the back-end but maps to qq-2, so it must be matched against the
        // openid, not merely found.
        QTest::newRow("someone else's token") << QStringLiteral("tok-other") << false;
        QTest::newRow("own token") << QStringLiteral("tok-mine") << true;
    }
    void qqNeedsTheTokenThatBelongsToTheOpenId()
    {
        QFETCH(QString, token);
        QFETCH(bool, accepted);
        m_backend.setState({{"qqTokens", QJsonObject{{"tok-mine", "qq-1"}, {"tok-other", "qq-2"}}}});
        // The check goes before the login: with the right token it has to see qq-1 while no
        // account exists yet.
        const QJsonObject check = post("user/qqcheck", {{"openid", "qq-1"}, {"accessToken", token}});
        // userInfo travels as a JSON string inside the body, not as a nested object, and carries
        // the openid for the login.
        const QString info = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"openid", "qq-1"}, {"nickname", "Q"}}).toJson(QJsonDocument::Compact));
        const QJsonObject login =
            post("user/qqlogin",
                 {{"userId", ""}, {"invitationCode", ""}, {"userInfo", info}, {"accessToken", token}});
        if (!accepted) {
            QCOMPARE(check.value("error").toArray().first().toObject().value("errorCode").toString(),
                     QStringLiteral("01-108-130"));
            QCOMPARE(login.value("status").toString(), QStringLiteral("FAIL"));
            return;
        }
        // Unknown yet: "FAIL" without errors, then the sign-in creates the account.
        QCOMPARE(check.value("status").toString(), QStringLiteral("FAIL"));
        // The empty error list tells "no account yet" from a refused token, which carries
        // 01-108-130.
        QVERIFY(check.value("error").toArray().isEmpty());
        QCOMPARE(login.value("status").toString(), QStringLiteral("OK"));
        const QString userId = login.value("data").toObject().value("userId").toString();
        // The same check now answers with the user id, so the login tied the account to qq-1.
        QCOMPARE(post("user/qqcheck", {{"openid", "qq-1"}, {"accessToken", token}}).value("data").toString(),
                 userId);
    }

    void weChatCodeIsGoodForOneExchange()
    {
        m_backend.setState({{"wxCodes", QJsonObject{{"c1", "wx-open-1"}}},
                            {"wechat", QJsonObject{{"appId", "wxA"}, {"appSecret", "S"}}}});
        // Only the secret is left open as %1; every call sends the same code c1.
        const QString base =
            m_backend.httpBase() + QStringLiteral("/sns/oauth2/access_token?appid=wxA&secret=%1&code=c1"
                                                  "&grant_type=authorization_code");
        // A wrong secret must not use up the code: the next call still exchanges c1.
        QCOMPARE(get(base.arg("wrong")).value("errcode").toInt(), 40125);
        const QJsonObject tokens = get(base.arg("S"));
        QCOMPARE(tokens.value("openid").toString(), QStringLiteral("wx-open-1"));
        // The exchange above spent c1, so even the right secret gets 40029.
        QCOMPARE(get(base.arg("S")).value("errcode").toInt(), 40029);

        const QJsonObject login =
            post("user/wxlogin", {{"openid", "wx-open-1"}, {"accessToken", tokens.value("access_token")}});
        QCOMPARE(login.value("status").toString(), QStringLiteral("OK"));
        // The account exists by now, so only the token, which no exchange issued, can cause the
        // refusal.
        const QJsonObject forged =
            post("user/wxlogin", {{"openid", "wx-open-1"}, {"accessToken", "made-up"}});
        QCOMPARE(forged.value("error").toArray().first().toObject().value("errorCode").toString(),
                 QStringLiteral("01-108-128"));
    }

    void invitationAndSignOut()
    {
        const QJsonObject session = m_backend.createSession(QStringLiteral("10001"));
        const QJsonObject ownCode =
            post("user/invite",
                 {{"userId", "10001"}, {"uuid", session.value("uuid")}, {"invitationCode", "810001"}});
        QCOMPARE(ownCode.value("data").toInt(), 0); // one's own code does not count
        QCOMPARE(post("user/invite", {{"userId", "10001"}, {"uuid", "forged"}, {"invitationCode", "x"}})
                     .value("error")
                     .toArray()
                     .first()
                     .toObject()
                     .value("errorCode")
                     .toString(),
                 QStringLiteral("01-006-002"));
        QCOMPARE(post("user/logout", {{"userId", "10001"}, {"uuid", session.value("uuid")}}).value("status"),
                 QJsonValue("OK"));
        // The first sign-out ended the session, so the same uuid fails the second time.
        QCOMPARE(post("user/logout", {{"userId", "10001"}, {"uuid", session.value("uuid")}}).value("status"),
                 QJsonValue("FAIL"));
    }

    void advertIsNullUntilSet()
    {
        // A missing "data" would be undefined, not null, so the key itself has to be in the
        // answer.
        QVERIFY(post("misc/home/ad/get", {}).value("data").isNull());
        m_backend.setState({{"ad", QJsonObject{{"adPic", QJsonArray{"a.png"}}, {"type", 2}}}});
        QCOMPARE(post("misc/home/ad/get", {}).value("data").toObject().value("type").toInt(), 2);
    }

private:
    // Adds no userId or uuid, as the tests here vary them or sign in without them.
    QJsonObject post(const QString &path, const QJsonObject &body) { return m_backend.postApi(path, body); }
    static QJsonObject get(const QString &url)
    {
        // A body that is not JSON becomes an empty object, so the caller's comparison fails.
        return QJsonDocument::fromJson(BackendProcess::fetch("GET", url).body).object();
    }

    BackendProcess m_backend;
};

QTEST_GUILESS_MAIN(TestBackendSignIn)
#include "tst_backend_signin.moc"
