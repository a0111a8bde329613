/*
 * Serves a player's own data: messages, bookings, avatar, nickname and feedback. The API handlers
 * first turn the request into a user id through the Ledger and answer with the expired-session
 * reply when it is empty. Lists come from the server's JSON state, filtered by that id, while
 * avatar name and nickname are written through the Ledger. State values are read as copies, so a
 * change reaches the state only when the edited array or object is inserted back under its key.
 */
#include "PersonalApi.h"

#include "BackendServer.h"
#include "Ledger.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace backend {

namespace {

// The limits are inclusive: a picture of exactly 4 MiB passes, one byte more is refused.
constexpr qsizetype kMaxAvatarBytes = 4 * 1024 * 1024;
constexpr qsizetype kMaxScreenShotBytes = 1024 * 1024;
constexpr int kMaxAdvice = 200;
constexpr int kMaxNickName = 10;

// JPEG starts with FF D8 FF; PNG with its eight-byte signature.
bool isPicture(const QByteArray &data)
{
    // Only the leading bytes decide; the file name and the declared content type play no part.
    return data.startsWith("\xFF\xD8\xFF") || data.startsWith("\x89PNG\r\n\x1A\n");
}

// The nickname rule of the profile form: 1 to 10 UTF-16 units, each an ASCII letter or digit or a CJK
// ideograph U+4E00..U+9FA5.
bool validNickName(const QString &name)
{
    // The pattern is compiled once and kept. It rules the characters only; the length limit is the
    // separate size() test, which counts UTF-16 units.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9\\x{4E00}-\\x{9FA5}]+$"));
    return !name.isEmpty() && name.size() <= kMaxNickName && pattern.match(name).hasMatch();
}

// Finds the first part called `name` and returns its bytes read as UTF-8. With `data` given, the
// raw bytes are copied there too, which pictures need. When no part matches, `data` is left
// untouched, so callers pass in an empty array and test it for emptiness.
QString field(const QList<Request::Part> &parts, const QString &name, QByteArray *data = nullptr)
{
    for (const Request::Part &part : parts) {
        if (part.name == name) {
            if (data)
                *data = part.data;
            return QString::fromUtf8(part.data);
        }
    }
    return {};
}

// The user's messages of one kind, newest first.
QJsonArray messagesOf(const QJsonObject &state, const QString &userId, bool system)
{
    QJsonArray result;
    const QJsonArray all = state.value(key("userMessages")).toArray();
    // New messages are expected at the end of the stored array, so walking it backwards gives
    // newest first without comparing times.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QJsonObject message = all.at(i).toObject();
        if (Ledger::text(message.value(key("toUid"))) != userId)
            continue;
        // A message without "isSys" counts as a platform message, because the default is 1.
        if ((message.value(key("isSys")).toInt(1) != 0) != system)
            continue;
        result.append(message);
    }
    return result;
}

// The customer-service page's rows: the message record as that page reads it.
QJsonObject serviceRow(const QJsonObject &message)
{
    // Two fields change name on the way: the title goes out as "message" and the recipient "toUid"
    // as "userId".
    return {{key("id"), message.value(key("id"))},
            {key("userId"), message.value(key("toUid"))},
            {key("content"), message.value(key("content"))},
            {key("message"), message.value(key("title"))},
            {key("status"), message.value(key("status"))},
            {key("createTime"), message.value(key("createTime"))}};
}

} // namespace

void registerPersonalApi(BackendServer &server)
{
    Ledger &ledger = Ledger::of(server);
    // Uploaded avatars are kept in the state ("uploadedPictures": picture name -> base64 bytes), so they
    // outlive a restart with the profile that names them; served under "<imagePath>uploads/".
    const QString kUploads = key("uploadedPictures");

    server.api(key("userMessage/getUnReadCount"), [&server, &ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        int unread = 0;
        // Counts platform messages only. A missing "status" reads as 0 and so counts as unread:
        // statuses 0, 1 and none give 2.
        for (const QJsonValue &value : messagesOf(server.state(), userId, true))
            unread += value.toObject().value(key("status")).toInt() == 0 ? 1 : 0;
        return Reply::ok(QJsonObject{{key("unReadCount"), unread}});
    });

    server.api(key("userMessage/getUserMessagePage"), [&server, &ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        const QJsonObject body = request.json();
        const bool system = Ledger::text(body.value(key("isSysMessage"))) == QLatin1String("1");
        QJsonArray items;
        // "${httpBase}" in a message's address stands for this server's own origin.
        for (const QJsonValue &value : messagesOf(server.state(), userId, system)) {
            QJsonObject message = value.toObject();
            const QString content = message.value(key("content")).toString();
            // The placeholder is 11 characters long, hence mid(11), and is replaced only at the
            // start of the content. The change is made on a copy, so the state keeps the
            // placeholder and the origin is filled in anew for every request.
            if (content.startsWith(QLatin1String("${httpBase}")))
                message.insert(key("content"), server.httpBase() + content.mid(11));
            items.append(message);
        }
        // Runs after the address was filled in, because serviceRow copies "content" as it finds
        // it.
        if (!system) {
            QJsonArray rows;
            for (const QJsonValue &value : items)
                rows.append(serviceRow(value.toObject()));
            items = rows;
        }
        return Reply::json(Ledger::pageReply(items, body));
    });

    // The read mark: the message's detail, marked read on the way.
    const BackendServer::Handler readMark = [&server, &ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        const QString id = Ledger::text(request.json().value(key("id")));
        QJsonArray all = server.state().value(key("userMessages")).toArray();
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject message = all.at(i).toObject();
            // Both the id and the recipient must match, so another player's message gets the same
            // "not found" answer as an unknown id. Marking a message twice just sets status 1
            // again.
            if (Ledger::text(message.value(key("id"))) != id ||
                Ledger::text(message.value(key("toUid"))) != userId)
                continue;
            message.insert(key("status"), 1);
            all.replace(i, message);
            server.state().insert(key("userMessages"), all);
            return Reply::ok(message);
        }
        return Reply::fail(QStringLiteral("消息不存在"), QStringLiteral("01-008-001"));
    };
    server.api(key("userMessage/getUserMessageInfo"), readMark);

    server.api(key("appointment/list"), [&server, &ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        QJsonArray mine;
        // Bookings keep their stored order, unlike the messages, which are turned round.
        for (const QJsonValue &value : server.state().value(key("appointments")).toArray()) {
            if (Ledger::text(value.toObject().value(key("userId"))) == userId)
                mine.append(value);
        }
        return Reply::json(Ledger::pageReply(mine, request.json()));
    });

    server.api(key("user/updateAvatar"), [&server, &ledger, kUploads](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        QByteArray picture;
        field(request.multipart(), key("pic"), &picture);
        // A missing "pic" part leaves the array empty and is refused here as well.
        if (picture.isEmpty() || picture.size() > kMaxAvatarBytes || !isPicture(picture))
            return Reply::fail(QStringLiteral("头像图片无效"), QStringLiteral("01-007-001"));
        QJsonObject names = server.state().value(key("avatars")).toObject();
        // Entries of "avatars" are not removed here, so its size works as a running number across
        // all players: with two entries stored, player 7 gets "uploads/avatar-7-3.jpg". A fresh
        // name per upload also means a changed picture has a changed address.
        const QString name = QStringLiteral("uploads/avatar-%1-%2.jpg").arg(userId).arg(names.size() + 1);
        // The player's earlier upload is named by nothing any more.
        QJsonObject uploads = server.state().value(kUploads).toObject();
        // Has to run before updateUser below, while the profile still names the old picture. If
        // that avatar was not an upload, nothing is stored under its name and the removal does
        // nothing.
        uploads.remove(ledger.user(userId).value(key("avatar")).toString());
        uploads.insert(name, QString::fromLatin1(picture.toBase64()));
        server.state().insert(kUploads, uploads);
        names.insert(name, userId);
        server.state().insert(key("avatars"), names);
        ledger.updateUser(userId, {{key("avatar"), name}});
        return Reply::ok(QJsonObject{{key("pic"), name}});
    });
    server.routePrefix(
        BackendServer::imagePrefix() + key("uploads/"), [&server, kUploads](const Request &request) {
            // The stored name includes "uploads/", so only the image prefix is cut from the path.
            // An unknown name yields an empty string, then empty bytes, and ends as not found.
            const QByteArray data =
                QByteArray::fromBase64(server.state()
                                           .value(kUploads)
                                           .toObject()
                                           .value(request.path.mid(BackendServer::imagePrefix().size()))
                                           .toString()
                                           .toLatin1());
            if (data.isEmpty())
                return Reply::notFound();
            // The type is taken from the bytes, since stored names end in ".jpg" even for a PNG.
            return Reply::text(data, 200, data.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
        });

    server.api(key("user/updateNickName"), [&ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        const QString nickName = request.json().value(key("nickName")).toString();
        // A missing or non-text "nickName" reads as an empty string and is refused by the same
        // rule.
        if (!validNickName(nickName))
            return Reply::fail(QStringLiteral("昵称中不能含有非法字符"), QStringLiteral("01-007-002"));
        ledger.updateUser(userId, {{key("nickName"), nickName}});
        return Reply::ok();
    });

    server.api(key("user/advice"), [&server, &ledger](const Request &request) {
        const QString userId = ledger.sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        const QList<Request::Part> parts = request.multipart();
        const QString content = field(parts, key("content"));
        QByteArray screenShot;
        field(parts, key("screenShot"), &screenShot);
        if (content.isEmpty() || content.size() > kMaxAdvice)
            return Reply::fail(QStringLiteral("反馈内容需为1到200个字"), QStringLiteral("01-009-001"));
        // The screenshot is optional, so its size and format are tested only when bytes arrived.
        if (!screenShot.isEmpty() && (screenShot.size() > kMaxScreenShotBytes || !isPicture(screenShot)))
            return Reply::fail(QStringLiteral("图片无效或过大"), QStringLiteral("01-009-002"));
        QJsonArray advice = server.state().value(key("advice")).toArray();
        advice.append(QJsonObject{{key("userId"), userId},
                                  {key("content"), content},
                                  {key("screenShot"), screenShot.size()},
                                  {key("createTime"), Ledger::now()}});
        server.state().insert(key("advice"), advice);
        return Reply::ok();
    });
}

} // namespace backend
