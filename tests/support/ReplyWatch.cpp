/*
 * Counts matching replies by hooking the session's finished signal and then each reply's
 * destruction. The counter is shared with those hooks, so a reply destroyed after the watch is
 * gone still has a valid number to raise.
 */
#include "ReplyWatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

ReplyWatch::ReplyWatch(QNetworkAccessManager *session, const QString &path)
    : m_count(std::make_shared<int>(0))
{
    m_connection = QObject::connect(session, &QNetworkAccessManager::finished, session,
                                    [count = m_count, path](QNetworkReply *reply) {
                                        if (!reply->url().path().endsWith(path))
                                            return;
                                        // The client lets a reply go once its callbacks ran: counted then.
                                        QObject::connect(reply, &QObject::destroyed, [count] { ++*count; });
                                    });
}

ReplyWatch::~ReplyWatch()
{
    QObject::disconnect(m_connection);
}

bool ReplyWatch::waitFor(int count, int timeoutMs) const
{
    // Waiting runs the event loop, which lets replies finish and be deleted meanwhile. The count
    // runs from construction, not from this call.
    return QTest::qWaitFor([this, count] { return *m_count >= count; }, timeoutMs);
}
