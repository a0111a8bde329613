#pragma once

#include "services/DataUtil.h"

namespace clawplay {

// The one way tests make the program's stores start over as at a restart: both are read from disk again,
// in place.
class DataUtilTestAccess final
{
public:
    static void reload() { DataUtil::reload(); }
};

} // namespace clawplay
