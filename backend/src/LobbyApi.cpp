/*
 * Answers the lobby's requests for machine groups, the machines of one group and the notices, and
 * serves the operator's pages those notices can link to. The list handlers check the session
 * first, then take rows from the state and pass them through the room socket and the game server,
 * which add live figures and the user's own booking. The pages are served by the back-end's own
 * routes and by a separate https listener whose port is known only at run time. Stored texts
 * therefore carry the placeholder "{web}", which expandWebBase fills in as a reply is built.
 */
#include "LobbyApi.h"

#include "BackendServer.h"
#include "GameServer.h"
#include "Ledger.h"
#include "RoomSocketServer.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUuid>

namespace backend {

namespace {

const QString kWebPrefix = QStringLiteral("/web/");

// One page of backend/seed/web by its plain name; not found for anything else.
Reply servePage(const QString &path)
{
    const QString name = path.mid(kWebPrefix.size());
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')))
        return Reply::notFound();
    QFile file(QStringLiteral(CLAWPLAY_BACKEND_SEED_DIR "/web/") + name);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return Reply::notFound();
    const QByteArray type =
        name.endsWith(QLatin1String(".js")) ? "text/javascript;charset=UTF-8" : "text/html;charset=UTF-8";
    return Reply::text(file.readAll(), 200, type);
}

// The operator's web pages over https, with the server certificate of the test certificate authority.
class OperatorPages final : public QAbstractHttpServer
{
public:
    explicit OperatorPages(QObject *parent) : QAbstractHttpServer(parent)
    {
        // Each early return below leaves the port at 0, which httpsBase reads as "no https
        // address". The rest of the back-end carries on without these pages.
        const QString dir = QStringLiteral(CLAWPLAY_BACKEND_TLS_DIR "/");
        QFile certFile(dir + QStringLiteral("server.pem"));
        QFile keyFile(dir + QStringLiteral("server.key"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || key.isNull())
            return;
        // The TLS setup has to precede listen, which opens the port with the settings it finds.
        // Port 0 lets the system pick a free one, and the number it chose is kept for building
        // links.
        sslSetup(certificate, key);
        m_port = listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        BackendServer::writeReply(socket, request.url().path().startsWith(kWebPrefix)
                                              ? servePage(request.url().path())
                                              : Reply::notFound());
        // True tells the base class that the request has been answered, so it doesn't call
        // missingHandler and write a second reply to the same socket.
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        BackendServer::writeReply(socket, Reply::notFound());
    }

private:
    quint16 m_port = 0;
};

// Finds the listener by the name registerLobbyApi gives it; null until that function has run.
OperatorPages *pagesOf(BackendServer &server)
{
    return server.findChild<OperatorPages *>(QStringLiteral("OperatorPages"), Qt::FindDirectChildrenOnly);
}

QString httpsBase(BackendServer &server)
{
    OperatorPages *pages = pagesOf(server);
    return pages && pages->port() ? QStringLiteral("https://127.0.0.1:%1").arg(pages->port()) : QString();
}

} // namespace

// Walks arrays and objects recursively and replaces the placeholder in their texts, so
// "{web}/web/a.html" becomes the https base followed by "/web/a.html". Object keys, numbers,
// booleans and null stay as they are. The result is a copy: the state keeps the placeholder, which
// matters because the port can differ at each start.
QJsonValue expandWebBase(BackendServer &server, const QJsonValue &value)
{
    if (value.isString())
        return QJsonValue(value.toString().replace(QLatin1String("{web}"), httpsBase(server)));
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(expandWebBase(server, item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = expandWebBase(server, it.value());
        return out;
    }
    return value;
}

void registerLobbyApi(BackendServer &server)
{
    // The server owns the listener as its parent. The name must be set, since pagesOf finds it by
    // that name.
    auto *pages = new OperatorPages(&server);
    pages->setObjectName(QStringLiteral("OperatorPages"));

    server.api(QStringLiteral("roomList/parentRoomList"), [&server](const Request &request) {
        const QString userId = Ledger::of(server).sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        // Both modules are looked up on each request and may be null, so registration order
        // doesn't matter. Without them the stored group is sent as it stands.
        RoomSocketServer *socket = RoomSocketServer::of(server);
        GameServer *games = GameServer::of(server);
        QJsonArray groups;
        for (const QJsonValue &value : server.state().value(QStringLiteral("roomGroups")).toArray()) {
            // The live figures come first, because groupFor fills the user's booking into figures
            // that are already up to date.
            QJsonObject group = socket ? socket->groupFigures(value.toObject()) : value.toObject();
            groups.append(games ? games->groupFor(group, userId) : group);
        }
        return Reply::ok(groups);
    });

    server.api(QStringLiteral("roomList/childrenRoomList"), [&server](const Request &request) {
        const QString userId = Ledger::of(server).sessionUser(request);
        if (userId.isEmpty())
            return Ledger::sessionExpired();
        const QString groupId = Ledger::text(request.json().value(QStringLiteral("parentRoomId")));
        RoomSocketServer *socket = RoomSocketServer::of(server);
        GameServer *games = GameServer::of(server);
        // The group comes from the room socket alone, so an unknown id and an absent socket module
        // both end in the refusal below.
        const QJsonObject group = socket ? socket->group(groupId) : QJsonObject();
        if (group.isEmpty())
            return Reply::fail(QStringLiteral("房间不存在"));
        QJsonArray children;
        for (const QJsonValue &value : server.state().value(QStringLiteral("rooms")).toArray()) {
            const QJsonObject row = value.toObject();
            // Both ids pass through Ledger::text, so a parent id stored as 3 matches a request
            // that sends "3".
            if (Ledger::text(row.value(QStringLiteral("parentRoomId"))) == groupId)
                children.append(games ? games->machineFor(row, userId) : row);
        }
        return Reply::ok(
            QJsonObject{{QStringLiteral("parentRoomInfo"), group}, {QStringLiteral("childInfo"), children}});
    });

    server.api(QStringLiteral("notice/sys/normal"), [&server](const Request &request) {
        if (Ledger::of(server).sessionUser(request).isEmpty())
            return Ledger::sessionExpired();
        return Reply::ok(expandWebBase(server, server.state().value(QStringLiteral("notices")).toArray()));
    });

    server.routePrefix(kWebPrefix, [](const Request &request) { return servePage(request.path); });
    // Tells a test where the pages can be reached; "https" is empty when the listener didn't
    // start.
    server.route(QStringLiteral("/__control/web"), [&server](const Request &) {
        return Reply::ok(QJsonObject{{QStringLiteral("https"), httpsBase(server)},
                                     {QStringLiteral("http"), server.httpBase()}});
    });
}

} // namespace backend
