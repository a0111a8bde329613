#pragma once

#include "platform/core/Reachability.h"

namespace clawplay {

// Tests report network statuses as if the platform had (any thread; the report happens on the main
// thread). From the first one on, the platform's own reports are ignored in that test process.
class ReachabilityTestAccess final
{
public:
    static void report(int status) { Reachability::instance().simulate(status); }
};

} // namespace clawplay
