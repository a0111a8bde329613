// The local checks of the phone sign-in and registration forms, the typing cap of their input widget and
// the password encryption.
#include "platform/core/AppConfig.h"
#include "platform/ui/LocalizedStrings.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "signin/CustomTextFiled.h"
#include "signin/LoginCtrl.h"
#include "signin/RegisterCtrl.h"
#include "signin/SignInFormCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "SignInTestSupport.h"

using namespace clawplay;

// Checks the local rules of the phone sign-in and registration forms, first as pure functions and
// then through real widgets and controllers. Qt Test runs each slot that has a "_data" partner
// once per table row, and expectedMessage() turns the row's last column into the text the form
// should show. The rows also pin the order of the checks, since some inputs break two rules at
// once. The later tests share the AppConfig key, so each test that depends on it sets it first
// instead of trusting what the previous one left.
class PhoneLoginFormsTest : public QObject
{
    Q_OBJECT
private slots:
    void loginChecks_data();
    void loginChecks();
    void registerChecks_data();
    void registerChecks();
    void typingCap_data();
    void typingCap();
    void pastedTextIsCapped();
    void iconFollowsEditing();
    void passwordIsEncryptedWithTheConfiguredKey();
    void withoutKeyTheFormsSendNothing();
};

namespace {
// Stands for "no fault" in the tables: faultMessage() gives a null QString for an absent fault,
// and that compares equal to the empty text.
const char *const Fine = "";
const QString Mobile = QStringLiteral("输入用户名或手机号码格式有误");
const QString Digits = QStringLiteral("用户名不能为纯数字,必须包含一位字母");

// What a form shows for a fault: a localised key, a built-in text, or nothing ("").
QString expectedMessage(const QString &expected)
{
    // Only keys may go through the lookup. The empty text and the two built-in texts are compared
    // as they stand.
    if (expected.isEmpty() || expected == Mobile || expected == Digits)
        return expected;
    return localizedString(expected);
}

QString faultMessage(const std::optional<SignInFormCheck::Fault> &fault)
{
    return fault ? fault->message : QString();
}
} // namespace

void PhoneLoginFormsTest::loginChecks_data()
{
    // The column names and types must match the QFETCH calls in loginChecks(). The plain literals
    // in the rows are stored as QString, so they fit these columns.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid name") << "player1"
                                << "abc123" << Fine;
    // Eleven digits are accepted as a sign-in name, although seven digits are refused below and
    // registration refuses both six and eleven.
    QTest::newRow("11-digit mobile") << "13800000001"
                                     << "abc123" << Fine;
    // Three spaces count as blank, so the "empty" key is expected and not the format error.
    QTest::newRow("blank name") << "   "
                                << "abc123"
                                << "intput_username_empty";
    // A blank password is reported under the same user-name key as a blank name.
    QTest::newRow("blank password") << "player1"
                                    << ""
                                    << "intput_username_empty";
    // "12345" is both too short and all digits. The format key is expected, so the length has to
    // be tested before the digits.
    QTest::newRow("5-digit name: length first") << "12345"
                                                << "abc123"
                                                << "intput_username_format_error";
    // Ten letters and six digits make 16 characters, which is already too long for a name.
    QTest::newRow("16-char name") << "abcdefghij123456"
                                  << "abc123"
                                  << "intput_username_format_error";
    // Five characters are refused while "abc123" with six passes, so six is the shortest password.
    QTest::newRow("short password") << "player1"
                                    << "abc12"
                                    << "intput_password_format_error";
    // Seven digits pass the length test but are not an 11-digit number, which leads to the
    // built-in text.
    QTest::newRow("7-digit name") << "1234567"
                                  << "abc123" << Mobile;
    // Seven characters is a valid length, as "player1" shows, so the space itself causes the
    // refusal: the name is not trimmed first.
    QTest::newRow("leading space") << " abc123"
                                   << "abc123"
                                   << "intput_username_format_error";
    QTest::newRow("underscore in name") << "play_er1"
                                        << "abc123"
                                        << "intput_username_format_error";
    // The password has a valid length of six, so the "!" is what is refused, and the key for it is
    // the user-name one.
    QTest::newRow("bang in password: user-name key") << "player1"
                                                     << "abc12!"
                                                     << "intput_username_format_error";
}

void PhoneLoginFormsTest::loginChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const auto fault = SignInFormCheck::checkLogin(user, password);
    QCOMPARE(faultMessage(fault), expectedMessage(message));
    // QCOMPARE ends the row on a mismatch, so when Mobile is expected a fault surely exists here
    // and may be dereferenced. This one fault has a fixed title; the others use the localised
    // "tip".
    if (message == Mobile)
        QCOMPARE(fault->title, QStringLiteral("提示"));
    else if (fault)
        QCOMPARE(fault->title, localizedString(QStringLiteral("tip")));
}

void PhoneLoginFormsTest::registerChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << "newbie7"
                           << "abc123" << Fine;
    // Registration has one key for a blank name and a blank password, unlike the sign-in form, and
    // a single space counts as blank.
    QTest::newRow("blank password") << "newbie7"
                                    << " "
                                    << "input_not_be_empty";
    QTest::newRow("blank name") << ""
                                << "abc123"
                                << "input_not_be_empty";
    // As at sign-in, the length fault wins over the all-digits fault.
    QTest::newRow("5-digit name") << "12345"
                                  << "abc123"
                                  << "intput_username_format_error";
    QTest::newRow("long password") << "newbie7"
                                   << "abcdefghij123456"
                                   << "intput_password_format_error";
    QTest::newRow("6 digits") << "123456"
                              << "abc123" << Digits;
    // An 11-digit number is a valid name at sign-in but not here, where at least one letter is
    // needed.
    QTest::newRow("11 digits") << "13800000001"
                               << "abc123" << Digits;
    QTest::newRow("bang in password") << "newbie7"
                                      << "abc12!"
                                      << "intput_username_format_error";
}

void PhoneLoginFormsTest::registerChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const auto fault = SignInFormCheck::checkRegister(user, password);
    QCOMPARE(faultMessage(fault), expectedMessage(message));
    if (fault)
        QCOMPARE(fault->title, localizedString(QStringLiteral("tip")));
}

void PhoneLoginFormsTest::typingCap_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The plain case: of 20 characters the first 16 stay.
    QTest::newRow("20 chars") << "abcdefghijklmnopqrst"
                              << "abcdefghijklmnop";
    QTest::newRow("5 with ?") << "ab?cd"
                              << "ab?cd";
    // Eight letters, the "?" and eight more letters make 17 characters. Without the "?" there are
    // 16, and the text is kept whole.
    QTest::newRow("17 with one ?") << "abcdefgh?ijklmnop"
                                   << "abcdefgh?ijklmnop";
    // One letter more leaves 17 without the "?". Now the "?" is dropped as well as the final "q",
    // so 16 letters remain.
    QTest::newRow("18 with one ?") << "abcdefgh?ijklmnopq"
                                   << "abcdefghijklmnop";
    QTest::newRow("16 exactly") << "abcdefghijklmnop"
                                << "abcdefghijklmnop";
}

void PhoneLoginFormsTest::typingCap()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(SignInFormCheck::cappedText(typed), kept);
}

void PhoneLoginFormsTest::pastedTextIsCapped()
{
    CustomTextFiled field(QRect(0, 0, 325, 45), QStringLiteral("register_username.png"),
                          QStringLiteral("register_username.png"), QStringLiteral("name"), false, false);
    field.show();
    QLineEdit *edit = field.getTextFiledView();
    edit->setFocus();
    // Pasting brings all 20 characters in one step, a different route from the typed keys below.
    // The test overwrites the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("abcdefghijklmnopqrst"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.getTextFiledValue(), QStringLiteral("abcdefghijklmnop"));

    // Without this the 16 characters kept from the paste would still fill the field.
    edit->clear();
    // The same 18 characters as in typingCap_data(), but one key at a time, so the cap meets each
    // intermediate text and must still end at the same 16 letters.
    QTest::keyClicks(edit, QStringLiteral("abcdefgh?ijklmnopq"));
    QCOMPARE(field.getTextFiledValue(), QStringLiteral("abcdefghijklmnop"));
}

void PhoneLoginFormsTest::iconFollowsEditing()
{
    QWidget host;
    // The two pictures are the resting and the editing icon, told apart by name below. The host is
    // the parent and deletes the field.
    auto *field = new CustomTextFiled(QRect(0, 0, 325, 45), QStringLiteral("register_username.png"),
                                      QStringLiteral("modify_input_new_password.png"), QStringLiteral("name"),
                                      true, true, &host);
    // A second widget that can take the focus, so that editing can end without closing the window.
    auto *other = new QLineEdit(&host);
    other->setGeometry(0, 60, 100, 20);
    host.resize(325, 100);
    host.show();
    host.activateWindow();
    // Keyboard focus is only given inside an active window, so the focus checks below would time
    // out without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    other->setFocus();
    QTRY_COMPARE(field->currentIcon(), QStringLiteral("register_username.png"));

    // A tap anywhere on the widget starts editing and lights the icon.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(field->getTextFiledView()->hasFocus());
    QCOMPARE(field->currentIcon(), QStringLiteral("modify_input_new_password.png"));
    other->setFocus();
    QTRY_COMPARE(field->currentIcon(), QStringLiteral("register_username.png"));

    // The show/hide toggle flips secure entry.
    QCOMPARE(field->getTextFiledView()->echoMode(), QLineEdit::Password);
    // Two clicks are needed to show a toggle: the first reveals the text, the second must mask it
    // again.
    QTest::mouseClick(field->showPwdButton(), Qt::LeftButton);
    QCOMPARE(field->getTextFiledView()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(field->showPwdButton(), Qt::LeftButton);
    QCOMPARE(field->getTextFiledView()->echoMode(), QLineEdit::Password);
}

void PhoneLoginFormsTest::passwordIsEncryptedWithTheConfiguredKey()
{
    // The configuration is shared by the whole program, so the key is cleared first. Without a key
    // the result is an empty text, which callers can take as the failure.
    AppConfig::instance().setValue(QStringLiteral("rsa/publicKey"), QString());
    QVERIFY(SignInFormCheck::encryptPassword(QStringLiteral("abc123")).isEmpty());

    const QString key = QStringLiteral("MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDI0D7LqcTKTlLHDb4Hp9mOWVrLevXYx"
                                       "H05fLjerll543IYTu8Jqz0HhkdvJu33iY"
                                       "XUHdzuVTQBY4ietgZefJEHs4Xs9QJH6iNuphHfxB82iKD68woUlbJdJhzRDrv7z95orlz"
                                       "pdjQUxYyrBwk23qb6iDi/ziQUrG0w2krB"
                                       "6FD76wIDAQAB");
    AppConfig::instance().setValue(QStringLiteral("rsa/publicKey"), key);
    const QString first = SignInFormCheck::encryptPassword(QStringLiteral("abc123"));
    const QString second = SignInFormCheck::encryptPassword(QStringLiteral("abc123"));
    // One 128-byte block, Base64 without line breaks; random padding makes each encryption differ.
    QCOMPARE(QByteArray::fromBase64(first.toLatin1()).size(), 128);
    // 128 bytes give 172 Base64 characters, long enough for an encoder that wraps its lines to
    // have inserted a break.
    QVERIFY(!first.contains(QLatin1Char('\n')));
    QVERIFY(first != second);
}

void PhoneLoginFormsTest::withoutKeyTheFormsSendNothing()
{
    // Declared before both controllers, so it is destroyed after them.
    Window window; // the phone window the alerts are drawn in
    window.show();
    // Needed because the previous test leaves a key in the configuration.
    AppConfig::instance().setValue(QStringLiteral("rsa/publicKey"), QString());
    LoginCtrl login;
    login.loadViewIfNeeded();
    // Both values pass the checks in loginChecks_data(), so the missing key is the only thing left
    // to stop the form.
    login.userField()->getTextFiledView()->setText(QStringLiteral("player1"));
    login.passwordField()->getTextFiledView()->setText(QStringLiteral("abc123"));
    login.loginButtonAction();
    // There is no wait before this search, so the alert has to appear within the button action
    // itself.
    QVERIFY(signintest::findAlert(localizedString(QStringLiteral("password_encrypt_fail"))));
    // Otherwise the search after the registration could find the alert of the sign-in form.
    signintest::closeAlerts();

    RegisterCtrl reg;
    reg.loadViewIfNeeded();
    reg.userField()->getTextFiledView()->setText(QStringLiteral("player1"));
    reg.passwordField()->getTextFiledView()->setText(QStringLiteral("abc123"));
    reg.registerButtonAction();
    QVERIFY(signintest::findAlert(localizedString(QStringLiteral("password_encrypt_fail"))));
    signintest::closeAlerts();
    // With an empty text the two searches above would not show which alert was found.
    QVERIFY(!localizedString(QStringLiteral("password_encrypt_fail")).isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it.
SIGNIN_TEST_MAIN(PhoneLoginFormsTest)
#include "tst_phonelogin_forms.moc"
