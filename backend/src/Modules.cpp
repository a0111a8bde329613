#include "Modules.h"

#include "BackendServer.h"
#include "video/VideoModule.h"

namespace backend {

void registerModules(BackendServer &server)
{
    // Each feature module adds one line here.
    Q_UNUSED(server);
    registerVideo(server);
}

} // namespace backend
