/*
 * Routes camera connections to their sessions and lets tests steer them. A request path is parsed
 * into machine and camera, a session is made for the socket, and the session is noted in a hub
 * that the route handlers share. The control route reads a JSON body, picks the noted sessions
 * that fit it and calls their test methods, or answers from the hub or the machine scene. Units
 * sent on video sockets report back through a callback, so a test can later ask when each frame
 * left. The address functions build the paths that the same parser takes apart.
 */
#include "video/VideoModule.h"

#include "BackendServer.h"
#include "video/FlvStreamSession.h"
#include "video/MachineScene.h"
#include "video/VideoSocketSession.h"

#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include <deque>

extern "C" {
#include <libavutil/log.h>
}

namespace backend {

namespace {

const QString kSocketPrefix = QStringLiteral("/video/");
const QString kStreamPrefix = QStringLiteral("/live/");

// Machine id and camera from "<prefix><machineId>/<camera>[.flv]"; camera 0 when the path is not one.
std::pair<QString, int> parseCameraPath(const QString &path, const QString &prefix)
{
    // The prefix is cut off by length and not compared, so the path must already begin with it.
    QString rest = path.mid(prefix.size());
    if (rest.endsWith(QLatin1String(".flv")))
        rest.chop(4);
    // Exactly two parts are accepted: "/live/1011/2.flv" becomes "1011/2" and gives {"1011", 2},
    // while "/video/1011" gives camera 0.
    const QStringList parts = rest.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.at(0).isEmpty())
        return {{}, 0};
    // Text that is no number becomes 0 here, the same result as a camera out of range.
    const int camera = parts.at(1).toInt();
    return {parts.at(0), camera == 1 || camera == 2 ? camera : 0};
}

// The live connections of one server, for the test controls.
struct VideoHub
{
    // Guarded pointers, because the hub does not own the sessions: an entry turns null when its
    // session is destroyed and stays in the list until matching() drops it.
    std::vector<QPointer<VideoSocketSession>> sockets;
    std::vector<QPointer<FlvStreamSession>> streams;
    std::deque<std::pair<quint64, qint64>> sent; // (frame, steady ns) of the video sockets' units
};

// Removes the entries of destroyed sessions first, so that the loop may dereference the rest, then
// filters in order of connection. An absent machineId (empty) or camera (0) matches everything:
// {"camera": 2} picks camera 2 of all machines. The result is a separate list, so callers don't
// walk the hub's own while they act on sessions.
template <typename T> std::vector<T *> matching(std::vector<QPointer<T>> &list, const QJsonObject &body)
{
    const QString machine = body.value(QStringLiteral("machineId")).toString();
    const int camera = body.value(QStringLiteral("camera")).toInt();
    std::erase_if(list, [](const QPointer<T> &p) { return p.isNull(); });
    std::vector<T *> out;
    for (const auto &p : list) {
        if ((machine.isEmpty() || p->machineId() == machine) && (!camera || p->camera() == camera))
            out.push_back(p.data());
    }
    return out;
}

} // namespace

QJsonArray mediaPullAddresses(const BackendServer &server, const QString &machineId)
{
    return {server.webSocketBase() + kSocketPrefix + machineId + QStringLiteral("/1"),
            server.webSocketBase() + kSocketPrefix + machineId + QStringLiteral("/2")};
}

QJsonArray cdnPullAddresses(const BackendServer &server, const QString &machineId)
{
    // The ".flv" ending is required: the stream route answers "not found" without it.
    return {server.httpBase() + kStreamPrefix + machineId + QStringLiteral("/1.flv"),
            server.httpBase() + kStreamPrefix + machineId + QStringLiteral("/2.flv")};
}

void registerVideo(BackendServer &server)
{
    // The encoder's statistics would fill the log of every test run.
    av_log_set_level(AV_LOG_ERROR);
    // Shared by the handlers below, which keep it alive after this function returns.
    auto hub = std::make_shared<VideoHub>();
    // Called for its side effect: the scene registry exists from here on, before the first camera
    // connects.
    MachineScene::of(server);

    server.webSocketRoute(
        kSocketPrefix,
        [&server, hub](QWebSocket *socket, const Request &request) {
            const auto [machine, camera] = parseCameraPath(request.path, kSocketPrefix);
            // A missing or unreadable value gives 0 and so the default of 16 KiB; the session
            // raises very small sizes to 64 bytes.
            const int chunk = request.query.queryItemValue(QStringLiteral("chunk")).toInt();
            auto *session = new VideoSocketSession(
                server, socket, machine, camera, CameraOptions::fromQuery(request.query),
                chunk > 0 ? chunk : 16 * 1024, request.query.queryItemValue(QStringLiteral("marker")) != "0");
            // "split=nal": a NAL unit per frame (without an end marker only).
            session->setNalUnitPerFrame(request.query.queryItemValue(QStringLiteral("split")) == "nal");
            // Set before the client's greeting can be handled, so the first unit is recorded too.
            // The list keeps the latest 4096 entries and drops the oldest beyond that, which
            // bounds it when no test asks.
            session->onUnitSent = [hub](quint64 frame, qint64 ns) {
                hub->sent.emplace_back(frame, ns);
                if (hub->sent.size() > 4096)
                    hub->sent.pop_front();
            };
            // Appended at the end, which the "greeting" action relies on to find the newest
            // session.
            hub->sockets.emplace_back(session);
        },
        [](const Request &request) { return parseCameraPath(request.path, kSocketPrefix).second ? 0 : 404; });

    server.streamRoute(kStreamPrefix, [&server, hub](const Request &request, QTcpSocket *socket) {
        const auto [machine, camera] = parseCameraPath(request.path, kStreamPrefix);
        // The parser also accepts a path without ".flv", hence the separate check of the ending.
        if (!camera || !request.path.endsWith(QLatin1String(".flv"))) {
            BackendServer::writeReply(socket, Reply::notFound());
            return;
        }
        auto *session =
            new FlvStreamSession(server, socket, machine, camera, CameraOptions::fromQuery(request.query));
        // A session that fails to start is not noted, so the controls neither count nor reach it.
        if (session->start())
            hub->streams.emplace_back(session);
    });

    // Only the send times are forgotten; open connections stay listed and can still be controlled.
    server.onReset([hub] { hub->sent.clear(); });

    // Test controls. Body: {"target": "socket"|"stream", "action": ..., "machineId"?, "camera"?, ...}
    //   socket: "close", "stall" {ms}, "resume", "garbage" {frames}, "oversized" {bytes}, "noStartCodes",
    //           "declaredSize" {width, height} (units that declare pictures of that size, with no picture
    //           data), "normal"
    //   stream: "close", "stall" {ms, burst}, "resume", "slow" {bytesPerSecond}
    //   "greeting": the greeting text of the newest video socket that sent one
    //   "claw" {machineId, x, y, drop, closed}: moves the claw the cameras show
    //   "sent": the (frame, steady-clock ns) pairs of units sent on video sockets since the last ask
    //   "urls" {machineId}: the addresses of a machine's cameras
    //   "count": how many of the target's connections are open (with machineId and camera: of that camera)
    server.route(QStringLiteral("/__control/video"), [&server, hub](const Request &request) {
        const QJsonObject body = request.json();
        const QString action = body.value(QStringLiteral("action")).toString();
        const QString target = body.value(QStringLiteral("target")).toString(QStringLiteral("socket"));
        const int ms = body.value(QStringLiteral("ms")).toInt();
        int affected = 0;
        // This action and the next four return on their own. They must stay ahead of the session
        // loops, which would answer them with "unknown action".
        if (action == QLatin1String("urls")) {
            const QString machine = body.value(QStringLiteral("machineId")).toString();
            return Reply::json(
                QJsonObject{{QStringLiteral("mediaPullAddress"), mediaPullAddresses(server, machine)},
                            {QStringLiteral("cdnPullAddress"), cdnPullAddresses(server, machine)}});
        }
        if (action == QLatin1String("sent")) {
            QJsonArray list;
            // The time goes out as a string because a JSON number read as a double is exact only
            // up to 2^53, about 104 days in nanoseconds. Frame numbers are small enough for a
            // double.
            for (const auto &[frame, ns] : hub->sent)
                list.append(QJsonArray{double(frame), QString::number(ns)});
            hub->sent.clear();
            return Reply::json(list);
        }
        if (action == QLatin1String("greeting")) {
            // The greeting of the newest video socket that sent one.
            matching(hub->sockets, body);
            // The call above is made for its clean-up alone: without it a null entry could be
            // dereferenced here. Its result is dropped, so machineId and camera do not narrow the
            // search.
            for (auto it = hub->sockets.rbegin(); it != hub->sockets.rend(); ++it) {
                if (!(*it)->greeting().isEmpty())
                    return Reply::text((*it)->greeting(), 200, "application/json");
            }
            return Reply::text({}, 200, "application/json");
        }
        if (action == QLatin1String("claw")) {
            const QString machine = body.value(QStringLiteral("machineId")).toString();
            // Works on a copy of the state, with the current values as defaults, so fields absent
            // from the body keep theirs. For a machine without a state yet, {"x": 0.8} gives claw
            // (0.8, 0.2), up and open.
            MachineState state = MachineScene::of(server).state(machine);
            state.claw = QPointF(body.value(QStringLiteral("x")).toDouble(state.claw.x()),
                                 body.value(QStringLiteral("y")).toDouble(state.claw.y()));
            state.drop = body.value(QStringLiteral("drop")).toDouble(state.drop);
            state.closed = body.value(QStringLiteral("closed")).toBool(state.closed);
            MachineScene::of(server).setState(machine, state);
            return Reply::ok();
        }
        if (action == QLatin1String("count")) {
            const std::size_t open = target == QLatin1String("stream") ? matching(hub->streams, body).size()
                                                                       : matching(hub->sockets, body).size();
            return Reply::json(QJsonObject{{QStringLiteral("affected"), qint64(open)}});
        }
        // The action is checked per session, so an unknown one gives 400 only if a session
        // matches; otherwise the reply is 0 affected.
        if (target == QLatin1String("stream")) {
            for (FlvStreamSession *s : matching(hub->streams, body)) {
                ++affected;
                if (action == QLatin1String("close"))
                    s->closeConnection();
                else if (action == QLatin1String("stall"))
                    s->stall(ms, body.value(QStringLiteral("burst")).toBool());
                else if (action == QLatin1String("resume"))
                    s->resume();
                else if (action == QLatin1String("slow"))
                    s->setRate(body.value(QStringLiteral("bytesPerSecond")).toInteger());
                else
                    return Reply::text("unknown action", 400);
            }
        } else {
            // Garbage is at least two frames: each begins with a start code, so the second marks
            // the end of the first for a client that cuts there.
            for (VideoSocketSession *s : matching(hub->sockets, body)) {
                ++affected;
                if (action == QLatin1String("close"))
                    s->closeConnection();
                else if (action == QLatin1String("stall"))
                    s->stall(ms);
                else if (action == QLatin1String("resume"))
                    s->resume();
                else if (action == QLatin1String("garbage"))
                    s->sendGarbage(qMax(2, body.value(QStringLiteral("frames")).toInt()));
                else if (action == QLatin1String("oversized"))
                    s->sendOversized(body.value(QStringLiteral("bytes")).toInteger());
                else if (action == QLatin1String("declaredSize"))
                    s->setDeclaredSize(QSize(body.value(QStringLiteral("width")).toInt(),
                                             body.value(QStringLiteral("height")).toInt()));
                else if (action == QLatin1String("noStartCodes"))
                    s->setMode(VideoSocketSession::Mode::NoStartCodes);
                else if (action == QLatin1String("normal"))
                    s->setMode(VideoSocketSession::Mode::Normal);
                else
                    return Reply::text("unknown action", 400);
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("affected"), affected}});
    });
}

} // namespace backend
