// `make run`: the demo seed and the demo's client settings end on the sign-in choice screen, and the
// demo user signs in through the phone form to the lobby's root screen.
#include "LaunchHarness.h"

#include "app/AppDelegate.h"
#include "lobby/HomeCtrl.h"
#include "services/DataUtil.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginCtrl.h"
#include "signin/SelectLoginCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace clawplay;

class TestE2eLaunchDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_harness.startBackend()); }
    void cleanupTestCase() { m_harness.quit(); }

    void demoEndsOnTheChoiceScreenAndTheDemoUserSignsIn()
    {
        m_harness.resetAll();
        m_harness.launch();
        QTRY_VERIFY(!DataUtil::configMsg().isEmpty());
        QTest::qWait(200);
        auto *choice = m_harness.top<SelectLoginCtrl>();
        QVERIFY(choice);
        QVERIFY(LaunchHarness::alertTexts().isEmpty());
        // The demo's configuration unwrapped with the demo's public key.
        QCOMPARE(DataUtil::wxAppId(), QStringLiteral("wx0123456789abcdef"));

        QTest::mouseClick(choice->normalButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<LoginCtrl>());
        auto *form = m_harness.top<LoginCtrl>();
        form->userField()->getTextFiledView()->setText(QStringLiteral("demo01"));
        form->passwordField()->getTextFiledView()->setText(QStringLiteral("demo1234"));
        QTest::mouseClick(form->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(m_harness.top<HomeCtrl>());
        QCOMPARE(DataUtil::userID(), QStringLiteral("10001"));
    }

private:
    LaunchHarness m_harness{QStringLiteral(CLAWPLAY_DEMO_SEED), QStringLiteral(CLAWPLAY_DEMO_CLIENT_INI)};
};

CLAWPLAY_LAUNCH_TEST_MAIN(TestE2eLaunchDemo)
#include "tst_e2e_launch_demo.moc"
