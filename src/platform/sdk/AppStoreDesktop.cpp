/*
 * Answers a product request with no products and failed set, from the event loop and only while
 * the context lives.
 */
#include "platform/sdk/AppStoreDesktop.h"

#include <QPointer>
#include <QTimer>

namespace clawplay {

AppStoreDesktop::~AppStoreDesktop() = default;

void AppStoreDesktop::requestProducts(const QStringList &, const QObject *context, ProductsDone done)
{
    QPointer<const QObject> guard(context);
    QTimer::singleShot(0, this, [guard, done] {
        if (guard && done)
            done({}, true);
    });
}

} // namespace clawplay
