#pragma once

#include <QString>

#include <optional>

// The local checks of the phone sign-in and registration forms, and the password encryption both use.
class SignInFormCheck final
{
public:
    SignInFormCheck() = delete;

    // The alert a form fault shows: title and message, already in the player's language.
    struct Fault
    {
        QString title;
        QString message;
    };

    // The first fault of the sign-in form, or nothing when the form may be sent.
    static std::optional<Fault> checkLogin(const QString &userName, const QString &password);
    // The first fault of the registration form.
    static std::optional<Fault> checkRegister(const QString &userName, const QString &password);

    // The typing cap of both forms: with every "?" removed, more than 16 UTF-16 units are cut to the first
    // 16 of those; otherwise the text stays as typed, "?" included.
    static QString cappedText(const QString &text);

    // The password as the back-end expects it: RSA (PKCS #1 v1.5) with the configured public key, Base64.
    // Empty when there is no usable key.
    static QString encryptPassword(const QString &password);
};
