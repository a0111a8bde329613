#pragma once

namespace backend {

class BackendServer;

// Registers every feature module's paths and sockets on the server.
void registerModules(BackendServer &server);

} // namespace backend
