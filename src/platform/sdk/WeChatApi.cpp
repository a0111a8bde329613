/*
 * Holds the program's one client, created on first use, and passes its answers to the installed
 * handler.
 */
#include "platform/sdk/WeChatApi.h"

#include "platform/sdk/WeChatDesktop.h"

namespace clawplay {

namespace {
std::unique_ptr<WeChatApi> &current()
{
    static std::unique_ptr<WeChatApi> api;
    return api;
}
} // namespace

WeChatApi::WeChatApi(QObject *parent) : QObject(parent) {}

WeChatApi::~WeChatApi() = default;

WeChatApi &WeChatApi::instance()
{
    auto &api = current();
    if (!api)
        api = std::make_unique<WeChatDesktop>();
    return *api;
}

void WeChatApi::setInstance(std::unique_ptr<WeChatApi> api)
{
    // Destroys the previous client, so references from instance() must not be kept across this
    // call; its answer handler goes with it.
    current() = std::move(api);
}

void WeChatApi::deliver(const WeChatAnswer &answer)
{
    if (m_answerHandler)
        m_answerHandler(answer);
}

} // namespace clawplay
