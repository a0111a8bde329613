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

#include <cstdlib>
#include <stdexcept>

#include <sys/mman.h>

using namespace clawplay;

using Label = TalkingDataManager::Label;
using Parameters = TalkingDataManager::Parameters;
// QTest::addColumn() and QFETCH carry values in a QVariant, so both types must be known to the
// meta-type system before baseMessage_data() uses them. The macro specialises a Qt template and
// therefore has to stand at global scope.
Q_DECLARE_METATYPE(Label)
Q_DECLARE_METATYPE(Parameters)

class TestServicesAnalytics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The home is prepared before the first setter runs, because preparing it deletes the folder
    // and redirects the per-user paths. The three values return in later tests: name and id as
    // expected event fields, the token as something that must not appear.
    void initTestCase()
    {
        prepareServicesTestHome();
        DataUtil::setNickName(QStringLiteral("Momo"));
        DataUtil::setUserID(QStringLiteral("10086"));
        DataUtil::setUuid(QStringLiteral("SESSION-TOKEN"));
    }
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with an empty recording. The two sources read the members when they are asked, which
    // lets a test change the state after this has run.
    void init()
    {
        m_sdk = std::make_shared<FakeAnalyticsSdk>();
        auto &manager = TalkingDataManager::shareInstance();
        manager.setSdk(m_sdk);
        manager.setNetStatusSource([this] { return m_net; });
        manager.setChatSocketStatusSource([this] { return m_socket; });
        // WiFi with an open chat socket is the state that adds no suffix to an operation's name,
        // so tests that don't care about suffixes see plain names.
        m_net = RavaveTools::kNetViaWiFi;
        m_socket = {QStringLiteral("open"), true};
    }

    void sessionStartsInOrder()
    {
        TalkingDataManager::shareInstance().initTalkingData();
        // The fake records its calls in order. The session has to be started before the three
        // switches are set, and a change in that order fails here.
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
        const QJsonObject some{{"errorMessage", "12"}};
        QTest::newRow("label and parameters") << Label("L") << Parameters(some);
        QTest::newRow("label only") << Label("L") << Parameters();
        // Parameters without a label go out with no label and are not dropped.
        QTest::newRow("parameters only") << Label() << Parameters(some);
        QTest::newRow("neither") << Label() << Parameters();
    }
    // The parameters are compared as a whole, so this also shows that sendBaseMessage() adds
    // nothing of its own, neither time nor network state. The key "errorMessage" is one that this
    // event may carry; another key would be filtered out.
    void baseMessage()
    {
        QFETCH(Label, label);
        QFETCH(Parameters, parameters);
        TalkingDataManager::shareInstance().sendBaseMessage(QStringLiteral("登录失败"), label, parameters);
        const auto events = m_sdk->events();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QStringLiteral("登录失败"));
        QCOMPARE(events.first().label, label);
        QCOMPARE(events.first().parameters, parameters);
    }

    // The network part and the socket part are independent, and the network part comes first.
    // Unreachable with a closed socket turns "startGame" into "startGame_NotReachable_closed",
    // while WiFi and mobile add no network part, so mobile with a closed socket gives
    // "startGame_closed".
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
        // Both states are set before sending, because the manager asks its sources for them while
        // it builds the event.
        m_net = net;
        m_socket = {socketOpen ? QStringLiteral("open") : QStringLiteral("closed"), socketOpen};
        // "userId" is given on purpose: the stored id is 10086, so the check below can tell the
        // caller's value from the manager's.
        TalkingDataManager::shareInstance().sendOPMessage(QStringLiteral("startGame"), Label("L"),
                                                          QJsonObject{{"userId", "caller"}});
        const auto event = m_sdk->events().value(0);
        QCOMPARE(event.name, name);
        QCOMPARE(event.label, Label("L"));
        const QJsonObject p = event.parameters.value();
        // The caller did not pass a name; it is filled in from the nickname stored in
        // initTestCase().
        QCOMPARE(p.value("userName").toString(), QStringLiteral("Momo"));
        QCOMPARE(p.value("userId").toString(), QStringLiteral("caller")); // the caller's value wins
        QCOMPARE(p.value("networkState").toString(), net);
        QCOMPARE(p.value("ChatSocketState").toString(), m_socket.text);
        QVERIFY(p.contains("currentDate"));
        // A session token is stored in DataUtil at this point, so its absence means that the
        // manager does not add it along with the other user fields.
        QVERIFY(!p.contains("uuid"));
    }

    // The first call passes neither label nor parameters and still gets the two automatic fields.
    // The second passes its own "networkState", which wins over the WiFi state set in init().
    void failureEventsCarryTimeAndNetwork()
    {
        TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("networkFail"));
        TalkingDataManager::shareInstance().sendSocketMessage(QStringLiteral("socketClose"), Label("x"),
                                                              QJsonObject{{"networkState", "mine"}});
        const auto events = m_sdk->events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].label, Label());
        // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical and
        // says nothing about the order of insertion.
        QCOMPARE(events[0].parameters->keys(), (QStringList{"currentDate", "networkState"}));
        QCOMPARE(events[1].parameters->value("networkState").toString(), QStringLiteral("mine"));
    }

    // Each event carries what it is documented to carry and nothing else, whatever a parameter's name
    // says: a request's own fields ("openid", "code", "loginName") never leave with its failure.
    void onlyDocumentedParametersLeave_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept");
        // Makes one row per key, named for example "afn networkFail keeps error", so a failure
        // names the sender, the event and the key at once.
        const auto rows = [](const char *sender, const char *event, std::initializer_list<const char *> kept,
                             std::initializer_list<const char *> dropped) {
            for (const char *key : kept)
                QTest::addRow("%s %s keeps %s", sender, event, key) << sender << event << key << true;
            for (const char *key : dropped)
                QTest::addRow("%s %s drops %s", sender, event, key) << sender << event << key << false;
        };
        rows("afn", "networkFail", {"error", "urlstring", "deviceId", "channel", "userId", "currentDate"},
             {"uuid", "openid", "code", "loginName", "password", "access_token", "refresh_token", "secret",
              "errorMessage"});
        // The permitted keys belong to the event and not to the sender: "errorMessage" is dropped
        // from networkFail above and kept here.
        rows("afn", "networkServerFail", {"errorMessage", "urlstring", "versionCode"}, {"openid", "sign"});
        rows("afn", "wechatPayFail", {"payResult"}, {"prepayid", "sign"});
        rows("base", "登录失败", {"errorMessage"}, {"uuid", "roomId"});
        rows("base", "wechatCreateOrderFail", {"coinNumber", "amount", "errorMessage", "urlStr"},
             {"qomziPayId", "appSign", "uuid"});
        rows("base", "aliPayCreatePayServerOrderFail", {"billNo", "totalFee", "error", "urlStr"},
             {"qomziAppId", "appSign"});
        rows("base", "APP首页_我的", {}, {"userId", "error"}); // documented without parameters
        // "gameId" is dropped from this event and kept by the next, so a key permitted for one
        // operation does not pass for another.
        rows("op", "startGame", {"videoState", "userId", "userName", "ChatSocketState"}, {"gameId", "token"});
        rows("op", "opClawDown", {"gameId", "videoState"}, {"roomStatus"});
        rows("socket", "chatSocketSendMsgError", {"roomId", "error", "msg", "networkState"}, {"uuid"});
        rows("socket", "videoSockeConnectFail", {"error"}, {"session_id", "msg"});
        rows("decoder", "VTDecompressionSessionStatus", {"status"}, {"frame"});
    }
    // Each row sends a single parameter through the sender it names and looks whether the key is
    // still there. A new sender needs its own branch below, since any unknown name ends up at the
    // decoder sender.
    void onlyDocumentedParametersLeave()
    {
        QFETCH(QString, sender);
        QFETCH(QString, event);
        QFETCH(QString, key);
        QFETCH(bool, kept);
        auto &manager = TalkingDataManager::shareInstance();
        const QJsonObject parameters{{key, "value"}};
        if (sender == QLatin1String("afn"))
            manager.sendAFNMessage(event, Label("10086"), parameters);
        else if (sender == QLatin1String("base"))
            manager.sendBaseMessage(event, Label("10086"), parameters);
        else if (sender == QLatin1String("op"))
            manager.sendOPMessage(event, Label("10086"), parameters);
        else if (sender == QLatin1String("socket"))
            manager.sendSocketMessage(event, Label("10086"), parameters);
        else
            manager.sendDecoderMessage(event, Label("10086"), parameters);
        // The decoder sender delivers about half a second later from the event loop, so the check
        // has to wait. For the other senders it can succeed at once.
        QTRY_COMPARE(m_sdk->events().size(), 1);
        const auto sent = m_sdk->events().first();
        // Only the beginning is compared because sendOPMessage() may append network and socket
        // suffixes to the name.
        QVERIFY(sent.name.startsWith(event));
        QCOMPARE(sent.parameters.value_or(QJsonObject()).contains(key), kept);
        // The senders can add these five keys themselves, so for them only the presence is
        // checked. For any other kept key the caller's value must arrive unchanged.
        if (kept &&
            !QStringList{"userId", "userName", "ChatSocketState", "currentDate", "networkState"}.contains(
                key))
            QCOMPARE(sent.parameters->value(key).toString(), QStringLiteral("value"));
    }

    // Everything that must be dropped contains the text "SECRET", so one search in the serialised
    // event covers all depths, including fields this test does not name one by one.
    void nestedValuesKeepOnlyTheirDocumentedFields()
    {
        // The sign-in reply goes out as documented: its profile, without the session or anything else
        // the server may have put beside it, at any depth.
        const QJsonObject reply{
            {"status", "OK"},
            {"data", QJsonObject{{"uuid", "SECRET-1"},
                                 {"nickName", "Momo"},
                                 {"easemobPassword", "SECRET-2"},
                                 {"userRewardInfo", QJsonObject{{"loginReward", 5}, {"token", "SECRET-3"}}}}},
            {"error", QJsonArray{QJsonObject{{"errorCode", "1"}, {"accessToken", "SECRET-4"}}}},
            {"extra", QJsonObject{{"openid", "SECRET-5"}}},
        };
        TalkingDataManager::shareInstance().sendAFNMessage(QStringLiteral("微信登录成功后登录服务器成功"),
                                                           Label("Default"), reply);
        // value(0) gives a default event when nothing was recorded, so a lost event fails in the
        // comparisons below and does not crash the test.
        const QJsonObject sent = m_sdk->events().value(0).parameters.value_or(QJsonObject());
        const QByteArray text = QJsonDocument(sent).toJson(QJsonDocument::Compact);
        QVERIFY2(!text.contains("SECRET"), text.constData());
        QCOMPARE(sent["data"]["nickName"].toString(), QStringLiteral("Momo"));
        QCOMPARE(sent["data"]["userRewardInfo"]["loginReward"].toInt(), 5);
        // Filtering also goes into arrays: the element stays with its "errorCode" and loses the
        // "accessToken" beside it.
        QCOMPARE(sent["error"][0]["errorCode"].toString(), QStringLiteral("1"));
        QCOMPARE(sent["status"].toString(), QStringLiteral("OK"));
        // A value documented as text never carries an object.
        m_sdk->clear();
        TalkingDataManager::shareInstance().sendSocketMessage(
            QStringLiteral("chatSocketConnectFail"), Label("10086"),
            QJsonObject{{"error", QJsonObject{{"uuid", "SECRET-6"}}}, {"roomId", 3}});
        const QJsonObject socket = m_sdk->events().value(0).parameters.value_or(QJsonObject());
        // The object is left out with its key and not turned into text, which would carry the
        // nested token along. The permitted "roomId" beside it still goes out, as a number.
        QVERIFY(!socket.contains("error"));
        QCOMPARE(socket["roomId"].toInt(), 3);
    }

    void decoderEventLeavesFromTheMainThreadLater()
    {
        QElapsedTimer clock;
        clock.start();
        // The manager was already used on the main thread in init(), so the worker only calls it
        // and does not create it.
        QThread *worker = QThread::create([] {
            TalkingDataManager::shareInstance().sendDecoderMessage(QStringLiteral("decoderError"),
                                                                   Label("-12909"));
        });
        worker->start();
        // Waiting blocks the main thread without running its event loop. The event is therefore
        // still outstanding when the count is compared with 0, and only the QTRY_COMPARE after it
        // lets the loop deliver it.
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(m_sdk->events().size(), 0);
        QTRY_COMPARE(m_sdk->events().size(), 1);
        // The clock started before the worker, so it covers the whole delay. The bound lies a
        // little under half a second because a Qt timer may fire slightly early.
        QVERIFY(clock.elapsed() >= 450);
        // The fake notes the thread it was called on. It must be the main thread although the
        // event came from the worker.
        QCOMPARE(m_sdk->events().first().thread, QThread::currentThread());
        QVERIFY(m_sdk->events().first().parameters->contains("currentDate"));
    }

    // The id and the name come from initTestCase() and the type is the argument. The level is
    // stored as the text "3" and has to go out as the number 3.
    void gameAccountFromTheSettings()
    {
        DataUtil::setWealthLevel(QStringLiteral("3"));
        RavaveTools::SetTalkingDataGA(1);
        QCOMPARE(m_sdk->gameAccount(),
                 (QJsonObject{{"id", "10086"}, {"type", 1}, {"name", "Momo"}, {"level", 3}}));
    }

    // The three events, one of them from a worker thread, are handed over before the main event
    // loop runs again, so they are expected in a single POST.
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
        // The lambda holds the sink by reference, so the worker has to end before this function
        // does. Joining it here also makes sure that the third event is in before the batch is
        // sent.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 5000);
        // The signal's first argument is the number of events in the batch, the second whether the
        // collector accepted them.
        QCOMPARE(sent.first().at(0).toInt(), 3); // one batch for all three
        QCOMPARE(sent.first().at(1).toBool(), true);

        const auto answer =
            BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics"));
        const QJsonObject collected = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(collected.value("batches").toArray().size(), 1);
        const QJsonArray events = collected.value("events").toArray();
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0]["name"].toString(), QStringLiteral("one"));
        // An event without a label has no such key at all, rather than an empty text.
        QVERIFY(!events[0].toObject().contains("label"));
        QCOMPARE(events[1]["label"].toString(), QStringLiteral("label"));
        QCOMPARE(events[2]["parameters"]["k"].toInt(), 1);
        QCOMPARE(collected.value("batches")[0]["appId"].toString(), QStringLiteral("app-id"));
    }

    // The collector's answer is its status: a body of any size, or a length declared and never sent, does
    // not hold the batch (nor memory) until the transfer time-out.
    void collectorAnswerIsItsStatus_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("delivered");
        // 8 << 20 is 8388608 bytes, or 8 MiB.
        QTest::newRow("a large body") << QJsonObject{{"bodyBytes", 8 << 20}} << true;
        // The length is written as a floating-point value because 8000000000 does not fit a 32-bit
        // int. Only 16 bytes follow, so the transfer cannot complete by itself.
        QTest::newRow("8 GB declared, never sent")
            << QJsonObject{{"bodyBytes", 16}, {"declaredLength", 8e9}} << true;
        QTest::newRow("a large body without a length")
            << QJsonObject{{"bodyBytes", 8 << 20}, {"declaredLength", -1}} << true;
        // An answer arrives here as well, but a status of 500 does not count as delivered.
        QTest::newRow("refused") << QJsonObject{{"status", 500}} << false;
    }
    void collectorAnswerIsItsStatus()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, delivered);
        // Each row has its own back-end, so the fault of one row cannot reach the next. The fault
        // is set before the sink sends anything.
        BackendProcess backend;
        QVERIFY(backend.start());
        backend.setFault(QStringLiteral("/analytics/collect"), fault);
        HttpAnalyticsSdk sink(QUrl(backend.httpBase() + QStringLiteral("/analytics/collect")));
        QSignalSpy sent(&sink, &HttpAnalyticsSdk::batchSent);
        sink.trackEvent(QStringLiteral("one"));
        // Well inside the sink's 10 s transfer time-out, which a body never sent would run into.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 5000);
        QCOMPARE(sent.first().at(1).toBool(), delivered);
    }

    // A program that dies (an exception nobody catches, a bad memory access, an abort) leaves a report;
    // the next launch sends it, through the program's own sink, to the collector, and it stays on disk
    // until the collector took it: a launch that cannot reach the collector keeps it for the next one.
    void crashReportArrivesAtTheNextLaunch_data()
    {
        QTest::addColumn<QString>("death");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The non-ASCII part of the reason checks that the text survives the way through the
        // report file and the JSON body.
        QTest::newRow("exception") << "exception"
                                   << "std::runtime_error" << QStringLiteral("boom 炸了");
        QTest::newRow("SIGSEGV") << "segv"
                                 << "SIGSEGV" << QStringLiteral("signal 11");
        QTest::newRow("SIGABRT") << "abort"
                                 << "SIGABRT" << QStringLiteral("signal 6");
    }
    // The test starts its own executable as a child, which main() turns into a program that
    // installs the crash handler and dies. The report in the temporary folder then goes through
    // two launches, first with an unreachable collector and then with a working one.
    void crashReportArrivesAtTheNextLaunch()
    {
        QFETCH(QString, death);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir crashes;
        QProcess child;
        // The child inherits this environment, and sanitizer options already set there are kept in
        // front of the two added ones.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child's own death is the test: no sanitizer report in its place.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":handle_segv=0:handle_abort=0"));
        child.setProcessEnvironment(env);
        // main() reads these by position: the switch first, then the report folder, then the kind
        // of death.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--crash-child"), crashes.path(), death});
        QVERIFY(child.waitForFinished(30000));
        // The handler must write its report and still let the process die. A child that failed to
        // install it or to map its page returns a code from main(), which would be a normal exit
        // and fail here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(CrashReport::pending(crashes.path()).size(), 1);

        auto &manager = TalkingDataManager::shareInstance();
        // A launch whose collector cannot be reached: the report stays.
        {
            // Nothing is expected to listen on port 1 of the local machine, so the connection
            // fails without any outside network.
            auto refused =
                std::make_shared<HttpAnalyticsSdk>(QUrl(QStringLiteral("http://127.0.0.1:1/collect")));
            QSignalSpy sent(refused.get(), &HttpAnalyticsSdk::batchSent);
            manager.setSdk(refused);
            manager.sendPendingCrashReports(crashes.path());
            // The failed attempt has to be over before the folder is looked at again, otherwise
            // the report would still be there simply because nothing had happened yet.
            QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 15000);
            QCOMPARE(sent.first().at(1).toBool(), false);
            QCOMPARE(CrashReport::pending(crashes.path()).size(), 1);
        }

        BackendProcess backend;
        QVERIFY(backend.start());
        auto sink = std::make_shared<HttpAnalyticsSdk>(
            QUrl(backend.httpBase() + QStringLiteral("/analytics/collect")));
        manager.setSdk(sink);
        manager.sendPendingCrashReports(crashes.path());
        QJsonArray events;
        // The macro repeats the whole expression, so each round fetches the collector's record
        // anew. The comma operator stores the events and then yields the size test, and the outer
        // parentheses keep it a single macro argument.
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
        QCOMPARE(exception["exceptionname"].toString(), name);
        QCOMPARE(exception["exceptionreason"].toString(), reason);
        QVERIFY(!exception["exceptioncallStachSymbols"].toArray().isEmpty());
        // Taken: the report is gone from the disk, and the next launch sends nothing.
        QTRY_VERIFY(QDir(crashes.path()).entryList(QDir::Files).isEmpty());
        // The back-end ends with this function, so the manager goes back to the recording sink.
        manager.setSdk(m_sdk);
    }

    void defaultSinkSendsToTheConfiguredCollector()
    {
        BackendProcess backend;
        QVERIFY(backend.start());
        // Both settings are written before the manager is told to use its own sink, because that
        // sink takes its address and application id from them.
        AppConfig::instance().setValue(QStringLiteral("analytics/url"),
                                       backend.httpBase() + QStringLiteral("/analytics/collect"));
        AppConfig::instance().setValue(QStringLiteral("analytics/appId"), QStringLiteral("analytics-app"));
        auto &manager = TalkingDataManager::shareInstance();
        manager.setSdk(nullptr); // the program's own sink, made from the settings
        manager.initTalkingData();
        // Of these five parameters only "urlstring" is permitted for networkFail. The others stand
        // for what a failed sign-in request would hold.
        manager.sendAFNMessage(QStringLiteral("networkFail"), Label("10086"),
                               QJsonObject{{"loginName", "13800138000"},
                                           {"password", "RSA-CIPHER"},
                                           {"uuid", "SESSION-TOKEN"},
                                           {"refreshToken", "R"},
                                           {"urlstring", "http://api/user/login"}});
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
        QCOMPARE(event["parameters"]["urlstring"].toString(), QStringLiteral("http://api/user/login"));
        // The search covers the collector's whole record and not just the event's parameters, so a
        // secret in the batch's own fields would be found too.
        const QByteArray everything =
            BackendProcess::fetch("GET", backend.httpBase() + QStringLiteral("/__control/analytics")).body;
        QVERIFY(!everything.contains("RSA-CIPHER"));
        QVERIFY(!everything.contains("13800138000"));
        // The same token is stored in DataUtil, so this covers both ways out: the caller's
        // parameters and the fields the manager adds.
        QVERIFY(!everything.contains("SESSION-TOKEN"));
        // This id exists only in the settings written above, which shows that the sink was really
        // built from them.
        QVERIFY(everything.contains("analytics-app"));
        manager.setSdk(m_sdk);
    }

private:
    // Replaced in init() for each row. Tests that install another sink hand this one back at their
    // end.
    std::shared_ptr<FakeAnalyticsSdk> m_sdk;
    QString m_net;
    TalkingDataManager::ChatSocketStatus m_socket;
};

// The program needs a main() of its own because it is also the child of the crash test. The switch
// must be handled before QTest::qExec(), which would take it for an unknown option and may install
// signal handlers of its own.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // value(1) gives an empty text when there are no arguments, so a plain test run passes this
    // branch by.
    if (app.arguments().value(1) == QLatin1String("--crash-child")) {
        // A program that dies, with the crash handler in place: of an exception nobody catches, a bad
        // memory access or an abort.
        if (!CrashReport::install(app.arguments().value(2)))
            return 2;
        const QString death = app.arguments().value(3);
        if (death == QLatin1String("segv")) {
            // A page that may not be touched: a real bad access, not one the undefined-behaviour
            // checks of a sanitizer build stop first (as they do a store through a null pointer).
            void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // Without the page there is nothing to crash on, and the normal exit makes the
            // parent's CrashExit check fail.
            if (page == MAP_FAILED)
                return 3;
            *static_cast<volatile int *>(page) = 1;
        } else if (death == QLatin1String("abort")) {
            // Raises SIGABRT directly, with no exception in flight, so the report names the
            // signal.
            std::abort();
        }
        // Reached for "exception", or any other word not matched above. Nothing catches it, so the
        // runtime ends the process through std::terminate().
        throw std::runtime_error("boom 炸了");
    }
    TestServicesAnalytics test;
    // QTEST_MAIN would do this itself; with a hand-written main() it has to be asked for, so that
    // Qt Test knows where the test's source lies.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_services_analytics.moc"
