// The client's in-app purchase code in a process of its own, for the crash test: "buy" runs a purchase
// through the purchase screen and stops itself (SIGSTOP, for the test to kill) when the purchase reaches
// the named step; "recover" is the next start, which runs until the store's queue and the receipt table
// are empty; "idle" is a start with another account signed in, which runs until the store's queue is
// empty and the receipt worker has passed over the table twice more, then prints the rows it left
// ("IDLE <user id of each row>"). Arguments: mode, step, API base, pay-server base, user id, session
// token, store queue file.
#include "platform/sdk/AppStoreFake.h"
#include "platform/sdk/PaySandbox.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"
#include "wallet/IapReceipts.h"
#include "wallet/PayCtrl.h"
#include "wallet/PayMananger.h"
#include "wallet/ProductModel.h"
#include "widgets/ScreenRotationViewController.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace clawplay;

namespace {

void announce(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClawPlayTest"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 8)
        return 2;
    const QString mode = args.at(1);
    const QString stopAt = args.at(2);
    DataUtil::setServerPath(args.at(3));
    DataUtil::setPayServerPath(args.at(4));
    DataUtil::setUserID(args.at(5));
    DataUtil::setUuid(args.at(6));
    DataUtil::setUserName(QStringLiteral("demo01"));
    PaySandbox::setBaseProvider([] { return DataUtil::payServerPath(); });
    auto store = std::make_unique<AppStoreFake>(args.at(7));
    AppStoreFake *fake = store.get();
    AppStore::setInstance(std::move(store));

    auto stopHere = [stopAt](const QString &step) {
        if (step != stopAt)
            return;
        announce(QStringLiteral("STEP ") + step);
        std::raise(SIGSTOP);
    };
    QObject::connect(fake, &AppStoreFake::transactionCharged, &app,
                     [stopHere] { stopHere(QStringLiteral("store-charged")); });
    QObject::connect(&IapReceipts::instance(), &IapReceipts::stepReached, &app, stopHere);

    PayMananger worker(std::chrono::milliseconds(200), std::chrono::milliseconds(200));
    worker.start();

    Window window;
    PayCtrl *pay = nullptr;
    if (mode == QLatin1String("buy")) {
        pay = new PayCtrl;
        ProductModel product;
        product.setProductId(QStringLiteral("com.clawplay.coins.6"));
        product.setPrice(QStringLiteral("6"));
        product.setCoins(QStringLiteral("60"));
        pay->setProdouctModel(&product);
        auto *stack = new ScreenRotationViewController(pay);
        stack->setNavigationBarHidden(true);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        QObject::connect(
            &IapReceipts::instance(), &IapReceipts::purchaseVerified, &app,
            [](const QString &, const QString &, IapReceipts::Outcome outcome, const QJsonObject &) {
                if (outcome == IapReceipts::Outcome::Confirmed) {
                    announce(QStringLiteral("DONE"));
                    QCoreApplication::exit(0);
                }
            });
        QTimer::singleShot(0, pay, &PayCtrl::payBtnActionAppStore);
    } else if (mode == QLatin1String("idle")) {
        auto *poll = new QTimer(&app);
        auto settledAt = std::make_shared<int>(-1);
        QObject::connect(poll, &QTimer::timeout, &app, [fake, &worker, settledAt] {
            if (!fake->transactions().isEmpty())
                return;
            if (*settledAt < 0)
                *settledAt = worker.passCount();
            if (worker.passCount() < *settledAt + 2)
                return;
            QStringList users;
            for (const TransactionVO &row : DataServerSqlite::instance().selectList(true).receipts)
                users.append(row.userId());
            announce(QStringLiteral("IDLE ") + users.join(QLatin1Char(',')));
            QCoreApplication::exit(0);
        });
        poll->start(100);
    } else {
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [fake] {
            if (fake->transactions().isEmpty() &&
                DataServerSqlite::instance().selectList(true).receipts.isEmpty()) {
                announce(QStringLiteral("DONE"));
                QCoreApplication::exit(0);
            }
        });
        poll->start(100);
    }
    QTimer::singleShot(30000, &app, [] {
        announce(QStringLiteral("TIMEOUT"));
        QCoreApplication::exit(1);
    });
    return app.exec();
}
