#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace clawplay {

// Gives `reply` up as soon as its body is known to be larger than `maxBytes`: from the declared length,
// else from what has come. The read buffer holds the network layer back once it is full, so a body
// without a declared length cannot pile up beyond the limit either. A reply given up this way ends with
// OperationCanceledError and replyTooLarge() true.
void limitReplyBody(QNetworkReply *reply, qint64 maxBytes);
bool replyTooLarge(const QNetworkReply *reply);

} // namespace clawplay
