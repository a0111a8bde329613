#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The configuration step of the launch chain: "misc/global/config" fills ConfigModel, keeps the raw text
// under "configMsg", unwraps the outside-service values of "tpInfo" with the RSA public key (a setting)
// and starts automatic sign-in. Class methods only; main thread.
class GetGlobalConfig final
{
public:
    GetGlobalConfig() = delete;

    static void getConfigReq();

    // The outside-service values: each element of `data` is the Base64 form of one block that the server
    // transformed with its private key; the blocks are recovered with `publicKey`, joined in order and
    // read as one JSON object. Anything that does not recover or parse gives an empty object.
    static QJsonObject unwrapTpInfo(const QJsonArray &data, const QString &publicKey);
    // Stores the seven values (missing ones as the empty text): qqAppId, qqAppKey, sinaAppId, sinaAppKey,
    // wxAppId, wxAppSecret, qomziPayId, in that order.
    static void storeTpInfo(const QJsonObject &values);
};
