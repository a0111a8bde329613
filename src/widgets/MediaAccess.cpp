#include "widgets/MediaAccess.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <array>

namespace clawplay {

namespace {

struct Overrides
{
    std::optional<bool> available;
    std::optional<MediaAccess::State> state;
    std::optional<MediaAccess::State> answer;
};

// Main thread only.
std::array<Overrides, 3> &overrides()
{
    static std::array<Overrides, 3> values;
    return values;
}

Overrides &overridesOf(MediaAccess::Source source)
{
    return overrides()[static_cast<size_t>(source)];
}

} // namespace

bool MediaAccess::isSourceAvailable(Source source)
{
    if (const auto available = overridesOf(source).available)
        return *available;
    switch (source) {
    case Source::Camera:
        return !QMediaDevices::videoInputs().isEmpty();
    case Source::Microphone:
        return !QMediaDevices::audioInputs().isEmpty();
    case Source::PhotoLibrary: {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        return !pictures.isEmpty() && QDir(pictures).exists();
    }
    }
    return false;
}

MediaAccess::State MediaAccess::state(Source source)
{
    if (const auto state = overridesOf(source).state)
        return *state;
    return isSourceAvailable(source) ? State::Granted : State::Restricted;
}

void MediaAccess::request(Source source, const QObject *context, std::function<void(State)> answer)
{
    const std::optional<State> pinned = overridesOf(source).answer;
    const State result = pinned ? *pinned : (isSourceAvailable(source) ? State::Granted : State::Restricted);
    QPointer<const QObject> guard(context);
    const bool hasContext = context != nullptr;
    // Answers come later, as a system question's would.
    QTimer::singleShot(0, [guard, hasContext, answer = std::move(answer), result] {
        if (hasContext && !guard)
            return;
        if (answer)
            answer(result);
    });
}

void MediaAccess::setAvailableForTesting(Source source, std::optional<bool> available)
{
    overridesOf(source).available = available;
}

void MediaAccess::setStateForTesting(Source source, std::optional<State> state)
{
    overridesOf(source).state = state;
}

void MediaAccess::setRequestAnswerForTesting(Source source, std::optional<State> answer)
{
    overridesOf(source).answer = answer;
}

void MediaAccess::resetForTesting()
{
    overrides() = {};
}

} // namespace clawplay
