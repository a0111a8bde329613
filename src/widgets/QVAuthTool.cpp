#include "widgets/QVAuthTool.h"

#include "widgets/MediaAccess.h"

#include <QCoreApplication>
#include <QTimer>

namespace clawplay {

namespace {

// Every state gives an answer: a caller waiting for one is never left hanging. A question still
// undecided counts as refused (access was not given); a state we do not know as restricted.
unsigned statusFor(MediaAccess::State state)
{
    switch (state) {
    case MediaAccess::State::Granted:
        return QVAuthTool::Granted;
    case MediaAccess::State::Denied:
    case MediaAccess::State::NotDetermined:
        return QVAuthTool::Refused;
    case MediaAccess::State::Restricted:
    case MediaAccess::State::Unknown:
        return QVAuthTool::Restricted;
    }
    return QVAuthTool::Restricted;
}

void requestFor(MediaAccess::Source source, QVAuthTool::Callback callback)
{
    const MediaAccess::State state = MediaAccess::state(source);
    if (state != MediaAccess::State::NotDetermined) {
        QVAuthTool::executeCallback(std::move(callback), statusFor(state));
        return;
    }
    // Not yet asked is not granted: ask, and answer with what comes back.
    MediaAccess::request(source, nullptr, [callback = std::move(callback)](MediaAccess::State answer) {
        QVAuthTool::executeCallback(callback, statusFor(answer));
    });
}

} // namespace

void QVAuthTool::requestImagePickerAuthorization(Callback callback)
{
    if (!MediaAccess::isSourceAvailable(MediaAccess::Source::Camera) &&
        !MediaAccess::isSourceAvailable(MediaAccess::Source::PhotoLibrary)) {
        executeCallback(std::move(callback), Unavailable);
        return;
    }
    requestFor(MediaAccess::Source::PhotoLibrary, std::move(callback));
}

void QVAuthTool::requestCameraAuthorization(Callback callback)
{
    if (!MediaAccess::isSourceAvailable(MediaAccess::Source::Camera)) {
        executeCallback(std::move(callback), Unavailable);
        return;
    }
    requestFor(MediaAccess::Source::Camera, std::move(callback));
}

void QVAuthTool::executeCallback(Callback callback, unsigned status)
{
    if (!callback)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [callback = std::move(callback), status] { callback(status); });
}

} // namespace clawplay
