#pragma once

// The launch advert: fetched by the lobby each time it loads and kept as JSON text under "adDic", so an
// advert fetched now is shown from the next launch on. Class methods only; main thread.
class GetAdStatus final
{
public:
    GetAdStatus() = delete;

    static void getSplashADReq();
};
