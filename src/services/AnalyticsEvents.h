#pragma once

#include <QJsonObject>
#include <QString>

namespace clawplay {

// The parameters each analytics event is documented to carry, and nothing else: an allow-list per event
// (a parameter whose name no list holds, say a request's "openid" or "code", never leaves). Objects
// inside a parameter are cut to their own documented fields; a parameter documented as a value keeps
// texts, numbers and lists of them only.
class AnalyticsEvents final
{
public:
    enum class Sender {
        Base,      // sendBaseMessage: the caller's parameters only
        Operation, // sendOPMessage: the user, time, network and room-socket state, then the caller's
        Failure,   // sendAFNMessage, sendSocketMessage, sendDecoderMessage: the time and network state
    };

    AnalyticsEvents() = delete;

    // `parameters` of `event` (the name as the caller gave it) less what it is not documented to carry.
    static QJsonObject documented(Sender sender, const QString &event, const QJsonObject &parameters);
    // Whether the event has a list of its own (beyond what its sender adds).
    static bool isListed(const QString &event);
};

} // namespace clawplay
