// scripts/run-demo, as `make run` and `make run-fresh` start it, with a stand-in for the client that notes
// how it was started: the back-end keeps its state in the user's data folder and the next start continues
// from it, --fresh starts again from the demo seed, the client's settings carry the user agreement page and
// WeChat's token endpoint of this back-end, the simulated player is there, and SHIPPING_DELAY ships the
// demo's requested doll.
#include "BackendProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestE2eRunDemo : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_demo;
    QString m_base; // the back-end's http base of the running demo

    QString out(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // Starts run-demo with `arguments`; true once the client stand-in runs.
    bool start(const QStringList &arguments = {}, const QString &shippingDelay = {})
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        QFile::remove(out(QStringLiteral("started")));
        QFile::remove(out(QStringLiteral("quit")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUILD_DIR"), m_dir.filePath(QStringLiteral("build")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("STUB_OUT"), m_dir.filePath(QStringLiteral("out")));
        if (shippingDelay.isEmpty())
            environment.remove(QStringLiteral("SHIPPING_DELAY"));
        else
            environment.insert(QStringLiteral("SHIPPING_DELAY"), shippingDelay);
        m_demo.setProcessEnvironment(environment);
        m_demo.setProcessChannelMode(QProcess::ForwardedChannels);
        m_demo.start(QStringLiteral(CLAWPLAY_SOURCE_DIR "/scripts/run-demo"), arguments);
        if (!m_demo.waitForStarted(10000) ||
            !QTest::qWaitFor([this] { return QFile::exists(out(QStringLiteral("started"))); }, 20000))
            return false;
        QFile args(out(QStringLiteral("args")));
        if (!args.open(QIODevice::ReadOnly))
            return false;
        const QStringList given = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'));
        const QUrl gateway(given.value(given.indexOf(QStringLiteral("--gateway")) + 1));
        m_base = gateway.adjusted(QUrl::RemovePath).toString();
        return gateway.isValid() && !m_base.isEmpty();
    }
    // The client stand-in quits: run-demo ends and takes the back-end with it.
    bool quit()
    {
        QFile(out(QStringLiteral("quit"))).open(QIODevice::WriteOnly);
        return m_demo.waitForFinished(20000) && m_demo.exitCode() == 0;
    }
    QJsonObject control(const QString &name, const QJsonObject &body = {})
    {
        return QJsonDocument::fromJson(
                   BackendProcess::fetch("POST", m_base + QStringLiteral("/__control/") + name,
                                         QJsonDocument(body).toJson(QJsonDocument::Compact))
                       .body)
            .object();
    }
    QJsonObject user(const QString &userId)
    {
        for (const QJsonValue &value :
             control(QStringLiteral("state")).value(QStringLiteral("users")).toArray()) {
            if (value[u"userId"].toString() == userId)
                return value.toObject();
        }
        return {};
    }
    int dollStatus(const QString &id)
    {
        for (const QJsonValue &value :
             control(QStringLiteral("state")).value(QStringLiteral("wonDolls")).toArray()) {
            if (value[u"id"].toString() == id)
                return value[u"status"].toInt();
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir root(m_dir.path());
        QVERIFY(root.mkpath(QStringLiteral("build/backend")) && root.mkpath(QStringLiteral("build/src")));
        QVERIFY(QFile::link(QStringLiteral(CLAWPLAY_BACKEND_EXE),
                            root.filePath("build/backend/clawplay-backend")));
        // The client stand-in: notes its arguments and settings, then waits until the test lets it go.
        QFile stub(root.filePath(QStringLiteral("build/src/clawplay")));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" >\"$STUB_OUT/args\"\n"
                   "while [ $# -gt 0 ]; do [ \"$1\" = --config ] && cp \"$2\" \"$STUB_OUT/config.ini\"; "
                   "shift; done\n"
                   "touch \"$STUB_OUT/started\"\n"
                   "while [ ! -e \"$STUB_OUT/quit\" ]; do sleep 0.05; done\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void cleanup()
    {
        if (m_demo.state() != QProcess::NotRunning) {
            QFile(out(QStringLiteral("quit"))).open(QIODevice::WriteOnly);
            m_demo.waitForFinished(10000);
        }
    }

    void theDemoContinuesWhereItStopped()
    {
        QVERIFY(start());
        // The client's settings: the demo's, with this back-end's own pages, agreement page and WeChat token
        // endpoint.
        const QSettings config(out(QStringLiteral("config.ini")), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("wechat/enabled")).toString(), QStringLiteral("true"));
        const QString agreement = config.value(QStringLiteral("userAgreementUrl")).toString();
        QVERIFY(agreement.startsWith(m_base));
        const BackendProcess::Answer page = BackendProcess::fetch("GET", agreement);
        QCOMPARE(page.status, 200);
        QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("用户协议")));
        // The operator's own https pages, by the address this back-end serves them on.
        const QUrl pages(QJsonDocument::fromJson(
                             BackendProcess::fetch("GET", m_base + QStringLiteral("/__control/web")).body)
                             .object()
                             .value("data")
                             .toObject()
                             .value("https")
                             .toString());
        QVERIFY(pages.port() > 0);
        QCOMPARE(config.value(QStringLiteral("operatorHosts")).toString(),
                 QStringLiteral("127.0.0.1:%1").arg(pages.port()));
        const QString tokenEndpoint = config.value(QStringLiteral("wechat/tokenEndpoint")).toString();
        const QJsonObject tokens =
            QJsonDocument::fromJson(
                BackendProcess::fetch("GET", tokenEndpoint + QStringLiteral("?appid=a&secret=s&code=") +
                                                 config.value("wechat/fakeCode").toString() +
                                                 QStringLiteral("&grant_type=authorization_code"))
                    .body)
                .object();
        QCOMPARE(tokens.value(QStringLiteral("openid")).toString(),
                 user("10001").value("wxOpenId").toString());
        // The simulated player is in its machine's room.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                for (const QJsonValue &c :
                     control(QStringLiteral("roomsocket/log"))["data"][u"connections"].toArray()) {
                    if (c[u"userId"].toString() == QLatin1String("10002"))
                        return true;
                }
                return false;
            }(),
            10000);
        // The player changes something, and the demo ends.
        const QString uuid =
            control(QStringLiteral("session"), {{"userId", "10001"}}).value("uuid").toString();
        BackendProcess::fetch(
            "POST", m_base + QStringLiteral("/api/user/updateNickName"),
            QJsonDocument(QJsonObject{{"userId", "10001"}, {"uuid", uuid}, {"nickName", "回来了"}})
                .toJson(QJsonDocument::Compact));
        QCOMPARE(user("10001").value("nickName").toString(), QStringLiteral("回来了"));
        QCOMPARE(dollStatus(QStringLiteral("7")), 2); // the seed's doll waiting for its shipping
        QVERIFY(quit());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("data/clawplay-backend/operator.sqlite"))));

        // The next start continues: the nickname is there, and a short shipping wait ships the doll.
        QVERIFY(start({}, QStringLiteral("1")));
        QCOMPARE(user("10001").value("nickName").toString(), QStringLiteral("回来了"));
        QTRY_COMPARE_WITH_TIMEOUT(dollStatus(QStringLiteral("7")), 3, 10000);
        QVERIFY(quit());

        // A fresh start goes back to the demo seed.
        QVERIFY(start({QStringLiteral("--fresh")}));
        QCOMPARE(user("10001").value("nickName").toString(), QStringLiteral("测试玩家"));
        QCOMPARE(dollStatus(QStringLiteral("7")), 2);
        QVERIFY(quit());
        QVERIFY(start());
        QCOMPARE(user("10001").value("nickName").toString(), QStringLiteral("测试玩家"));
        QVERIFY(quit());
    }
};

QTEST_GUILESS_MAIN(TestE2eRunDemo)
#include "tst_e2e_run_demo.moc"
