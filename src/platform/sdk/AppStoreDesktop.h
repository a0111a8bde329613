#pragma once

#include "platform/sdk/AppStore.h"

namespace clawplay {

// In-app purchase on this desktop: there is no store, so no payment can be made and no product exists.
class AppStoreDesktop final : public AppStore
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStoreDesktop)
public:
    explicit AppStoreDesktop(QObject *parent = nullptr) : AppStore(parent) {}
    ~AppStoreDesktop() override;

    bool canMakePayments() const override { return false; }
    void requestProducts(const QStringList &identifiers, const QObject *context, ProductsDone done) override;
    void addPayment(const QString &, const QString &) override {}
    QList<StoreTransaction> transactions() const override { return {}; }
    void finishTransaction(const QString &) override {}
};

} // namespace clawplay
