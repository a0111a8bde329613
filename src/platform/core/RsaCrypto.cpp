/*
 * Turns a key text into an OpenSSL key and runs public-key operations on longer data one
 * modulus-sized block at a time. The operations that need a key parse it anew through
 * loadPublicKey, and no key or context is kept between calls. The Base64 variants only convert
 * text around encrypt and recover. A failure in one block discards the blocks already done, so
 * callers get the whole result or nullopt.
 */
#include "platform/core/RsaCrypto.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace clawplay {

namespace {

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

// The least room that PKCS #1 v1.5 encryption padding takes in a block: a 128-byte modulus leaves
// 117 bytes for data.
constexpr int kPkcs1Overhead = 11;

PkeyPtr loadPublicKey(const QString &publicKey)
{
    const QByteArray der = RsaCrypto::keyDer(publicKey);
    if (der.isEmpty())
        return {};
    auto data = reinterpret_cast<const unsigned char *>(der.constData());
    // The d2i functions advance the pointer they are given, so `p` moves while `data` keeps the
    // start for a second attempt.
    const unsigned char *p = data;
    PkeyPtr key(d2i_PUBKEY(nullptr, &p, der.size()));
    if (!key) {
        p = data;
        key.reset(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, der.size()));
    }
    // A SubjectPublicKeyInfo can also hold another kind of key, such as an elliptic-curve one;
    // refusing it here lets callers rely on RSA padding and a modulus size.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        key.reset();
    return key;
}

CtxPtr makeContext(EVP_PKEY *key)
{
    return CtxPtr(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
}

} // namespace

QByteArray RsaCrypto::keyDer(const QString &publicKey)
{
    QString text = publicKey;
    static const QRegularExpression pemLine(QStringLiteral("-----[A-Z ]+-----"));
    text.remove(pemLine);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    text.remove(blanks);
    if (text.isEmpty())
        return {};
    // Decoding is strict: a single character outside the Base64 alphabet gives an empty result,
    // which is why marker lines and whitespace are removed first.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool RsaCrypto::isUsableKey(const QString &publicKey)
{
    return loadPublicKey(publicKey) != nullptr;
}

int RsaCrypto::blockSize(const QString &publicKey)
{
    const PkeyPtr key = loadPublicKey(publicKey);
    return key ? EVP_PKEY_get_size(key.get()) : 0;
}

std::optional<QByteArray> RsaCrypto::encrypt(const QByteArray &plain, const QString &publicKey)
{
    const PkeyPtr key = loadPublicKey(publicKey);
    if (!key)
        return std::nullopt;
    const int block = EVP_PKEY_get_size(key.get());
    const int chunk = block - kPkcs1Overhead;
    // With no room for data, `offset` would not move forward in the loop below.
    if (chunk <= 0)
        return std::nullopt;
    const CtxPtr ctx = makeContext(key.get());
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return std::nullopt;

    QByteArray out;
    // An empty text still makes one block, so that the receiver gets something to decrypt.
    qsizetype offset = 0;
    // With a 128-byte block, 200 bytes of input are cut into 117 and 83 and give 256 bytes of
    // output; exactly 117 bytes give one block, with no empty one after it.
    do {
        const QByteArray part = plain.mid(offset, chunk);
        // Read as the room in the buffer and overwritten with the bytes written, so it is set
        // again for each block.
        size_t length = static_cast<size_t>(block);
        QByteArray encrypted(block, Qt::Uninitialized);
        if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(encrypted.data()), &length,
                             reinterpret_cast<const unsigned char *>(part.constData()),
                             static_cast<size_t>(part.size())) <= 0)
            return std::nullopt;
        encrypted.truncate(static_cast<qsizetype>(length));
        out += encrypted;
        offset += chunk;
    } while (offset < plain.size());
    return out;
}

std::optional<QString> RsaCrypto::encryptToBase64(const QByteArray &plain, const QString &publicKey)
{
    const auto encrypted = encrypt(plain, publicKey);
    if (!encrypted)
        return std::nullopt;
    return QString::fromLatin1(encrypted->toBase64());
}

std::optional<QByteArray> RsaCrypto::recover(const QByteArray &transformed, const QString &publicKey)
{
    const PkeyPtr key = loadPublicKey(publicKey);
    if (!key)
        return std::nullopt;
    const int block = EVP_PKEY_get_size(key.get());
    // The test for a positive block size comes first because the remainder divides by it. Empty
    // input is refused, although encrypt accepts an empty text.
    if (block <= 0 || transformed.isEmpty() || transformed.size() % block != 0)
        return std::nullopt;
    const CtxPtr ctx = makeContext(key.get());
    // No digest is set on the context, so each block yields the bare bytes left after the padding
    // is removed.
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return std::nullopt;

    QByteArray out;
    for (qsizetype offset = 0; offset < transformed.size(); offset += block) {
        size_t length = static_cast<size_t>(block);
        QByteArray recovered(block, Qt::Uninitialized);
        if (EVP_PKEY_verify_recover(ctx.get(), reinterpret_cast<unsigned char *>(recovered.data()), &length,
                                    reinterpret_cast<const unsigned char *>(transformed.constData() + offset),
                                    static_cast<size_t>(block)) <= 0)
            return std::nullopt;
        // The padding is gone, so the data is shorter than the block; this cuts off the unwritten
        // tail.
        recovered.truncate(static_cast<qsizetype>(length));
        out += recovered;
    }
    return out;
}

std::optional<QByteArray> RsaCrypto::recoverFromBase64(const QString &base64, const QString &publicKey)
{
    // Only whitespace at the ends is tolerated here; a line break inside the text makes the
    // decoding fail.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return recover(*decoded, publicKey);
}

} // namespace clawplay
