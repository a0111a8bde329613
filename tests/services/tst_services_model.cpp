// The JSON model base: declared properties only, values as delivered, setters on the main thread.
#include "services/BaseModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using namespace clawplay;

// Checks how a JSON object is copied into a model's Qt properties, and what happens when the input
// is not an object. RoomModel is the model under test: its QJsonValue properties keep the
// delivered JSON type, and they start as Undefined so that a key that never came differs from one
// delivered as null. The tests fill it through initWithDataDic or BaseModel::create and read the
// getters back. One test makes the call on a second thread and needs the main event loop to run
// before the values appear.
class RoomModel final : public BaseModel
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue roomId READ roomId WRITE setRoomId)
    Q_PROPERTY(QJsonValue coins READ coins WRITE setCoins)
    Q_PROPERTY(QJsonValue pic READ pic WRITE setPic)
    Q_PROPERTY(QJsonValue access_token READ access_token WRITE setAccess_token)
    Q_PROPERTY(QString plainText READ plainText WRITE setPlainText)
public:
    explicit RoomModel(QObject *parent = nullptr) : BaseModel(parent) {}
    QJsonValue roomId() const { return m_roomId; }
    void setRoomId(const QJsonValue &v) { m_roomId = v; }
    QJsonValue coins() const { return m_coins; }
    void setCoins(const QJsonValue &v) { m_coins = v; }
    QJsonValue pic() const { return m_pic; }
    void setPic(const QJsonValue &v) { m_pic = v; }
    QJsonValue access_token() const { return m_token; }
    void setAccess_token(const QJsonValue &v) { m_token = v; }
    QString plainText() const { return m_plain; }
    void setPlainText(const QString &v) { m_plain = v; }
    QThread *lastWriteThread = nullptr;

    // Keys stored under another name are copied by the subclass after the base.
    void setAttributes(const QJsonValue &dataDic) override
    {
        // The base fills the declared properties first, then "id", which has no property here, is
        // picked up by hand. For an array, text or number toObject() gives an empty object, so
        // m_id keeps its old value.
        BaseModel::setAttributes(dataDic);
        if (dataDic.toObject().contains(QStringLiteral("id")))
            m_id = dataDic.toObject().value(QStringLiteral("id"));
    }
    QJsonValue m_id{QJsonValue::Undefined};

private:
    // The explicit Undefined matters: a default-constructed QJsonValue is Null, and the
    // isUndefined() checks below would fail.
    QJsonValue m_roomId{QJsonValue::Undefined};
    QJsonValue m_coins{QJsonValue::Undefined};
    QJsonValue m_pic{QJsonValue::Undefined};
    QJsonValue m_token{QJsonValue::Undefined};
    QString m_plain;
};

class TestServicesModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillsDeclaredPropertiesAsDelivered()
    {
        RoomModel model;
        // "objectName" is a property that QObject itself declares, so the fill must tell inherited
        // properties from the model's own. "id" has no property and arrives only through the
        // override.
        model.initWithDataDic(QJsonObject{{"roomId", "12"},
                                          {"coins", 30},
                                          {"pic", QJsonValue::Null},
                                          {"access_token", "t"},
                                          {"id", 5},
                                          {"unknownKey", "ignored"},
                                          {"objectName", "not a model field"},
                                          {"", "skipped"}});
        QCOMPARE(model.roomId(), QJsonValue("12"));
        QVERIFY(model.coins().isDouble()); // a number stays a number
        QCOMPARE(model.coins().toInt(), 30);
        QVERIFY(model.pic().isNull()); // null stays null
        QCOMPARE(model.access_token(), QJsonValue("t"));
        QCOMPARE(model.m_id, QJsonValue(5));
        QVERIFY(model.objectName().isEmpty());
        // A setProperty call with an undeclared name would create a dynamic property, and this
        // lookup would then find it.
        QVERIFY(!model.property("unknownKey").isValid());
    }

    void textPropertiesTakeText()
    {
        RoomModel model;
        model.initWithDataDic(QJsonObject{{"plainText", "hello"}});
        QCOMPARE(model.plainText(), QStringLiteral("hello"));
    }

    void nonObjectsLeaveTheModelEmpty_data()
    {
        QTest::addColumn<QJsonValue>("input");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        // The roomId sits one level down, inside an array element, and must not be dug out.
        QTest::newRow("array") << QJsonValue(QJsonArray{QJsonObject{{"roomId", "1"}}});
        QTest::newRow("text") << QJsonValue("roomId");
        QTest::newRow("number") << QJsonValue(1);
    }
    void nonObjectsLeaveTheModelEmpty()
    {
        QFETCH(QJsonValue, input);
        std::unique_ptr<RoomModel> model(BaseModel::create<RoomModel>(input));
        QVERIFY(model->roomId().isUndefined());
        QVERIFY(model->coins().isUndefined());
    }

    void builtOffTheMainThreadIsFilledLater()
    {
        RoomModel model;
        // Starts as true so that the check below passes only after the worker has run and seen
        // roomId still Undefined.
        bool filledAtReturn = true;
        QThread *worker = QThread::create([&] {
            model.initWithDataDic(QJsonObject{{"roomId", "77"}});
            filledAtReturn = !model.roomId().isUndefined();
        });
        worker->start();
        // Waiting blocks the main thread without running its event loop, so a fill queued there
        // cannot happen yet. It also means the worker has finished with the captured locals.
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(!filledAtReturn);
        // QTRY_COMPARE processes events while it polls, which lets the queued fill run on the main
        // thread.
        QTRY_COMPARE(model.roomId(), QJsonValue("77"));
    }

    void namesAndDescription()
    {
        QCOMPARE(BaseModel::getSetterSelWithAttibuteName(QStringLiteral("nickName")),
                 QStringLiteral("setNickName"));
        // Only the first letter is raised; the underscore and the rest stay, so the result matches
        // the setter RoomModel declares.
        QCOMPARE(BaseModel::getSetterSelWithAttibuteName(QStringLiteral("access_token")),
                 QStringLiteral("setAccess_token"));
        QCOMPARE(BaseModel::getSetterSelWithAttibuteName(QStringLiteral("x")), QStringLiteral("setX"));
        RoomModel model;
        QCOMPARE(model.description(), QStringLiteral("RoomModel:{}"));
        // Line breaks are removed, not turned into spaces: "a\r\nb\n" becomes "ab".
        QCOMPARE(BaseModel::cleanString(QStringLiteral("a\r\nb\n")), QStringLiteral("ab"));
        QCOMPARE(BaseModel::cleanString(QString()), QString(""));
    }
};

QTEST_GUILESS_MAIN(TestServicesModel)
#include "tst_services_model.moc"
