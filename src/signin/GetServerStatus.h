#pragma once

#include <QJsonObject>

// First step of the launch chain: the gateway says whether the service is in maintenance and where the
// API, the room socket, the pictures and the pay server live. On the way on it starts the version check
// and the device report. Class methods only; main thread.
class GetServerStatus final
{
public:
    GetServerStatus() = delete;

    static void getServerStatusReq();
    // Stores the five values of a gateway reply: maintaining, serverPath, websocketPath, imagePath,
    // payServerPath, in that order, as their text forms.
    static void savePathInfo(const QJsonObject &dic);
};
