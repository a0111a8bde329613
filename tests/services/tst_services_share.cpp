// The sharing wrapper: each target reaches its platform, content is built as given, states reach the caller.
#include "platform/sdk/FakeShareSdk.h"
#include "services/ShareInstance.h"

#include <QImage>
#include <QTest>

using namespace clawplay;

// Checks what the sharing wrapper hands to the SDK beneath it and which states come back. Most
// tests script an answer on a fake SDK, call ShareInstance, then compare the recorded platform and
// parameters with what was passed in. Others use DesktopShareSdk, where sharing and user lookup
// end in Fail. Share states are expected by the time the call returns, while user info must arrive
// later through the event loop. The metatype declared here lets optional text serve as a test data
// column.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestServicesShare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_fake = std::make_shared<FakeShareSdk>();
        // ShareInstance is one shared object, so each test gives it a new fake; otherwise recorded
        // calls and expectations would carry over. The test keeps its own pointer to the same fake
        // in order to script and inspect it.
        ShareInstance::shareInstance().setSdk(m_fake);
    }
    // A share that was announced with expectShare but never requested fails the test here, even if
    // its body passed.
    void cleanup() { QVERIFY(m_fake->allExpectedSharesDone()); }

    void targetsReachTheirPlatforms_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("platform");
        // The first number picks the case in the switch, the second is the ShareSdk::Platform
        // value that must be recorded. The "weibo" row, 2 and 1, calls shareSinaWeibo and expects
        // platform 1.
        QTest::newRow("wechat friend") << 0 << 22;
        QTest::newRow("wechat moments") << 1 << 23;
        QTest::newRow("weibo") << 2 << 1;
        QTest::newRow("qq friend") << 3 << 24;
        QTest::newRow("qq zone") << 4 << 6;
    }
    void targetsReachTheirPlatforms()
    {
        QFETCH(int, target);
        QFETCH(int, platform);
        const auto p = ShareSdk::Platform(platform);
        // The expectation must be in place before the share call, because the fake plays these
        // states back to the callback.
        m_fake->expectShare(p, {ShareSdk::State::Begin, ShareSdk::State::Success});
        QList<ShareSdk::State> states;
        auto result = [&states](ShareSdk::State s) { states << s; };
        ShareInstance &share = ShareInstance::shareInstance();
        const QString text = QStringLiteral("come and play");
        const QString picture = QStringLiteral("https://example.org/share.png");
        const QString link = QStringLiteral("https://example.org/page?code=AB12");
        // There is no default: a new row without a case here would share nothing and fail the
        // count of calls below.
        switch (target) {
        case 0:
            share.shareWxFriend(text, picture, QStringLiteral("Claw"), link, result);
            break;
        case 1:
            share.shareWxMoment(text, picture, QStringLiteral("Claw"), link, result);
            break;
        case 2:
            share.shareSinaWeibo(text, picture, QStringLiteral("Claw"), link, result);
            break;
        case 3:
            share.shareQQFirend(text, picture, QStringLiteral("Claw"), link, result);
            break;
        case 4:
            // Passing true makes Qzone behave like the other targets, with link, title and the
            // Auto type. The next test passes false.
            share.shareQQZone(text, picture, QStringLiteral("Claw"), link, true, result);
            break;
        }
        // This must come before the reads below, as first() needs a non-empty list.
        QCOMPARE(m_fake->calls().size(), 1);
        const ShareSdk::Params &params = m_fake->calls().first().params;
        QCOMPARE(int(m_fake->calls().first().platform), platform);
        QCOMPARE(params.text, std::optional<QString>(text));
        // The picture travels as a QVariant: an address in this test, a QImage in the next one.
        QCOMPARE(params.images.toString(), picture);
        QCOMPARE(params.url, std::optional<QUrl>(QUrl(link)));
        QCOMPARE(params.title, std::optional<QString>(QStringLiteral("Claw")));
        QVERIFY(params.type == ShareSdk::ContentType::Auto);
        // No event loop runs between the call and this comparison, so both states must be
        // delivered, in order, before the share method returns.
        QCOMPARE(states, (QList<ShareSdk::State>{ShareSdk::State::Begin, ShareSdk::State::Success}));
    }

    void qqZoneWithoutTheFlagSharesThePicture()
    {
        m_fake->expectShare(ShareSdk::QZone, {ShareSdk::State::Cancel});
        QImage snapshot(4, 4, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled to give the comparison below
        // defined content.
        snapshot.fill(Qt::red);
        QList<ShareSdk::State> states;
        ShareInstance::shareInstance().shareQQZone(QStringLiteral("ClawPlay"), snapshot, std::nullopt,
                                                   std::nullopt, false,
                                                   [&states](ShareSdk::State s) { states << s; });
        const ShareSdk::Params &params = m_fake->calls().first().params;
        QVERIFY(params.type == ShareSdk::ContentType::Image);
        QCOMPARE(params.images.value<QImage>(), snapshot);
        QVERIFY(!params.url);
        QVERIFY(!params.title);
        QCOMPARE(states, QList<ShareSdk::State>{ShareSdk::State::Cancel});
        // The wrapper also keeps the parameters of the last share, readable through shareParams().
        QCOMPARE(ShareInstance::shareInstance().shareParams().type, ShareSdk::ContentType::Image);
    }

    void noOrInvalidLinkSendsNoLink_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        // All three rows must end the same way, with url holding no value at all instead of an
        // empty QUrl.
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString(""));
        QTest::newRow("not a url") << std::optional<QString>(QStringLiteral("not a link"));
    }
    void noOrInvalidLinkSendsNoLink()
    {
        QFETCH(std::optional<QString>, link);
        m_fake->expectShare(ShareSdk::WechatSession);
        ShareInstance::shareInstance().shareWxFriend(std::nullopt, QStringLiteral("p.png"), std::nullopt,
                                                     link, [](ShareSdk::State) {});
        QVERIFY(!m_fake->calls().first().params.url);
        // Text that was not given stays absent; it does not become an empty string.
        QVERIFY(!m_fake->calls().first().params.text);
    }

    void desktopReportsTheAppsMissing()
    {
        // Replaces the fake for this test only, since init installs a new one before the next. The
        // unused fake has no expectations left for cleanup to complain about.
        ShareInstance::shareInstance().setSdk(std::make_shared<DesktopShareSdk>());
        QList<ShareSdk::State> states;
        ShareInstance::shareInstance().shareSinaWeibo(QStringLiteral("t"), QVariant(), std::nullopt,
                                                      std::nullopt,
                                                      [&states](ShareSdk::State s) { states << s; });
        // Fail is the only state: no Begin comes before it, and it is there as soon as the call
        // returns.
        QCOMPARE(states, QList<ShareSdk::State>{ShareSdk::State::Fail});
        QVERIFY(!DesktopShareSdk().isInstalled(ShareSdk::WechatSession));
    }

    void registrationKeepsEachPlatformsValues()
    {
        DesktopShareSdk desktop;
        // The values go by position: platform, appId, appKey, redirectUrl, authType. For QQ, "100"
        // is the appId and "qqkey" the appKey.
        desktop.registerPlatforms({{ShareSdk::Wechat, "wx1", "wxsecret", {}, {}},
                                   {ShareSdk::QQ, "100", "qqkey", {}, ShareSdk::kAuthTypeBoth}});
        QCOMPARE(desktop.registeredPlatforms().size(), 2);
        QCOMPARE(desktop.registration(ShareSdk::QQ)->appKey, QStringLiteral("qqkey"));
        QCOMPARE(desktop.registration(ShareSdk::QQ)->authType, QStringLiteral("both"));
        QCOMPARE(desktop.registration(ShareSdk::Wechat)->appId, QStringLiteral("wx1"));
        // An unregistered platform gives a result that tests false, so check it before using -> on
        // it.
        QVERIFY(!desktop.registration(ShareSdk::SinaWeibo));
        // A second registration replaces the first.
        desktop.registerPlatforms({{ShareSdk::SinaWeibo, "200", "wbsecret", "https://r.example/", "both"}});
        QVERIFY(!desktop.registration(ShareSdk::QQ));
        QCOMPARE(desktop.registration(ShareSdk::SinaWeibo)->redirectUrl,
                 QStringLiteral("https://r.example/"));
    }

    void userInfoArrivesAfterTheCall_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("openId");
        QTest::addColumn<QString>("error");
        QTest::newRow("desktop: QQ not installed") << true << int(ShareSdk::State::Fail) << ""
                                                   << "设备未安装QQ";
        QTest::newRow("fake: a user") << false << int(ShareSdk::State::Success) << "OPEN1"
                                      << "";
        QTest::newRow("fake: cancelled") << false << int(ShareSdk::State::Cancel) << ""
                                         << "";
    }
    void userInfoArrivesAfterTheCall()
    {
        QFETCH(bool, desktop);
        QFETCH(int, state);
        QFETCH(QString, openId);
        QFETCH(QString, error);
        // The SDK is called directly here, not through ShareInstance, so one body covers both
        // implementations.
        std::shared_ptr<ShareSdk> sdk = m_fake;
        if (desktop) {
            sdk = std::make_shared<DesktopShareSdk>();
        } else {
            ShareSdk::User user;
            // Without an openId the user stays default-constructed, as in the cancelled row, and
            // the lookup at the end reads an empty string.
            if (!openId.isEmpty()) {
                user.rawData = {{"nickname", "n"}};
                user.credentialRawData = {{"openid", openId}};
            }
            m_fake->setUserInfoAnswer(ShareSdk::QQ, ShareSdk::State(state), user, error);
        }
        int answers = 0;
        // Begin is a state no row expects, so a callback that failed to pass its state on would be
        // noticed.
        ShareSdk::State got = ShareSdk::State::Begin;
        ShareSdk::User gotUser;
        QString gotError;
        // The lambda writes to these locals by reference, so they must still exist when the answer
        // arrives.
        sdk->getUserInfo(ShareSdk::QQ, [&](ShareSdk::State s, const ShareSdk::User &u, const QString &e) {
            ++answers;
            got = s;
            gotUser = u;
            gotError = e;
        });
        // An answer given inside getUserInfo would make this 1. Callers may therefore finish their
        // own setup after the call before the callback runs.
        QCOMPARE(answers, 0);
        // Polling runs the event loop, which delivers the answer.
        QTRY_COMPARE(answers, 1);
        QCOMPARE(int(got), state);
        QCOMPARE(gotError, error);
        QCOMPARE(gotUser.credentialRawData.value("openid").toString(), openId);
        if (!desktop)
            QCOMPARE(m_fake->userInfoRequests(), QList<ShareSdk::Platform>{ShareSdk::QQ});
    }

private:
    std::shared_ptr<FakeShareSdk> m_fake;
};

// QCoreApplication is enough here: it supplies the event loop for the late answers, and QImage
// works without a GUI application.
QTEST_GUILESS_MAIN(TestServicesShare)
#include "tst_services_share.moc"
