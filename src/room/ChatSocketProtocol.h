#pragma once

#include <QJsonObject>

namespace clawplay {

// The room socket's delegate. Both operations are optional: the defaults do nothing, a receiver overrides
// the one it handles. Each is given one received message ({"op", "status", "error", "data"}) on the main
// thread. The implementing class must also be a QObject: the socket holds its delegate weakly through it.
class ChatSocketProtocol
{
public:
    virtual ~ChatSocketProtocol() = default;

    virtual void UpdateHomeData(const QJsonObject &message) {}
    virtual void UpdateRoomData(const QJsonObject &message) {}

protected:
    ChatSocketProtocol() = default;
    ChatSocketProtocol(const ChatSocketProtocol &) = default;
    ChatSocketProtocol &operator=(const ChatSocketProtocol &) = default;
};

} // namespace clawplay
