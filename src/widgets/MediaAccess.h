#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace clawplay {

// Access to the camera, the microphone and the photo library. The answers come from a provider: the
// desktop's own unless another is put in place. A desktop has no per-application permission question: a
// present device is usable, so its access reads as granted, and an absent one as restricted.
class MediaAccess final
{
public:
    enum class Source { Camera, Microphone, PhotoLibrary };
    enum class State { NotDetermined, Denied, Restricted, Granted, Unknown };

    // What the device says about each source. Called on the main thread.
    class Provider
    {
    public:
        virtual ~Provider() = default;
        // Whether the source exists here (a camera or microphone device, a pictures folder).
        virtual bool isSourceAvailable(Source source) const = 0;
        virtual State state(Source source) const = 0;
        // The answer a question for access gets.
        virtual State requestAnswer(Source source) const = 0;
    };

    MediaAccess() = delete;

    // Puts `provider` in place of the desktop's; nullptr goes back to the desktop's.
    static void setProvider(std::shared_ptr<Provider> provider);

    static bool isSourceAvailable(Source source);
    static State state(Source source);
    // Asks for access; `answer` runs later on the main thread unless `context` is gone by then.
    static void request(Source source, const QObject *context, std::function<void(State)> answer);
};

} // namespace clawplay
