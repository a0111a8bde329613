#pragma once

#include <QJsonObject>
#include <QString>

namespace backend {

class BackendServer;

// The won dolls and their delivery: the lists of a player's dolls ("doll/list/mine", "doll/list/other"),
// the postage ("doll/postage/fee"), the exchange of a doll for points ("doll/exchange/score"), the delivery
// address ("address/get", "address/update"), the shipping request ("doll/request/delivery/batch") and the
// game records ("record/game/list"). Dolls and balances live in the Ledger; a kept doll is exchanged or
// shipped once. Test controls: "/__control/dolls/won" (a doll won in a game, as the game server adds it),
// "/__control/dolls/games" (past games), "/__control/dolls/ship" (the operator ships a doll).
void registerDollsApi(BackendServer &server);

// Records one finished game of `userId` for "record/game/list": {"dollName", "dollPic", "catchStatus"
// ("2" caught, "0" not)}; the time is added.
void recordGame(BackendServer &server, const QString &userId, QJsonObject game);

} // namespace backend
