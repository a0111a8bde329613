// The invitation gate's skip count per player and its skip controls per configuration rule.
#include "services/DataUtil.h"
#include "signin/InvigationCodeCtrl.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QtTest>

#include "SignInTestSupport.h"

using namespace clawplay;

// Checks the skip count as a plain calculation and the skip controls on a real gate. The count
// rows pass stored JSON text for player "7" and compare the returned object. The control rows
// store a configuration first, then build a gate and load its view, so each row replaces the rule
// left by the previous one.
class InvitationSkipCountTest : public QObject
{
    Q_OBJECT
private slots:
    void nextCount_data();
    void nextCount();
    void skipControlsOnlyWhenSkippable_data();
    void skipControlsOnlyWhenSkippable();
};

namespace {
// Text that does not parse gives an empty object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Counts are kept as strings per player, rise by one and stop at 3. Other players' entries survive
// unless the stored text is unreadable.
void InvitationSkipCountTest::nextCount_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("nothing stored") << "" << object(R"({"7": "1"})");
    QTest::newRow("first skip of a second player") << R"({"8": "2"})" << object(R"({"8": "2", "7": "1"})");
    QTest::newRow("one -> two") << R"({"7": "1"})" << object(R"({"7": "2"})");
    QTest::newRow("two -> three") << R"({"7": "2"})" << object(R"({"7": "3"})");
    QTest::newRow("three stays") << R"({"7": "3"})" << object(R"({"7": "3"})");
    // A numeric 2 is accepted, yet the new count is written as the string "3".
    QTest::newRow("numbers read as counts") << R"({"7": 2})" << object(R"({"7": "3"})");
    QTest::newRow("not JSON: others lost") << "garbage{" << object(R"({"7": "1"})");
}

void InvitationSkipCountTest::nextCount()
{
    QFETCH(QString, stored);
    QFETCH(QJsonObject, expected);
    QCOMPARE(InvigationCodeCtrl::nextSkipCounts(stored, QStringLiteral("7")), expected);
}

// Only SKIP_ABLE offers skipping; an unknown rule behaves like the forced ones.
void InvitationSkipCountTest::skipControlsOnlyWhenSkippable_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("skippable");
    QTest::newRow("SKIP_ABLE") << "SKIP_ABLE" << true;
    QTest::newRow("FORCE_INPUT") << "FORCE_INPUT" << false;
    QTest::newRow("FORCE_SKIP") << "FORCE_SKIP" << false;
    QTest::newRow("unknown") << "LATER" << false;
}

void InvitationSkipCountTest::skipControlsOnlyWhenSkippable()
{
    QFETCH(QString, rule);
    QFETCH(bool, skippable);
    DataUtil::setConfigMsg(QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{QStringLiteral("invitationInfo"), QJsonObject{{QStringLiteral("available"), rule}}}})
            .toJson()));
    InvigationCodeCtrl gate;
    gate.loadViewIfNeeded();
    // Controls that do not apply are null, not merely hidden.
    QCOMPARE(gate.skipButton() != nullptr, skippable);
    QCOMPARE(gate.skipArea() != nullptr, skippable);
    if (skippable) {
        QCOMPARE(gate.skipButton()->text(), QStringLiteral("跳过"));
        // The area starts at x = 275 and ends at 375.
        QCOMPARE(gate.skipArea()->geometry(), QRect(375 - 100, 0, 100, 100));
    }
}

SIGNIN_TEST_MAIN(InvitationSkipCountTest)
#include "tst_invitation_skipcount.moc"
