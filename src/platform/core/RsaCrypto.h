#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace clawplay {

// RSA with a public key (PKCS #1 v1.5 padding) over OpenSSL's EVP interface:
// - encrypt: what the key's owner decrypts with its private key (the sign-in password);
// - recover: undo a private-key transformation ("signature" without a digest) and get the data back
//   (the wrapped outside-service values of the global configuration).
// The key is the Base64 text of its DER form (SubjectPublicKeyInfo, or a bare PKCS #1 RSAPublicKey);
// PEM header and footer lines and line breaks around it are accepted too. No key is built in: callers
// pass the "rsa/publicKey" setting.
//
// Threads: any; nothing is shared between calls.
class RsaCrypto final
{
public:
    RsaCrypto() = delete;

    // Whether `publicKey` parses as an RSA public key.
    static bool isUsableKey(const QString &publicKey);
    // Size of the key's modulus in bytes (128 for a 1024-bit key), 0 when the key is unusable.
    static int blockSize(const QString &publicKey);

    // Encrypts `plain` in chunks of (block size - 11) bytes and returns the encrypted blocks concatenated,
    // Base64 without line breaks. nullopt when the key is unusable or OpenSSL refuses.
    static std::optional<QString> encryptToBase64(const QByteArray &plain, const QString &publicKey);
    static std::optional<QByteArray> encrypt(const QByteArray &plain, const QString &publicKey);

    // Recovers the data of one or more blocks transformed with the private key (the concatenation of
    // each block's recovered bytes). nullopt when the key is unusable, the length is not a whole number
    // of blocks, or a block does not recover.
    static std::optional<QByteArray> recover(const QByteArray &transformed, const QString &publicKey);
    // As recover(), from Base64 text.
    static std::optional<QByteArray> recoverFromBase64(const QString &base64, const QString &publicKey);

    // The DER bytes of a key text (Base64 with or without PEM lines); empty when it is not Base64.
    static QByteArray keyDer(const QString &publicKey);
};

} // namespace clawplay
