// The RSA routines against the local back-end's key pair: the configuration's wrapped values come back
// with the public key, and a password encrypted with it signs in.
#include "BackendProcess.h"

#include "platform/core/RsaCrypto.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTest>

using clawplay::RsaCrypto;

// Checks RsaCrypto from both sides without any window: values wrapped by the server are recovered
// with the public key, and text encrypted with that key is accepted by the server. The key comes
// from the client's test settings and has to match the back-end's private half; initTestCase()
// reads it once and the other tests share it. Requests go straight through post() and config(), so
// a failure here points at the RSA routines or the server, not at the sign-in screens.
class TestLaunchRsa : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        // Reading the INI file directly avoids setting up the application's configuration object
        // for one value.
        m_key = QSettings(QStringLiteral(CLAWPLAY_TEST_CLIENT_INI), QSettings::IniFormat)
                    .value(QStringLiteral("rsa/publicKey"))
                    .toString();
        QVERIFY(RsaCrypto::isUsableKey(m_key));
        // 128 bytes are a 1024-bit key. The sizes expected further down, 128 for one block and 256
        // for two, rest on this.
        QCOMPARE(RsaCrypto::blockSize(m_key), 128);
    }
    void init() { m_backend.reset(); }

    // The server splits one JSON text over several blocks, so the recovered pieces must be joined
    // in array order.
    void configValuesRecoverWithThePublicKey()
    {
        const QJsonArray blocks = config().value("tpInfo").toObject().value("data").toArray();
        QVERIFY(blocks.size() >= 2); // more than one block's worth of text
        QByteArray plain;
        for (const QJsonValue &block : blocks) {
            const auto recovered = RsaCrypto::recoverFromBase64(block.toString(), m_key);
            QVERIFY(recovered);
            // Parsing waits until all pieces are joined, since a block boundary may fall in the
            // middle of a JSON value or of a UTF-8 character.
            plain += *recovered;
        }
        const QJsonObject values = QJsonDocument::fromJson(plain).object();
        QCOMPARE(values.value("wxAppId").toString(), QStringLiteral("wx0123456789abcdef"));
        QVERIFY(!values.value("qomziPayId").toString().isEmpty());
    }

    // Each line spoils one thing about an otherwise good call, and the answer has to be an empty
    // optional instead of wrong bytes.
    void recoverRefusesWhatTheKeyDidNotMake()
    {
        const QString block = config().value("tpInfo").toObject().value("data").toArray().first().toString();
        QByteArray bytes = QByteArray::fromBase64(block.toLatin1());
        // Flips a single bit. With RSA that changes the whole recovered block, so its padding no
        // longer fits.
        bytes[5] = static_cast<char>(bytes[5] ^ 0x40);
        QVERIFY(!RsaCrypto::recover(bytes, m_key));
        QVERIFY(!RsaCrypto::recover(bytes.left(100), m_key)); // not a whole block
        QVERIFY(!RsaCrypto::recoverFromBase64(QStringLiteral("not base64!"), m_key));
        // The block is sound here and the key is not.
        QVERIFY(!RsaCrypto::recoverFromBase64(block, QStringLiteral("AAAA")));
    }

    void keyFormsAccepted_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("usable");
        // An empty form matches none of the branches in the test, so the key is used just as the
        // settings hold it.
        QTest::newRow("base64 der") << QString() << true;
        QTest::newRow("pem lines") << QStringLiteral("pem") << true;
        QTest::newRow("empty") << QStringLiteral("empty") << false;
        QTest::newRow("garbage") << QStringLiteral("garbage") << false;
    }
    void keyFormsAccepted()
    {
        QFETCH(QString, form);
        QFETCH(bool, usable);
        QString key = m_key;
        if (form == QLatin1String("pem")) {
            QString wrapped;
            // Cuts the key into lines of 64 characters as PEM has them. A key of 216 characters
            // gives three full lines and one of 24; mid() stops at the end by itself.
            for (int i = 0; i < m_key.size(); i += 64)
                wrapped += m_key.mid(i, 64) + QLatin1Char('\n');
            key = QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + wrapped +
                  QStringLiteral("-----END PUBLIC KEY-----");
        } else if (form == QLatin1String("empty")) {
            key.clear();
        } else if (form == QLatin1String("garbage")) {
            key = QStringLiteral("bm90IGEga2V5");
        }
        QCOMPARE(RsaCrypto::isUsableKey(key), usable);
        // Both calls must agree: with an unusable key encryption gives no value at all, so a
        // caller cannot send an empty or plain password by mistake.
        QCOMPARE(RsaCrypto::encryptToBase64("secret", key).has_value(), usable);
    }

    void encryptedPasswordSignsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("right") << QStringLiteral("demo1234") << QStringLiteral("OK");
        // Differs from the right password by one added character, so a server that looked at the
        // beginning alone would let it in.
        QTest::newRow("wrong") << QStringLiteral("demo12345") << QStringLiteral("FAIL");
    }
    void encryptedPasswordSignsIn()
    {
        QFETCH(QString, password);
        QFETCH(QString, status);
        const auto encrypted = RsaCrypto::encryptToBase64(password.toUtf8(), m_key);
        QVERIFY(encrypted);
        // Eight bytes fit in one block, and an encrypted block has the key's full 128 bytes
        // whatever the text's length.
        QCOMPARE(QByteArray::fromBase64(encrypted->toLatin1()).size(), 128);
        // Encryption is randomised: the same password never gives the same text twice.
        QVERIFY(*RsaCrypto::encryptToBase64(password.toUtf8(), m_key) != *encrypted);
        const QJsonObject reply =
            post("user/login", {{"loginName", "13800000001"}, {"password", *encrypted}});
        QCOMPARE(reply.value("status").toString(), status);
    }

    // A password longer than a block must survive the split on the client and the joining on the
    // server.
    void longTextsGoInSeveralBlocks()
    {
        // A text longer than one block (117 bytes) registers and signs in: the server decrypts every block.
        const QByteArray password(150, 'x');
        const auto encrypted = RsaCrypto::encryptToBase64(password, m_key);
        QVERIFY(encrypted);
        // 150 bytes are split into 117 and 33, which makes two blocks of 128 bytes each.
        QCOMPARE(QByteArray::fromBase64(encrypted->toLatin1()).size(), 256);
        QCOMPARE(post("user/register", {{"userName", "longpass1"}, {"password", *encrypted}}).value("status"),
                 QJsonValue("OK"));
        // Encrypted anew, so the login sends other bytes than the registration did. It succeeds
        // only if the server compares the decrypted passwords.
        const auto again = RsaCrypto::encryptToBase64(password, m_key);
        QCOMPARE(post("user/login", {{"loginName", "longpass1"}, {"password", *again}}).value("status"),
                 QJsonValue("OK"));
    }

private:
    // The path is appended as it is, so it has no leading slash. An answer that is not JSON gives
    // an empty object, and the status check in the caller then fails.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        const auto answer = BackendProcess::fetch("POST", m_backend.apiBase() + path,
                                                  QJsonDocument(body).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(answer.body).object();
    }
    // A reply without "data" gives an empty object, which the callers notice as missing blocks.
    QJsonObject config()
    {
        const QJsonObject reply = post("misc/global/config", {{"packageName", "org.clawplay.client"}});
        return reply.value("data").toObject();
    }

    BackendProcess m_backend;
    QString m_key;
};

// The guiless main creates no GUI application, so tests added here cannot use widgets.
QTEST_GUILESS_MAIN(TestLaunchRsa)
#include "tst_launch_rsa.moc"
