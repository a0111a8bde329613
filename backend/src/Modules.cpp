#include "Modules.h"

#include "BackendServer.h"

namespace backend {

void registerModules(BackendServer &server)
{
    // Each feature module adds one line here.
    Q_UNUSED(server);
}

} // namespace backend
