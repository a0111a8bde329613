#pragma once

#include <QJsonValue>
#include <QString>

namespace backend {

class BackendServer;

// The lobby's paths: the room groups ("roomList/parentRoomList") and a group's machines
// ("roomList/childrenRoomList") as the asking player sees them, the notices of the banner
// ("notice/sys/normal"), the count of unread messages ("userMessage/getUnReadCount") and the
// customer-service chat account ("user/easemob/account"). It also serves the operator's web pages
// (backend/seed/web) over https, with the test certificate authority's server certificate, on a port of
// their own, and over plain http under "/web/" on the main port.
//
// State keys: "notices" (the banner's notices; "{web}" in a text stands for the https pages' base),
// "userMessages" ({"userId", "isRead"} per message), "easemobAccounts" (user id -> {"userName",
// "password"}, filled on first request). Control: "/__control/web" answers {"https": base, "http": base}.
void registerLobbyApi(BackendServer &server);

// `value` with every "{web}" in its texts replaced by the https base of the operator's pages.
QJsonValue expandWebBase(BackendServer &server, const QJsonValue &value);

} // namespace backend
