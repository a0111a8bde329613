#pragma once

// The launch steps live with the sign-in flow; this name is kept for the screens that include it here.
#include "signin/GetServerStatus.h"
