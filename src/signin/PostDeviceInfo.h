#pragma once

#include <QJsonObject>

// The device report of the launch chain ("device/submit"), sent after every accepted gateway reply.
// Its outcome never changes the chain. Class methods only; main thread.
class PostDeviceInfo final
{
public:
    PostDeviceInfo() = delete;

    static void submitDeviceInfoReq();
    // The report's body: the device description, every value text.
    static QJsonObject deviceInfo();
};
