// The global configuration's models filled from a configuration reply.
#include "services/ConfigModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace clawplay;

namespace {

// The "data" object of a "misc/global/config" reply.
const char *const kReplyData =
    "{"
    "  \"invitationInfo\": {\"available\": \"SKIP_ABLE\"},"
    "  \"mallInfo\": {\"mallEnable\": 1, \"mallUrl\": \"https://shop.example/\"},"
    "  \"otherInfo\": {\"httpTimeout\": 3, \"socketRetryTimes\": 3, \"socketRetryInterval\": 2500, "
    "\"socketHeartInterval\": 15,"
    "                \"socketLostTime\": 30, \"roomRefreshInterval\": 5, \"shareEnable\": 1, \"payLimit\": "
    "60, \"myShare\": 1,"
    "                \"successShare\": 1, \"successShareHasCode\": 0, \"invitationReward\": 20, "
    "\"loginReward\": 5,"
    "                \"urlSharing\": {\"imgUrl\": \"share.png\"}, \"csEnable\": 1, \"fbEnable\": 0, "
    "\"hxAppKey\": \"app#key\","
    "                \"hxTarget\": \"kefu01\", \"hxTenatId\": \"4711\", \"hxWelcome\": \"欢迎\","
    "                \"expressInfo\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"unknownKey\": true},"
    "  \"timeoutInfo\": {\"gameTimeout\": 30, \"waitingForAppointmentTimeout\": 10, "
    "\"waitingForUserTimeout\": 10},"
    "  \"tpInfo\": {\"data\": [\"AAAA\", \"BBBB\"]},"
    "  \"privilegeLevelConfigs\": {\"emojiLevel\": 2}"
    "}";

} // namespace

// The tests share the process's one ConfigModel and nothing resets it between them. Qt Test runs
// the slots in declaration order, so the null checks of the first test hold only while no earlier
// test has filled the model. The other two fill it themselves before they check.
class TestConfigModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupsAreNullUntilTheFirstReply()
    {
        ConfigModel *config = ConfigModel::shareInstance();
        QCOMPARE(ConfigModel::shareInstance(), config);
        QVERIFY(!config->invitationInfo());
        QVERIFY(!config->mallInfo());
        QVERIFY(!config->otherInfo());
        QVERIFY(!config->timeoutInfo());
        QVERIFY(!config->tpInfo());
        // Anything but an object changes nothing.
        config->initWithData(QJsonValue());
        config->initWithData(QJsonArray{1, 2});
        // otherInfo() stands for the other groups here. Still null after both calls, it shows that
        // a refused argument does not even create empty groups, unlike an object that merely lacks
        // a group's key.
        QVERIFY(!config->otherInfo());
    }

    void fillsEveryGroupFromTheReply()
    {
        ConfigModel *config = ConfigModel::shareInstance();
        // initWithData() returns the model it was called on, so a caller can go on with the
        // result.
        QCOMPARE(config->initWithData(QJsonDocument::fromJson(kReplyData).object()), config);
        QCOMPARE(config->invitationInfo()->available().toString(), QStringLiteral("SKIP_ABLE"));
        QCOMPARE(config->mallInfo()->mallEnable().toInt(), 1);
        QCOMPARE(config->mallInfo()->mallUrl().toString(), QStringLiteral("https://shop.example/"));
        FirstModel *other = config->otherInfo();
        QCOMPARE(other->socketRetryTimes().toInt(), 3);
        QCOMPARE(other->socketRetryInterval().toInt(), 2500);
        QCOMPARE(other->socketHeartInterval().toInt(), 15);
        QCOMPARE(other->payLimit().toInt(), 60);
        QCOMPARE(other->urlSharing()[u"imgUrl"].toString(), QStringLiteral("share.png"));
        QCOMPARE(other->expressInfo().toArray().size(), 5);
        QCOMPARE(other->hxTenatId(), QJsonValue(QStringLiteral("4711"))); // kept as delivered: a text
        QCOMPARE(other->hxWelcome().toString(), QStringLiteral("欢迎"));
        QCOMPARE(config->timeoutInfo()->gameTimeout().toInt(), 30);
        // The second argument has parentheses of its own because the preprocessor would split the
        // braced list at its comma.
        QCOMPARE(config->tpInfo()->data().toArray(), (QJsonArray{"AAAA", "BBBB"}));
        // A group has every property, but only its own keys are set.
        QVERIFY(config->timeoutInfo()->socketRetryTimes().isUndefined());
        // Both keys were in the reply, but in other groups: "available" under invitationInfo,
        // "socketRetryTimes" under otherInfo. Undefined here means that no group picks up a
        // neighbour's key.
        QVERIFY(other->available().isUndefined());
    }

    void missingOrMalformedGroupsAreEmptyAndRefilledInPlace()
    {
        ConfigModel *config = ConfigModel::shareInstance();
        // The full reply comes first so that each group holds values which the second reply has to
        // clear.
        config->initWithData(QJsonDocument::fromJson(kReplyData).object());
        // Three cases in one reply: otherInfo has the wrong type, mallInfo is valid but lacks
        // mallUrl, and the remaining groups are missing altogether.
        config->initWithData(
            QJsonObject{{"otherInfo", "not an object"}, {"mallInfo", QJsonObject{{"mallEnable", 0}}}});
        QVERIFY(config->otherInfo());
        // This was 3 after the first reply. A malformed group must lose its old values, not keep
        // them.
        QVERIFY(config->otherInfo()->socketRetryTimes().isUndefined());
        QVERIFY(config->invitationInfo());
        QVERIFY(config->invitationInfo()->available().isUndefined());
        // The first reply left 1 here, which must not survive the second.
        QCOMPARE(config->mallInfo()->mallEnable().toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConfigModel)
#include "tst_configmodel.moc"
