/*
 * Feeds the shared AppConfig with command lines, ini files and an environment variable, and reads
 * the outcome back through its typed getters and value(). Each load() starts afresh, so a test
 * loads, compares, and may load again to show what has been replaced. The command line beats the
 * file, and the file itself is taken from the --config option, then CLAWPLAY_CONFIG, then the
 * standard folder. Since the variable and the standard folder outlive a test, both are cleared
 * after each one.
 */
#include "platform/core/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace clawplay;

// The configuration under test is a singleton, so its values pass from one test to the next until
// load() is called; each test therefore begins its checks with a load of its own.
class TestAppConfig final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void configFileValuesAndPrecedence();
    void configFileSources();
    void loadReplacesEverythingAndSetValueOverrides();

private:
    // Returns the full path of the written file, or an empty string when it can't be opened.
    QString writeIni(const QString &name, const QByteArray &content);
    // Holds the ini files and is deleted with the test object.
    QTemporaryDir m_dir;
};

void TestAppConfig::initTestCase()
{
    // Moves the standard folders to test locations, so that the files written and removed here are
    // not the user's real configuration. It has to come before any writableLocation() call.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // A value set in the shell that runs the test would otherwise supply a file to the "defaults"
    // rows.
    qunsetenv("CLAWPLAY_CONFIG");
}

// Qt runs this after each test and each data row, failed ones included. Without it, the variable
// and the standard file of configFileSources() would reach the later loads that give only "app".
void TestAppConfig::cleanup()
{
    qunsetenv("CLAWPLAY_CONFIG");
    QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                      .filePath(QStringLiteral("clawplay.ini")));
}

QString TestAppConfig::writeIni(const QString &name, const QByteArray &content)
{
    // The file is closed by its destructor on return, so the content is written out before load()
    // opens the path.
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content);
    return path;
}

void TestAppConfig::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("pad");
    const QString placeholder = AppConfig::DefaultGatewayUrl;
    // The size expected whenever --screen is absent or can't be used.
    const QSize phone(375, 667);
    QTest::newRow("defaults") << QStringList{"app"} << placeholder << phone << false;
    // Not even a program name, which load() has to accept and treat like a plain start.
    QTest::newRow("no arguments at all") << QStringList() << placeholder << phone << false;
    QTest::newRow("gateway and pad") << QStringList{"app", "--gateway",
                                                    "http://127.0.0.1:8080/gateway/rest/notice", "--pad"}
                                     << "http://127.0.0.1:8080/gateway/rest/notice" << phone << true;
    // The value may be joined to the option with an equals sign or follow as the next argument;
    // both must give the same result.
    QTest::newRow("gateway=form") << QStringList{"app", "--gateway=https://h/gateway/rest/notice"}
                                  << "https://h/gateway/rest/notice" << phone << false;
    QTest::newRow("screen") << QStringList{"app", "--screen", "414x736"} << placeholder << QSize(414, 736)
                            << false;
    QTest::newRow("bad screen falls back")
        << QStringList{"app", "--screen", "big"} << placeholder << phone << false;
    // One side of zero discards the whole size: the result is 375x667, not a mix of the default
    // width and the given height.
    QTest::newRow("zero screen falls back")
        << QStringList{"app", "--screen", "0x667"} << placeholder << phone << false;
    // A test runner's or the platform's own options must not stop the program or hide ours.
    QTest::newRow("unknown options are ignored")
        << QStringList{"app",          "-platform", "offscreen", "--gateway", "ws://x/gateway/rest/notice",
                       "-maxwarnings", "0",         "--bogus",   "--pad",     "testFunction"}
        << "ws://x/gateway/rest/notice" << phone << true;
}

void TestAppConfig::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, gateway);
    QFETCH(QSize, screen);
    QFETCH(bool, pad);
    AppConfig &config = AppConfig::instance();
    // The rows run on the same object, so this call also has to wipe what the row before it left,
    // such as --pad.
    config.load(args);
    QCOMPARE(config.gatewayUrl(), gateway);
    QCOMPARE(config.screenSize(), screen);
    QCOMPARE(config.isPad(), pad);
    QCOMPARE(config.value(QStringLiteral("wechat/appId")), QString()); // nothing built in
    // The fallback is given back only because the key is unset; the line above shows that without
    // one the answer is an empty string.
    QCOMPARE(config.value(QStringLiteral("wechat/appId"), QStringLiteral("fb")), QStringLiteral("fb"));
    QCOMPARE(config.configFile(), QString());
}

void TestAppConfig::configFileValuesAndPrecedence()
{
    // The raw string puts \n into the file as two characters, while the value expected below has
    // real line breaks: loading must unescape them and keep the commas inside one string. Keys
    // above the first section are read by their bare name, those in a section as "section/key".
    const QString path = writeIni(QStringLiteral("values.ini"), R"(gateway=https://ini/gateway/rest/notice
screen=320x568
userAgreementUrl=https://ini/agreement.html

[wechat]
appId=wx0123456789abcdef
tokenEndpoint=https://wx/sns/oauth2/access_token

[rsa]
publicKey="-----BEGIN PUBLIC KEY-----\nMIIB,with,commas\n-----END PUBLIC KEY-----"

[kefu]
tenantId=12345
)");
    QVERIFY(!path.isEmpty());
    AppConfig &config = AppConfig::instance();
    config.load({"app", "--config", path});
    QCOMPARE(config.configFile(), path);
    QCOMPARE(config.gatewayUrl(), QStringLiteral("https://ini/gateway/rest/notice"));
    // The text "320x568" in the file goes through the same reading as the --screen option.
    QCOMPARE(config.screenSize(), QSize(320, 568));
    QCOMPARE(config.value(QStringLiteral("wechat/appId")), QStringLiteral("wx0123456789abcdef"));
    QCOMPARE(config.value(QStringLiteral("wechat/tokenEndpoint")),
             QStringLiteral("https://wx/sns/oauth2/access_token"));
    QCOMPARE(config.value(QStringLiteral("kefu/tenantId")), QStringLiteral("12345"));
    QCOMPARE(config.value(QStringLiteral("userAgreementUrl")), QStringLiteral("https://ini/agreement.html"));
    QCOMPARE(config.value(QStringLiteral("rsa/publicKey")),
             QStringLiteral("-----BEGIN PUBLIC KEY-----\nMIIB,with,commas\n-----END PUBLIC KEY-----"));

    // The command line wins over the file.
    config.load(
        {"app", "--config", path, "--gateway", "https://cli/gateway/rest/notice", "--screen", "768x1024"});
    QCOMPARE(config.gatewayUrl(), QStringLiteral("https://cli/gateway/rest/notice"));
    QCOMPARE(config.screenSize(), QSize(768, 1024));
    // The file still supplies what the command line leaves out; winning is decided per key, not
    // for the file as a whole.
    QCOMPARE(config.value(QStringLiteral("wechat/appId")), QStringLiteral("wx0123456789abcdef"));

    // A missing file is reported and leaves the defaults.
    config.load({"app", "--config", m_dir.filePath(QStringLiteral("missing.ini"))});
    // The empty name is how a caller learns that no file was read. The gateway of the load before
    // must be gone as well.
    QCOMPARE(config.configFile(), QString());
    QCOMPARE(config.gatewayUrl(), AppConfig::DefaultGatewayUrl);
}

void TestAppConfig::configFileSources()
{
    // The three sources set the same key to 1, 2 and 3, so the value read tells which file was
    // used. They are brought in from the weakest to the strongest, with the weaker ones left in
    // place.
    const QString fromOption = writeIni(QStringLiteral("option.ini"), "[qq]\nappId=1\n");
    const QString fromEnv = writeIni(QStringLiteral("env.ini"), "[qq]\nappId=2\n");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The test location need not exist yet, and opening a file does not create its folder.
    QVERIFY(QDir().mkpath(folder));
    const QString standard = QDir(folder).filePath(QStringLiteral("clawplay.ini"));
    QFile file(standard);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[qq]\nappId=3\n");
    // Closed by hand because the object lives on while load() reads the path; unflushed text would
    // be missing.
    file.close();

    AppConfig &config = AppConfig::instance();
    config.load({"app"});
    QCOMPARE(config.value(QStringLiteral("qq/appId")), QStringLiteral("3"));
    QCOMPARE(config.configFile(), standard);

    // The standard file is still there, so reading 2 shows that the variable goes before it.
    qputenv("CLAWPLAY_CONFIG", fromEnv.toLocal8Bit());
    config.load({"app"});
    QCOMPARE(config.value(QStringLiteral("qq/appId")), QStringLiteral("2"));

    // Both other sources are still present, and the option wins over them.
    config.load({"app", "--config", fromOption});
    QCOMPARE(config.value(QStringLiteral("qq/appId")), QStringLiteral("1"));
}

void TestAppConfig::loadReplacesEverythingAndSetValueOverrides()
{
    AppConfig &config = AppConfig::instance();
    config.load({"app", "--pad", "--gateway", "https://a/gateway/rest/notice"});
    config.setValue(QStringLiteral("push/appId"), QStringLiteral("p1"));
    QCOMPARE(config.value(QStringLiteral("push/appId")), QStringLiteral("p1"));
    // The getter must see this at once, so setting the key stands above the --gateway given to
    // load().
    config.setValue(QStringLiteral("gateway"), QStringLiteral("https://b/gateway/rest/notice"));
    QCOMPARE(config.gatewayUrl(), QStringLiteral("https://b/gateway/rest/notice"));
    // Stored as text and turned into a QSize for the getter, by the same "width x height" form as
    // elsewhere.
    config.setValue(QStringLiteral("screen"), QStringLiteral("1024x768"));
    QCOMPARE(config.screenSize(), QSize(1024, 768));

    // A load with no options drops the flag, the values set by hand and the earlier gateway;
    // nothing is merged.
    config.load({"app"});
    QVERIFY(!config.isPad());
    QCOMPARE(config.value(QStringLiteral("push/appId")), QString());
    QCOMPARE(config.gatewayUrl(), AppConfig::DefaultGatewayUrl);
}

// A core application is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_core_appconfig.moc"
