#pragma once

namespace backend {

class BackendServer;

// The wallet's paths: the balances ("wallet/coin/get", "wallet/score/get"), the recharge advert and
// products ("coin/order/ad", "coin/order/product/info"), coin orders ("coin/order/create") and the pay
// server ("pay/create/order" under the pay prefix) with the payment providers' result callback
// ("pay/notify"), the points-for-coins exchange ("wallet/score/to/coin", ten points a coin), the bill and
// points lists ("coin/order/history", "record/coin/list", "record/score/detail", "record/score/exchange"),
// and in-app purchases ("iap/order/create", "iap/receipt/verify") with the App Store's own side
// ("appstore/buy" under the pay prefix), which the store stand-in calls to charge a purchase.
//
// Every balance change goes through the Ledger, and each payment credits once: a paid coin order, and
// each App Store transaction, adds its coins the first time its callback or receipt arrives; later
// arrivals answer "OK" and change nothing.
//
// State keys (all optional; see the seeds): "walletAd" ({"pic", "url"} of the recharge banner, or null),
// "walletProducts" ({"2": recharge products, "4": exchange products}, each {"productId", "price",
// "coins"}), "coinOrders" (every order, coin and in-app), "storePurchases" (the App Store's charged
// transactions), "paySessions" (pay-server tokens -> order id), "appStoreDown" (true: receipts are
// answered "37-002-208", to be kept and sent again later).
void registerWalletApi(BackendServer &server);

} // namespace backend
