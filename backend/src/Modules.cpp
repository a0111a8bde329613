#include "Modules.h"

#include "BackendServer.h"
#include "SignInApi.h"

namespace backend {

void registerModules(BackendServer &server)
{
    // Each feature module adds one line here.
    Q_UNUSED(server);
    registerSignIn(server);
}

} // namespace backend
