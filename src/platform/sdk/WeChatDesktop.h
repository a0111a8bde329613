#pragma once

#include "platform/sdk/WeChatApi.h"

namespace clawplay {

// WeChat on this desktop: never installed, so nothing can be sent to it and no answer comes back.
class WeChatDesktop final : public WeChatApi
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeChatDesktop)
public:
    explicit WeChatDesktop(QObject *parent = nullptr);
    ~WeChatDesktop() override;

    bool isInstalled() const override { return false; }
    bool registerApp(const QString &appId) override;
    bool sendAuthRequest(const WeChatAuthRequest &) override { return false; }
    bool sendPayRequest(const WeChatPayRequest &) override { return false; }
    bool handleOpenUrl(const QUrl &, const AnswerHandler &) override { return false; }
};

} // namespace clawplay
