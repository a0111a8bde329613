/*
 * Runs the feature modules' registration functions one after another on the same server, so that
 * their paths and sockets exist once it serves.
 */
#include "Modules.h"

#include "BackendServer.h"
#include "CustomerServiceServer.h"
#include "PersonalApi.h"
#include "DollsApi.h"
#include "SignInApi.h"
#include "GameServer.h"
#include "LobbyApi.h"
#include "RoomApi.h"
#include "RoomSocketServer.h"
#include "ServicesApi.h"
#include "ShippingService.h"
#include "SimulatedPlayer.h"
#include "WalletApi.h"
#include "video/VideoModule.h"

namespace backend {

void registerModules(BackendServer &server)
{
    // Each feature module adds one line here.
    Q_UNUSED(server);
    registerSignIn(server);
    registerRoomSocket(server);
    registerServicesApi(server);
    registerVideo(server);
    registerGameServer(server);
    registerLobbyApi(server);
    registerPersonalApi(server);
    registerCustomerService(server);
    registerWalletApi(server);
    // Must stay after registerRoomSocket: the RoomApi constructor looks the socket server up once
    // and keeps the result for its whole life.
    registerRoomApi(server);
    registerDollsApi(server);
    registerShippingService(server);
    registerSimulatedPlayer(server);
}

} // namespace backend
