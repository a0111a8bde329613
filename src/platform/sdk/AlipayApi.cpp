/*
 * Holds the one payment client, created by instance() when none is set.
 */
#include "platform/sdk/AlipayApi.h"

#include "platform/sdk/AlipayDesktop.h"

namespace clawplay {

namespace {

std::unique_ptr<AlipayApi> &current()
{
    static std::unique_ptr<AlipayApi> api;
    return api;
}

} // namespace

AlipayApi::AlipayApi(QObject *parent) : QObject(parent) {}

AlipayApi::~AlipayApi() = default;

AlipayApi &AlipayApi::instance()
{
    std::unique_ptr<AlipayApi> &api = current();
    if (!api)
        api = std::make_unique<AlipayDesktop>();
    return *api;
}

// Destroys the previous client, so a reference from instance() must not be kept across this call.
void AlipayApi::setInstance(std::unique_ptr<AlipayApi> api)
{
    current() = std::move(api);
}

} // namespace clawplay
