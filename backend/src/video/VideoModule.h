#pragma once

#include <QJsonArray>
#include <QString>

namespace backend {

class BackendServer;

// The machines' cameras: the video WebSocket ("/video/<machineId>/<camera>" on the WebSocket port) and the
// two FLV streams ("/live/<machineId>/<camera>.flv"), with test controls under "/__control/video".
void registerVideo(BackendServer &server);

// The addresses the room entry reply hands out for a machine (index 0 camera 1, index 1 camera 2).
QJsonArray mediaPullAddresses(const BackendServer &server, const QString &machineId);
QJsonArray cdnPullAddresses(const BackendServer &server, const QString &machineId);

} // namespace backend
