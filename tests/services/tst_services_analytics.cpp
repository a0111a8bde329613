// The analytics wrapper: its five senders, credentials kept out, and the desktop sink posting batches to
// the local back-end's collector.
#include "ServicesTestHome.h"

#include "BackendProcess.h"
#include "platform/core/AppConfig.h"
#include "platform/sdk/CrashReport.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/HttpAnalyticsSdk.h"
#include "services/DataUtil.h"
#include "services/RavaveTools.h"
#include "services/TalkingDataManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace clawplay;

using Label = TalkingDataManager::Label;
using Parameters = TalkingDataManager::Parameters;
Q_DECLARE_METATYPE(Label)
Q_DECLARE_METATYPE(Parameters)

class TestServicesAnalytics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareServicesTestHome();
        DataUtil::setNickName(QStringLiteral("Momo"));
        DataUtil::setUserID(QStringLiteral("10086"));
        DataUtil::setUuid(QStringLiteral("SESSION-TOKEN"));
    }
    void init()
    {
        m_sdk = std::make_shared<FakeAnalyticsSdk>();
        auto &manager = TalkingDataManager::shareInstance();
        manager.setSdk(m_sdk);
        manager.setNetStatusSource([this] { return m_net; });
        manager.setChatSocketStatusSource([this] { return m_socket; });
        m_net = RavaveTools::kNetViaWiFi;
        m_socket = {QStringLiteral("open"), true};
    }

    void sessionStartsInOrder()
    {
        TalkingDataManager::shareInstance().initTalkingData();
        QCOMPARE(m_sdk->calls(), (QStringList{"startSession", "setLogEnabled", "setExceptionReportEnabled",
                                              "setSignalReportEnabled"}));
        QCOMPARE(m_sdk->channel(), QStringLiteral("appstore"));
        QVERIFY(!m_sdk->logEnabled());
        QVERIFY(m_sdk->exceptionReportEnabled());
        QVERIFY(m_sdk->signalReportEnabled());
    }

    void baseMessage_data()
    {
        QTest::addColumn<Label>("label");
        QTest::addColumn<Parameters>("parameters");
        const QJsonObject some{{"room", "12"}};
        QTest::newRow("label and parameters") << Label("L") << Parameters(some);
        QTest::newRow("label only") << Label("L") << Parameters();
        // Parameters without a label go out with no label and are not dropped.
        QTest::newRow("parameters only") << Label() << Parameters(some);
        QTest::newRow("neither") << Label() << Parameters();
    }
    void baseMessage()
    {
        QFETCH(Label, label);
        QFETCH(Parameters, parameters);
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("crashLog"), label, parameters);
        const auto events = m_sdk->events();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QStringLiteral("crashLog"));
        QCOMPARE(events.first().label, label);
        QCOMPARE(events.first().parameters, parameters);
    }

    void operationNameSuffixes_data()
    {
        QTest::addColumn<QString>("net");
        QTest::addColumn<bool>("socketOpen");
        QTest::addColumn<QString>("name");
        QTest::newRow("wifi, open") << RavaveTools::kNetViaWiFi << true << QString("startGame");
        QTest::newRow("unreachable, closed")
            << RavaveTools::kNetNotReachable << false << QString("startGame_NotReachable_closed");
        QTest::newRow("mobile, closed") << RavaveTools::kNetViaWWAN << false << QString("startGame_closed");
        QTest::newRow("unknown, open") << RavaveTools::kNetUnknown << true << QString("startGame_Unknown");
    }
    void operationNameSuffixes()
    {
        QFETCH(QString, net);
        QFETCH(bool, socketOpen);
        QFETCH(QString, name);
        m_net = net;
        m_socket = {socketOpen ? QStringLiteral("open") : QStringLiteral("closed"), socketOpen};
        TalkingDataManager::shareInstance().sendOPMessage(QStringLiteral("startGame"), Label("L"),
                                                          QJsonObject{{"userId", "caller"}});
        const auto event = m_sdk->events().value(0);
        QCOMPARE(event.name, name);
        QCOMPARE(event.label, Label("L"));
        const QJsonObject p = event.parameters.value();
        QCOMPARE(p.value("userName").toString(), QStringLiteral("Momo"));
        QCOMPARE(p.value("userId").toString(), QStringLiteral("caller")); // the caller's value wins
        QCOMPARE(p.value("networkState").toString(), net);
        QCOMPARE(p.value("ChatSocketState").toString(), m_socket.text);
        QVERIFY(p.contains("currentDate"));
        QVERIFY(!p.contains("uuid"));
    }

    void failureEventsCarryTimeAndNetwork()
    {
        TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkFail"));
        TalkingDataManager::shareInstance().sendSocketMessage(QStringLiteral("socketClose"), Label("x"),
                                                              QJsonObject{{"networkState", "mine"}});
        const auto events = m_sdk->events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].label, Label());
        QCOMPARE(events[0].parameters->keys(), (QStringList{"currentDate", "networkState"}));
        QCOMPARE(events[1].parameters->value("networkState").toString(), QStringLiteral("mine"));
    }

    void credentialsAreStripped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept");
        for (const char *key : {"uuid", "password", "passWord", "inputPassWord", "accessToken",
                                "refreshToken", "access_token", "deviceToken", "secret", "wxAppKey", "WXKEY",
                                "sign", "paySign", "signature", "autoLoginMsg", "easemobPassword", "userPwd"})
            QTest::newRow(key) << QString::fromLatin1(key) << false;
        for (const char *key : {"userId", "loginName", "roomId", "urlstring", "error", "errorMessage",
                                "openid", "keyDown", "deviceId", "channel"})
            QTest::newRow(key) << QString::fromLatin1(key) << true;
    }
    void credentialsAreStripped()
    {
        QFETCH(QString, key);
        QFETCH(bool, kept);
        TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkFail"), Label("10086"),
                                                           QJsonObject{{key, "value"}});
        QCOMPARE(m_sdk->events().value(0).parameters->contains(key), kept);
        m_sdk->clear();
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("base"), Label(),
                                                            QJsonObject{{key, "v"}});
        QCOMPARE(m_sdk->events().value(0).parameters->contains(key), kept);
    }

    void nestedCredentialsAreStrippedToo()
    {
        // Objects and arrays at any depth, also under a field let through by name ("error").
        const QJsonObject parameters{
            {"reply", QJsonObject{{"data", QJsonObject{{"uuid", "SECRET-1"}, {"roomId", 3}}}}},
            {"list", QJsonArray{QJsonObject{{"token", "SECRET-2"}, {"n", 1}},
                                QJsonArray{QJsonObject{{"passWord", "SECRET-3"}}}}},
            {"error", QJsonObject{{"accessToken", "SECRET-4"}, {"text", "kept"}}},
        };
        TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkFail"), Label("10086"),
                                                           parameters);
        const QJsonObject sent = m_sdk->events().value(0).parameters.value_or(QJsonObject());
        const QByteArray text = QJsonDocument(sent).toJson(QJsonDocument::Compact);
        QVERIFY2(!text.contains("SECRET"), text.constData());
        QCOMPARE(sent["reply"]["data"]["roomId"].toInt(), 3);
        QCOMPARE(sent["list"][0]["n"].toInt(), 1);
        QCOMPARE(sent["list"][1].toArray().size(), 1);
        QCOMPARE(sent["error"]["text"].toString(), QStringLiteral("kept"));
    }

    void decoderEventLeavesFromTheMainThreadLater()
    {
        QElapsedTimer clock;
        clock.start();
        QThread *worker = QThread::create([] {
            TalkingDataManager::shareInstance().sendDecoderMessage(QStringLiteral("decoderError"),
                                                                   Label("-12909"));
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(m_sdk->events().size(), 0);
        QTRY_COMPARE(m_sdk->events().size(), 1);
        QVERIFY(clock.elapsed() >= 450);
        QCOMPARE(m_sdk->events().first().thread, QThread::currentThread());
        QVERIFY(m_sdk->events().first().parameters->contains("currentDate"));
    }

    void gameAccountFromTheSettings()
    {
        DataUtil::setWealthLevel(QStringLiteral("3"));
        RavaveTools::SetTalkingDataGA(1);
        QCOMPARE(m_sdk->gameAccount(),
                 (QJsonObject{{"id", "10086"}, {"type", 1}, {"name", "Momo"}, {"level", 3}}));
    }

    void desktopSinkPostsBatchesToTheCollector()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        HttpAnalyticsSdk sink(QUrl(backend.httpBase() + QStringLiteral("/analytics/collect")));
        QSignalSpy sent(&sink, &HttpAnalyticsSdk::batchSent);
        sink.startSession(QStringLiteral("app-id"), QStringLiteral("appstore"));
        sink.trackEvent(QStringLiteral("one"));
        sink.trackEvent(QStringLiteral("two"), QStringLiteral("label"));
        QThread *worker = QThread::create([&sink] {
            sink.trackEvent(QStringLiteral("three"), std::nullopt, QJsonObject{{"k", 1}});
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 5000);
        QCOMPARE(sent.first().at(0).toInt(), 3); // one batch for all three
        QCOMPARE(sent.first().at(1).toBool(), true);

        const auto answer =
            BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics"));
        const QJsonObject collected = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(collected.value("batches").toArray().size(), 1);
        const QJsonArray events = collected.value("events").toArray();
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0]["name"].toString(), QStringLiteral("one"));
        QVERIFY(!events[0].toObject().contains("label"));
        QCOMPARE(events[1]["label"].toString(), QStringLiteral("label"));
        QCOMPARE(events[2]["parameters"]["k"].toInt(), 1);
        QCOMPARE(collected.value("batches")[0]["appId"].toString(), QStringLiteral("app-id"));
    }

    void crashReportArrivesAtTheNextLaunch()
    {
        QTemporaryDir crashes;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--crash-child"), crashes.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(crashes.path()).entryList(QDir::Files).size(), 1);

        // The next launch sends it, through the program's own sink, to the collector.
        BackendProcess backend;
        QVERIFY(backend.start());
        auto sink = std::make_shared<HttpAnalyticsSdk>(
            QUrl(backend.httpBase() + QStringLiteral("/analytics/collect")));
        auto &manager = TalkingDataManager::shareInstance();
        manager.setSdk(sink);
        manager.sendPendingCrashReports(crashes.path());
        QJsonArray events;
        QTRY_VERIFY_WITH_TIMEOUT(
            (events =
                 QJsonDocument::fromJson(
                     BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics"))
                         .body)
                     .object()
                     .value("events")
                     .toArray(),
             events.size() == 1),
            10000);
        const QJsonObject event = events.first().toObject();
        QCOMPARE(event["name"].toString(), QStringLiteral("crashLog"));
        QCOMPARE(event["label"].toString(), QStringLiteral("crash"));
        const QJsonObject exception = event["parameters"]["appException"].toObject();
        QCOMPARE(exception["exceptionname"].toString(), QStringLiteral("std::runtime_error"));
        QCOMPARE(exception["exceptionreason"].toString(), QStringLiteral("boom 炸了"));
        QVERIFY(!exception["exceptioncallStachSymbols"].toArray().isEmpty());
        // Sent once: the report is gone from the disk.
        QVERIFY(QDir(crashes.path()).entryList(QDir::Files).isEmpty());
        manager.setSdk(m_sdk);
    }

    void defaultSinkSendsToTheConfiguredCollector()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        AppConfig::instance().setValue(QStringLiteral("analytics/url"),
                                       backend.httpBase() + QStringLiteral("/analytics/collect"));
        AppConfig::instance().setValue(QStringLiteral("analytics/appId"), QStringLiteral("analytics-app"));
        auto &manager = TalkingDataManager::shareInstance();
        manager.setSdk(nullptr); // the program's own sink, made from the settings
        manager.initTalkingData();
        manager.sendAFNMessage(QStringLiteral("networkFail"), Label("10086"),
                               QJsonObject{{"loginName", "13800138000"},
                                           {"password", "RSA-CIPHER"},
                                           {"uuid", "SESSION-TOKEN"},
                                           {"refreshToken", "R"}});
        QJsonArray events;
        QTRY_VERIFY_WITH_TIMEOUT(
            (events =
                 QJsonDocument::fromJson(
                     BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics"))
                         .body)
                     .object()
                     .value("events")
                     .toArray(),
             events.size() == 1),
            5000);
        const QJsonObject event = events.first().toObject();
        QCOMPARE(event["name"].toString(), QStringLiteral("networkFail"));
        QCOMPARE(event["label"].toString(), QStringLiteral("10086"));
        QCOMPARE(event["parameters"]["loginName"].toString(), QStringLiteral("13800138000"));
        const QByteArray everything =
            BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics")).body;
        QVERIFY(!everything.contains("RSA-CIPHER"));
        QVERIFY(!everything.contains("SESSION-TOKEN"));
        QVERIFY(everything.contains("analytics-app"));
        manager.setSdk(m_sdk);
    }

private:
    std::shared_ptr<FakeAnalyticsSdk> m_sdk;
    QString m_net;
    TalkingDataManager::ChatSocketStatus m_socket;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--crash-child")) {
        // A program that dies of an exception nobody catches, with the crash handler in place.
        CrashReport::install(app.arguments().value(2));
        throw std::runtime_error("boom 炸了");
    }
    TestServicesAnalytics test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_services_analytics.moc"
