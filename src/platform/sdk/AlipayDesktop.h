#pragma once

#include "platform/sdk/AlipayApi.h"

namespace clawplay {

// Alipay on this desktop: not there, so no payment starts.
class AlipayDesktop final : public AlipayApi
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlipayDesktop)
public:
    explicit AlipayDesktop(QObject *parent = nullptr) : AlipayApi(parent) {}
    ~AlipayDesktop() override;

    bool isAvailable() const override { return false; }
    bool payOrder(const QString &, const QString &, Completion) override { return false; }
};

} // namespace clawplay
