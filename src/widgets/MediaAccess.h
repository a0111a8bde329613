#pragma once

#include <QObject>
#include <functional>
#include <optional>

namespace clawplay {

// Access to the camera, the microphone and the photo library as this desktop grants it. A desktop has no
// per-application permission question: a present device is usable, so its access reads as granted, and
// an absent one as restricted. Tests set any state and the answer a question would get.
class MediaAccess final
{
public:
    enum class Source { Camera, Microphone, PhotoLibrary };
    enum class State { NotDetermined, Denied, Restricted, Granted, Unknown };

    MediaAccess() = delete;

    // Whether the source exists here (a camera or microphone device, a pictures folder).
    static bool isSourceAvailable(Source source);
    static State state(Source source);
    // Asks for access; `answer` runs later on the main thread unless `context` is gone by then.
    static void request(Source source, const QObject *context, std::function<void(State)> answer);

    // Test hooks; std::nullopt goes back to what the desktop says.
    static void setAvailableForTesting(Source source, std::optional<bool> available);
    static void setStateForTesting(Source source, std::optional<State> state);
    static void setRequestAnswerForTesting(Source source, std::optional<State> answer);
    static void resetForTesting();
};

} // namespace clawplay
