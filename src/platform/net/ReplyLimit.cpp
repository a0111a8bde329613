/*
 * Aborts a reply whose body exceeds a limit and marks it, so that its owner can tell why it ended.
 */
#include "platform/net/ReplyLimit.h"

#include <QNetworkReply>

namespace clawplay {

namespace {
constexpr const char *kTooLarge = "clawplayReplyTooLarge";
}

void limitReplyBody(QNetworkReply *reply, qint64 maxBytes)
{
    // One byte over the limit, or bytesAvailable() could not exceed maxBytes and show the excess.
    reply->setReadBufferSize(maxBytes + 1);
    const auto check = [reply, maxBytes] {
        if (replyTooLarge(reply))
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((declared.isValid() && declared.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
            // Marked before abort(), which emits finished() at once to handlers that may ask
            // replyTooLarge().
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

bool replyTooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLarge).toBool();
}

} // namespace clawplay
