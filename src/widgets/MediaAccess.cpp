/*
 * Answers questions about camera, microphone and photo library access by passing them to one
 * replaceable provider shared by the whole program. The static methods hold no state of their own,
 * so a replacement takes effect from the next call.
 */
#include "widgets/MediaAccess.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace clawplay {

namespace {

// The desktop: a present device is usable.
class DesktopMediaAccess final : public MediaAccess::Provider
{
public:
    bool isSourceAvailable(MediaAccess::Source source) const override
    {
        switch (source) {
        case MediaAccess::Source::Camera:
            return !QMediaDevices::videoInputs().isEmpty();
        case MediaAccess::Source::Microphone:
            return !QMediaDevices::audioInputs().isEmpty();
        case MediaAccess::Source::PhotoLibrary: {
            const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            // The empty test has to come first: QDir with an empty path means the current
            // directory, which would pass as a pictures folder.
            return !pictures.isEmpty() && QDir(pictures).exists();
        }
        }
        return false;
    }
    MediaAccess::State state(MediaAccess::Source source) const override
    {
        return isSourceAvailable(source) ? MediaAccess::State::Granted : MediaAccess::State::Restricted;
    }
    MediaAccess::State requestAnswer(MediaAccess::Source source) const override { return state(source); }
};

// Main thread only.
std::shared_ptr<MediaAccess::Provider> &provider()
{
    // Created on first use and returned by reference, which lets setProvider swap it in place.
    static std::shared_ptr<MediaAccess::Provider> current = std::make_shared<DesktopMediaAccess>();
    return current;
}

} // namespace

void MediaAccess::setProvider(std::shared_ptr<Provider> replacement)
{
    provider() = replacement ? std::move(replacement) : std::make_shared<DesktopMediaAccess>();
}

bool MediaAccess::isSourceAvailable(Source source)
{
    return provider()->isSourceAvailable(source);
}

MediaAccess::State MediaAccess::state(Source source)
{
    return provider()->state(source);
}

void MediaAccess::request(Source source, const QObject *context, std::function<void(State)> answer)
{
    // The answer is fixed now and only its delivery waits, so a provider change in between does
    // not alter it.
    const State result = provider()->requestAnswer(source);
    QPointer<const QObject> guard(context);
    // A null guard alone cannot tell "no context given" from "context destroyed"; only the second
    // drops the answer.
    const bool hasContext = context != nullptr;
    // Answers come later, as a system question's would.
    QTimer::singleShot(0, [guard, hasContext, answer = std::move(answer), result] {
        if (hasContext && !guard)
            return;
        if (answer)
            answer(result);
    });
}

} // namespace clawplay
