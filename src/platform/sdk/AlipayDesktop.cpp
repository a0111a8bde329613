/*
 * Anchors the destructor of the payment form that refuses each order.
 */
#include "platform/sdk/AlipayDesktop.h"

namespace clawplay {

AlipayDesktop::~AlipayDesktop() = default;

} // namespace clawplay
