/*
 * Judges the sign-in and registration forms locally, before anything is sent. Each check returns
 * at its first fault, so the order of the tests decides which alert the player sees: blank fields,
 * then lengths, then an all-digit name, then unwanted characters. The functions keep no state
 * between calls.
 */
#include "signin/SignInFormCheck.h"

#include "platform/core/RsaCrypto.h"
#include "platform/ui/LocalizedStrings.h"
#include "services/RavaveTools.h"

using namespace clawplay;

namespace {
// Both bounds are inclusive and count UTF-16 units: 6 and 15 pass, 5 and 16 fail.
constexpr int MinLength = 6;
constexpr int MaxLength = 15;
// One more than MaxLength, so an overlong entry stays overlong after the cut and badLength()
// refuses it, instead of a shortened text passing as valid.
constexpr int TypingCap = 16;

bool badLength(const QString &text)
{
    return text.size() < MinLength || text.size() > MaxLength;
}

SignInFormCheck::Fault tip(const char *messageKey)
{
    return {localizedString(QStringLiteral("tip")), localizedString(QLatin1String(messageKey))};
}
} // namespace

std::optional<SignInFormCheck::Fault> SignInFormCheck::checkLogin(const QString &userName,
                                                                  const QString &password)
{
    if (RavaveTools::isBlankString(userName) || RavaveTools::isBlankString(password))
        return tip("intput_username_empty");
    if (badLength(userName))
        return tip("intput_username_format_error");
    if (badLength(password))
        return tip("intput_password_format_error");
    // An all-digit name is accepted only as an 11-digit mobile number.
    if (RavaveTools::isPureNumandCharacters(userName) && userName.size() != 11)
        return Fault{QStringLiteral("提示"), QStringLiteral("输入用户名或手机号码格式有误")};
    if (RavaveTools::isHasOtherChar(userName) || RavaveTools::isHasOtherChar(password))
        return tip("intput_username_format_error");
    return std::nullopt;
}

std::optional<SignInFormCheck::Fault> SignInFormCheck::checkRegister(const QString &userName,
                                                                     const QString &password)
{
    if (RavaveTools::isBlankString(password) || RavaveTools::isBlankString(userName))
        return tip("input_not_be_empty");
    if (badLength(userName))
        return tip("intput_username_format_error");
    if (badLength(password))
        return tip("intput_password_format_error");
    // Stricter than sign-in: an 11-digit number, which checkLogin() lets through here, is refused
    // as a new name.
    if (RavaveTools::isPureNumandCharacters(userName))
        return Fault{localizedString(QStringLiteral("tip")),
                     QStringLiteral("用户名不能为纯数字,必须包含一位字母")};
    if (RavaveTools::isHasOtherChar(userName) || RavaveTools::isHasOtherChar(password))
        return tip("intput_username_format_error");
    return std::nullopt;
}

QString SignInFormCheck::cappedText(const QString &text)
{
    QString stripped = text;
    stripped.remove(QLatin1Char('?'));
    // The stripped length decides: 16 letters plus one "?" come back whole at 17 units, while 17
    // letters plus "?" come back as the first 16 letters.
    if (stripped.size() > TypingCap)
        return stripped.left(TypingCap);
    return text;
}

QString SignInFormCheck::encryptPassword(const QString &password)
{
    // A failed encryption yields an empty string, so the caller has to test for that before
    // sending.
    return RsaCrypto::encryptToBase64(password.toUtf8(), RavaveTools::getRSAPublicKey()).value_or(QString());
}
