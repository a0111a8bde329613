/*
 * Serves the sign-in side of the back-end: version and configuration, password login and
 * registration, WeChat and QQ sign-in, invitations and logout. Passwords arrive encrypted with the
 * public key and are opened with the private key, which also wraps the outside-service values in
 * the configuration. Accounts, WeChat codes and tokens live in the server's state, and the
 * Accounts class finds and edits the "users" array there. The sign-in paths first establish who
 * the user is and then go through signInData(), which opens the session. WeChat takes two steps:
 * the token exchange records a token that "user/wxlogin" later looks up.
 */
#include "SignInApi.h"

#include "LobbyApi.h"

#include "BackendServer.h"
#include "Ledger.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace backend {

namespace {

const QString kWxTokenInvalid = QStringLiteral("01-108-128");
const QString kQqTokenInvalid = QStringLiteral("01-108-130");

QString tokenText()
{
    // Id128 writes the UUID as 32 hexadecimal digits without braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// ---- RSA with the server's private key -------------------------------------------------------------

struct PkeyDeleter
{
    // OpenSSL objects are released through their own free functions, since their types are opaque
    // here and delete cannot be used on them.
    void operator()(EVP_PKEY *pkey) const { EVP_PKEY_free(pkey); }
};
struct CtxDeleter
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyPtr = std::shared_ptr<EVP_PKEY>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

// Reads the key from the file named in the environment variable, or from the test key in the seed
// directory. A failure is reported on stderr and gives a null pointer, not an abort: the server
// still starts, but password login and registration are refused and the configuration carries an
// empty "data" array.
PkeyPtr loadPrivateKey()
{
    QString file = qEnvironmentVariable("CLAWPLAY_BACKEND_RSA_KEY");
    if (file.isEmpty())
        file = QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/signin-test-key.pem");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clawplay-backend: no RSA private key at %s\n", qPrintable(file));
        return {};
    }
    const QByteArray pem = in.readAll();
    // The memory BIO reads straight from the buffer without copying it, so "pem" has to stay alive
    // and unchanged until the key is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!pkey) {
        std::fprintf(stderr, "clawplay-backend: cannot read the RSA private key %s\n", qPrintable(file));
        return {};
    }
    // The caller owns the parsed key. The shared pointer lets several request handlers hold it,
    // and the last one to go frees it.
    return PkeyPtr(pkey, PkeyDeleter());
}

// Transforms each chunk of (block - 11) bytes with the private key (PKCS #1 v1.5, no digest), so that the
// holder of the public key recovers it; one Base64 text per chunk.
QJsonArray wrapWithPrivateKey(EVP_PKEY *pkey, const QByteArray &plain)
{
    QJsonArray out;
    if (!pkey)
        return out;
    // For a 2048-bit key the block is 256 bytes and the chunk 245, since this padding takes at
    // least 11 bytes. A text of 300 bytes is split into 245 and 55 and gives two Base64 texts.
    const int block = EVP_PKEY_get_size(pkey);
    const int chunk = block - 11;
    CtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    // No signature digest is set on the context, so the bytes are padded and transformed as they
    // are. With a digest set, the input would have to be exactly one digest long and could not
    // carry text.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return out;
    for (qsizetype offset = 0; offset < plain.size(); offset += chunk) {
        // mid() stops at the end of the data, so the last chunk may be shorter than the others.
        const QByteArray part = plain.mid(offset, chunk);
        QByteArray signature(block, Qt::Uninitialized);
        // Goes in as the size of the buffer and comes back as the bytes written, so it must be set
        // anew for each chunk.
        size_t length = static_cast<size_t>(block);
        // One failing chunk discards the whole result; a partial list would decode to a truncated
        // text.
        if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(part.constData()),
                          static_cast<size_t>(part.size())) <= 0)
            return {};
        signature.truncate(static_cast<qsizetype>(length));
        out.append(QString::fromLatin1(signature.toBase64()));
    }
    return out;
}

// Decrypts the Base64 text of blocks encrypted with the public key; nullopt when it does not decrypt.
std::optional<QByteArray> decryptWithPrivateKey(EVP_PKEY *pkey, const QString &base64)
{
    if (!pkey)
        return std::nullopt;
    // With the abort option a character outside the Base64 alphabet makes the decoding fail, where
    // the default would skip it and carry on.
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Points into "decoded", which therefore has to stay in scope until the last block is read.
    const QByteArray *data = decoded ? &*decoded : nullptr;
    const int block = EVP_PKEY_get_size(pkey);
    // The input must be one or more full blocks. With a 2048-bit key, 512 bytes are two blocks,
    // while 300 bytes are refused.
    if (!data || data->isEmpty() || data->size() % block != 0)
        return std::nullopt;
    CtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return std::nullopt;
    QByteArray out;
    for (qsizetype offset = 0; offset < data->size(); offset += block) {
        QByteArray plain(block, Qt::Uninitialized);
        size_t length = static_cast<size_t>(block);
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length,
                             reinterpret_cast<const unsigned char *>(data->constData() + offset),
                             static_cast<size_t>(block)) <= 0)
            return std::nullopt;
        // The padding is gone from the result, so each block's text is shorter than the buffer.
        // Without the cut, uninitialized bytes would end up in the password.
        plain.truncate(static_cast<qsizetype>(length));
        out += plain;
    }
    return out;
}

// ---- Defaults of the state ------------------------------------------------------------------------

QJsonObject defaultVersion()
{
    // Sent when the state has no "version" object. A configured object replaces this one as a
    // whole, so fields missing there are not filled in from here.
    return {{key("version"), QStringLiteral("1.0.0")},
            {key("updateUrl"), QStringLiteral("https://apps.clawplay.invalid/clawplay")},
            {key("forceUpdate"), 0},
            {key("content"), QStringLiteral("1. 优化了游戏体验\n2. 修复了一些问题")}};
}

QJsonObject defaultConfig()
{
    // The notes are sent as separate lines in "expressInfo", in this order.
    const QJsonArray express{QStringLiteral("1. 满两个娃娃可免邮寄送"),
                             QStringLiteral("2. 申请后三个工作日内发货"), QStringLiteral("3. 偏远地区不包邮"),
                             QStringLiteral("客服工作时间"), QStringLiteral("每天 9:00-18:00")};
    // Taken when "globalConfig" is not an object in the state, again without merging the two.
    // "tpInfo" is absent because the handler adds it to either variant.
    return {
        {key("invitationInfo"), QJsonObject{{key("available"), QStringLiteral("SKIP_ABLE")}}},
        {key("mallInfo"), QJsonObject{{key("mallEnable"), 0}, {key("mallUrl"), QString()}}},
        {key("otherInfo"), QJsonObject{{key("httpTimeout"), 3},
                                       {key("socketRetryTimes"), 3},
                                       {key("socketRetryInterval"), 2000},
                                       {key("socketHeartInterval"), 10},
                                       {key("shareEnable"), 1},
                                       {key("payLimit"), 10},
                                       {key("myShare"), 1},
                                       {key("successShare"), 1},
                                       {key("successShareHasCode"), 1},
                                       {key("invitationReward"), 10},
                                       {key("loginReward"), 5},
                                       {key("urlSharing"), QJsonObject{{key("imgUrl"), QString()}}},
                                       {key("csEnable"), 1},
                                       {key("fbEnable"), 1},
                                       {key("hxAppKey"), QStringLiteral("demo#clawplay")},
                                       {key("hxTarget"), QStringLiteral("kefu01")},
                                       {key("hxTenatId"), 10000},
                                       {key("hxWelcome"), QStringLiteral("您好，请问有什么可以帮您？")},
                                       {key("expressInfo"), express}}},
        {key("timeoutInfo"), QJsonObject{{key("gameTimeout"), 30},
                                         {key("waitingForAppointmentTimeout"), 10},
                                         {key("waitingForUserTimeout"), 10}}},
        {key("privilegeLevelConfigs"), QJsonObject{{key("emojiLevel"), 0}}},
    };
}

// Outside-service values of the demo: made-up identifiers that reach no real service.
QJsonObject defaultTpValues()
{
    // These values do not go out in plain form: "misc/global/config" turns the object into compact
    // JSON and wraps it with the private key.
    return {{key("qqAppId"), QStringLiteral("1000000001")},
            {key("qqAppKey"), QStringLiteral("DemoQqKey0000001")},
            {key("sinaAppId"), QStringLiteral("2000000002")},
            {key("sinaAppKey"), QStringLiteral("0123456789abcdef0123456789abcdef")},
            {key("wxAppId"), QStringLiteral("wx0123456789abcdef")},
            {key("wxAppSecret"), QStringLiteral("fedcba9876543210fedcba9876543210")},
            {key("qomziPayId"), QStringLiteral("demo-pay-0001")}};
}

// ---- Accounts -------------------------------------------------------------------------------------

class Accounts
{
public:
    // Keeps a reference to the server and no copy of the accounts, so the lookups also see users
    // that were replaced by a reset.
    explicit Accounts(BackendServer &server) : m_server(server) {}

    // Gives a copy, so changing the returned array has no effect on the state; writes go through
    // update() and create().
    QJsonArray all() const { return m_server.state().value(key("users")).toArray(); }

    // Returns the position of the first match, or -1. An index stays usable as long as the array
    // keeps its order, so handlers look it up per request and do not store it.
    int find(const std::function<bool(const QJsonObject &)> &match) const
    {
        const QJsonArray users = all();
        for (int i = 0; i < users.size(); ++i) {
            if (match(users.at(i).toObject()))
                return i;
        }
        return -1;
    }
    int findByField(const QString &field, const QString &value) const
    {
        // An account without the field reads as an empty text, so an empty search value would
        // match the first such account. Refusing it here covers every caller, for instance a login
        // without a name.
        if (value.isEmpty())
            return -1;
        return find([&](const QJsonObject &u) { return text(u.value(field)) == value; });
    }
    QJsonObject at(int index) const { return all().at(index).toObject(); }
    // Overwrites the named fields and leaves the others as they are. The index must come from a
    // successful lookup, since it is not checked here.
    void update(int index, const QJsonObject &changes)
    {
        QJsonArray users = all();
        QJsonObject user = users.at(index).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            user.insert(it.key(), it.value());
        users.replace(index, user);
        m_server.state().insert(key("users"), users);
    }
    // Adds an account with the next free numeric id; returns its index.
    int create(QJsonObject user)
    {
        QJsonArray users = all();
        // One above the highest id, and at least 10001: users 10001 and 10007 make the next one
        // 10008. An id that is not a number converts to 0 and does not affect the result.
        qint64 next = 10001;
        for (const QJsonValue &u : users)
            next = std::max(next, text(u.toObject().value(key("userId"))).toLongLong() + 1);
        const QString id = QString::number(next);
        user.insert(key("userId"), id);
        // Set whatever the caller passed, unlike "coins" and "points", which keep a value given by
        // the caller.
        user.insert(key("invited"), 0);
        if (!user.contains(key("coins")))
            user.insert(key("coins"), 0);
        if (!user.contains(key("points")))
            user.insert(key("points"), 0);
        users.append(user);
        m_server.state().insert(key("users"), users);
        // The account was appended last, so this is its index and can go straight into
        // signInData().
        return static_cast<int>(users.size() - 1);
    }

    static QString text(const QJsonValue &value)
    {
        if (value.isString())
            return value.toString();
        // State values may hold ids and phone numbers as text or as numbers, and this makes both
        // comparable. Fifteen significant digits keep them whole; with the default of six, 1234567
        // would become "1.23457e+06". Booleans, null and missing values give an empty text.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 15);
        return {};
    }

    // The "data" of a successful sign-in, with a fresh session.
    QJsonObject signInData(int index)
    {
        // A copy taken before the update below, so the new invitation code does not appear in it
        // and is carried in "code" instead.
        const QJsonObject u = at(index);
        const QString userId = text(u.value(key("userId")));
        const QString uuid = m_server.createSession(userId);
        QString code = text(u.value(key("invitationCode")));
        if (code.isEmpty()) {
            // User 10001 gets the code "810001". It is stored at once because "user/invite" finds
            // the inviter by this field, and later sign-ins return the same code.
            code = QStringLiteral("8") + userId;
            update(index, {{key("invitationCode"), code}});
        }
        // An account without "loginReward" gets an explicit null here, so the "userRewardInfo"
        // field is present either way.
        const QJsonValue reward =
            u.contains(key("loginReward"))
                ? QJsonValue(QJsonObject{{key("loginReward"), u.value(key("loginReward"))}})
                : QJsonValue(QJsonValue::Null);
        // Missing fields are replaced in the reply without being written back: the user name falls
        // back to the phone number, the nickname to a fixed word plus the user id, the level to 1
        // and the amounts to 0.
        QJsonObject data{
            {key("invited"), u.value(key("invited")).toInt(0)},
            {key("userName"), u.value(key("userName")).toString(text(u.value(key("phone"))))},
            {key("isUserWeekStar"), 0},
            {key("scores"), u.value(key("points")).toInt(0)},
            {key("uuid"), uuid},
            {key("userId"), userId},
            {key("nickName"), u.value(key("nickName")).toString(QStringLiteral("玩家") + userId)},
            {key("newLevel"), u.value(key("level")).toInt(1)},
            {key("coins"), u.value(key("coins")).toInt(0)},
            {key("needWealth"), 100},
            {key("invitationCode"), code},
            {key("userRewardInfo"), reward}};
        // The avatar and the phone number are left out when the account has none, not sent as
        // empty values.
        if (u.contains(key("avatar")))
            data.insert(key("avatar"), u.value(key("avatar")));
        if (!text(u.value(key("phone"))).isEmpty())
            data.insert(key("cellPhone"), text(u.value(key("phone"))));
        return data;
    }

private:
    BackendServer &m_server;
};

QJsonObject stateObject(BackendServer &server, const char *name)
{
    // A missing or differently typed entry gives an empty object, so callers can look up keys
    // without checking first. It is a copy and has to be inserted back after a change.
    return server.state().value(key(name)).toObject();
}

Reply failWithoutErrors()
{
    // A "FAIL" with an empty error array, which "user/qqcheck" uses to tell an unknown account
    // from a refused token.
    return Reply::json(QJsonObject{{key("status"), QStringLiteral("FAIL")}, {key("error"), QJsonArray()}});
}

} // namespace

void registerSignIn(BackendServer &server)
{
    // Loaded once at registration, so a changed key file takes effect at the next start. The
    // handlers capture the key and the accounts as shared pointers and keep them alive after this
    // function returns.
    const PkeyPtr privateKey = loadPrivateKey();
    auto accounts = std::make_shared<Accounts>(server);

    server.api(QStringLiteral("version/check"), [&server](const Request &) {
        const QJsonValue version = server.state().value(key("version"));
        return Reply::ok(version.isObject() ? version.toObject() : defaultVersion());
    });

    server.api(QStringLiteral("device/submit"), [&server](const Request &request) {
        QJsonArray devices = server.state().value(key("devices")).toArray();
        devices.append(request.json());
        // Keeps the latest 100 submissions by dropping the oldest from the front.
        while (devices.size() > 100)
            devices.removeFirst();
        server.state().insert(key("devices"), devices);
        return Reply::ok();
    });

    server.api(QStringLiteral("misc/global/config"), [&server, privateKey](const Request &) {
        const QJsonValue configured = server.state().value(key("globalConfig"));
        QJsonObject data = configured.isObject() ? configured.toObject() : defaultConfig();
        const QJsonValue tp = server.state().value(key("tpValues"));
        const QJsonObject values = tp.isObject() ? tp.toObject() : defaultTpValues();
        // Compact JSON keeps the text short, which means fewer chunks to transform.
        const QByteArray plain = QJsonDocument(values).toJson(QJsonDocument::Compact);
        // Put in after the configuration is chosen, so it replaces a "tpInfo" that "globalConfig"
        // may already hold. The holder of the public key gets the JSON back by recovering each
        // chunk and joining them in order.
        data.insert(key("tpInfo"), QJsonObject{{key("data"), wrapWithPrivateKey(privateKey.get(), plain)}});
        return Reply::ok(data);
    });

    server.api(QStringLiteral("misc/home/ad/get"), [&server](const Request &) {
        const QJsonValue ad = server.state().value(key("ad"));
        // With no ad in the state the reply carries null; otherwise the value goes through
        // expandWebBase() first.
        return Reply::ok(ad.isUndefined() ? QJsonValue(QJsonValue::Null) : expandWebBase(server, ad));
    });

    server.api(QStringLiteral("user/login"), [accounts, privateKey](const Request &request) {
        const QJsonObject body = request.json();
        const QString name = body.value(key("loginName")).toString();
        const auto password = decryptWithPrivateKey(privateKey.get(), body.value(key("password")).toString());
        // The login name is tried as a user name first and as a phone number second, so a user
        // name wins if both exist.
        int index = accounts->findByField(key("userName"), name);
        if (index < 0)
            index = accounts->findByField(key("phone"), name);
        // The order of the tests matters: the index and the optional must both be valid before the
        // last comparison uses them. An unknown name and a wrong password get the same answer.
        if (index < 0 || !password ||
            QString::fromUtf8(*password) != Accounts::text(accounts->at(index).value(key("password"))))
            return Reply::fail(QStringLiteral("用户名或密码错误"), QStringLiteral("01-101-001"));
        return Reply::ok(accounts->signInData(index));
    });

    server.api(QStringLiteral("user/register"), [accounts, privateKey](const Request &request) {
        const QJsonObject body = request.json();
        const QString name = body.value(key("userName")).toString();
        const auto password = decryptWithPrivateKey(privateKey.get(), body.value(key("password")).toString());
        // The empty password needs its own test because an empty text can be encrypted and
        // decrypted successfully.
        if (name.isEmpty() || !password || password->isEmpty())
            return Reply::fail(QStringLiteral("注册信息不完整"), QStringLiteral("01-102-002"));
        // The name must be free in both fields because login searches both. If it matched another
        // account's phone number, that number would lead to the new account, as user names are
        // tried first.
        if (accounts->findByField(key("userName"), name) >= 0 ||
            accounts->findByField(key("phone"), name) >= 0)
            return Reply::fail(QStringLiteral("用户名已存在"), QStringLiteral("01-102-001"));
        // No session is opened here; the client signs in afterwards through "user/login".
        accounts->create({{key("userName"), name}, {key("password"), QString::fromUtf8(*password)}});
        return Reply::ok();
    });

    // WeChat's own code-for-token exchange, as the client reaches it through the "wechat/tokenEndpoint"
    // setting: GET with appid, secret, code and grant_type; no envelope.
    server.route(QStringLiteral("/sns/oauth2/access_token"), [&server](const Request &request) {
        const QJsonObject wechat = stateObject(server, "wechat");
        const QString appId = request.query.queryItemValue(key("appid"));
        const QString secret = request.query.queryItemValue(key("secret"));
        const QString code = request.query.queryItemValue(key("code"));
        // Errors use WeChat's own "errcode" and "errmsg" fields, as this path answers without the
        // envelope of the other handlers.
        auto error = [](int code, const QString &message) {
            return Reply::json(QJsonObject{{key("errcode"), code}, {key("errmsg"), message}});
        };
        if (request.query.queryItemValue(key("grant_type")) != QLatin1String("authorization_code"))
            return error(40002, QStringLiteral("invalid grant_type"));
        // The application id and secret are compared when the state's "wechat" object sets them;
        // one that is not set there is not compared.
        if ((wechat.contains(key("appId")) && wechat.value(key("appId")).toString() != appId) ||
            (wechat.contains(key("appSecret")) && wechat.value(key("appSecret")).toString() != secret))
            return error(40125, QStringLiteral("invalid appsecret"));
        QJsonObject codes = stateObject(server, "wxCodes");
        const QJsonValue entry = codes.value(code);
        // An entry is either the open id itself or an object with "openId" and optionally
        // "reusable". An unknown code gives an undefined value, hence an empty open id, and is
        // refused below.
        const QString openId =
            entry.isObject() ? entry.toObject().value(key("openId")).toString() : entry.toString();
        if (code.isEmpty() || openId.isEmpty())
            return error(40029, QStringLiteral("invalid code"));
        // A plain text entry converts to an empty object, so "reusable" reads as false and the
        // code is used up. Removal comes after the checks, so a request refused above leaves the
        // code usable.
        if (!entry.toObject().value(key("reusable")).toBool()) {
            codes.remove(code); // a code is good for one exchange
            server.state().insert(key("wxCodes"), codes);
        }
        const QString access = QStringLiteral("wxat-") + tokenText();
        const QString refresh = QStringLiteral("wxrt-") + tokenText();
        QJsonObject tokens = stateObject(server, "wxTokens");
        // Tokens are the keys and open ids the values, which lets "user/wxlogin" check a token
        // with one lookup. Older tokens stay, so an earlier sign-in of the same user is not
        // invalidated.
        tokens.insert(access, openId);
        tokens.insert(refresh, openId);
        server.state().insert(key("wxTokens"), tokens);
        return Reply::json(QJsonObject{{key("access_token"), access},
                                       {key("expires_in"), 7200},
                                       {key("refresh_token"), refresh},
                                       {key("openid"), openId},
                                       {key("scope"), QStringLiteral("snsapi_userinfo")},
                                       {key("unionid"), QStringLiteral("u-") + openId}});
    });

    server.api(QStringLiteral("user/wxlogin"), [&server, accounts](const Request &request) {
        const QJsonObject body = request.json();
        const QString openId = body.value(key("openid")).toString();
        const QJsonObject tokens = stateObject(server, "wxTokens");
        const QString access = body.value(key("accessToken")).toString();
        // An unknown token yields an empty text, which would equal an empty open id; testing for
        // the empty id first closes that case.
        if (openId.isEmpty() || tokens.value(access).toString() != openId)
            return Reply::fail(QStringLiteral("微信授权已失效，请重新授权"), kWxTokenInvalid);
        // The first sign-in with an open id creates the account, and later ones find it by the
        // same field.
        int index = accounts->findByField(key("wxOpenId"), openId);
        if (index < 0)
            index =
                accounts->create({{key("wxOpenId"), openId}, {key("nickName"), QStringLiteral("微信玩家")}});
        return Reply::ok(accounts->signInData(index));
    });

    // QQ sign-in names the account by its open id; the QQ access token that came with it proves it.
    auto qqTokenMatches = [&server](const QString &openId, const QString &accessToken) {
        return !openId.isEmpty() && !accessToken.isEmpty() &&
               stateObject(server, "qqTokens").value(accessToken).toString() == openId;
    };

    server.api(QStringLiteral("user/qqcheck"), [accounts, qqTokenMatches](const Request &request) {
        const QJsonObject body = request.json();
        const QString openId = body.value(key("openid")).toString();
        if (!qqTokenMatches(openId, body.value(key("accessToken")).toString()))
            return Reply::fail(QStringLiteral("QQ授权无效"), kQqTokenInvalid);
        // This is a lookup without side effects: a known account answers with its user id, but no
        // account is created and no session opened.
        const int index = accounts->findByField(key("qqOpenId"), openId);
        if (index < 0)
            return failWithoutErrors(); // a QQ account not known yet: the client signs in to create it
        return Reply::ok(Accounts::text(accounts->at(index).value(key("userId"))));
    });

    server.api(QStringLiteral("user/qqlogin"), [accounts, qqTokenMatches](const Request &request) {
        const QJsonObject body = request.json();
        // "userInfo" is a JSON text inside the JSON body and needs a second parse. If that fails,
        // the object is empty, and so is the open id, which the token check then refuses.
        const QJsonObject info =
            QJsonDocument::fromJson(body.value(key("userInfo")).toString().toUtf8()).object();
        const QString openId = info.value(key("openid")).toString();
        if (!qqTokenMatches(openId, body.value(key("accessToken")).toString()))
            return Reply::fail(QStringLiteral("QQ授权无效"), kQqTokenInvalid);
        int index = accounts->findByField(key("qqOpenId"), openId);
        if (index < 0) {
            // The nickname is used when the account is created; later sign-ins keep the stored
            // one.
            const QString nick = info.value(key("nickname")).toString();
            index = accounts->create({{key("qqOpenId"), openId},
                                      {key("nickName"), nick.isEmpty() ? QStringLiteral("QQ玩家") : nick}});
        }
        return Reply::ok(accounts->signInData(index));
    });

    server.api(QStringLiteral("user/invite"), [&server, accounts](const Request &request) {
        const QJsonObject body = request.json();
        const QString userId = Accounts::text(body.value(key("userId")));
        if (!server.isValidSession(userId, body.value(key("uuid")).toString()))
            return Ledger::sessionExpired();
        // Surrounding blanks, easily picked up when a code is copied, are cut off before the
        // lookup.
        const QString code = body.value(key("invitationCode")).toString().trimmed();
        const int inviter = accounts->findByField(key("invitationCode"), code);
        const int self = accounts->findByField(key("userId"), userId);
        // An unknown or empty code and the user's own code are answered with 0 in a successful
        // reply, not with a failure. Comparing the indexes is enough to spot the own code, as both
        // refer to the same array.
        if (self < 0 || inviter < 0 || inviter == self)
            return Reply::ok(0);
        // "invitedBy" holds the inviter's code, not the user id, and the inviter's own account is
        // left unchanged.
        accounts->update(self, {{key("invited"), 1}, {key("invitedBy"), code}});
        return Reply::ok(1);
    });

    server.api(QStringLiteral("user/logout"), [&server](const Request &request) {
        const QJsonObject body = request.json();
        const QString userId = Accounts::text(body.value(key("userId")));
        // The session is ended by user id alone, so the uuid has to pass this check first;
        // otherwise knowing an id would be enough to sign that user out.
        if (!server.isValidSession(userId, body.value(key("uuid")).toString()))
            return Ledger::sessionExpired();
        server.endSession(userId);
        return Reply::ok();
    });
}

} // namespace backend
