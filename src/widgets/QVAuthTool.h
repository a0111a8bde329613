#pragma once

#include <functional>

namespace clawplay {

// Asks for photo-library and camera access and answers with one status on the main thread:
// 0 granted, 1 refused by the user, 2 restricted on the device, 3 the source is not available here.
class QVAuthTool final
{
public:
    using Callback = std::function<void(unsigned status)>;

    enum Status : unsigned { Granted = 0, Refused = 1, Restricted = 2, Unavailable = 3 };

    QVAuthTool() = delete;

    static void requestImagePickerAuthorization(Callback callback);
    static void requestCameraAuthorization(Callback callback);
    // Runs `callback` with `status` later on the main thread; nothing when the callback is empty.
    static void executeCallback(Callback callback, unsigned status);
};

} // namespace clawplay
