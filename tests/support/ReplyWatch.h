#pragma once

#include <QMetaObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;

// Counts the replies a network session has received on one path and fully handed to the client (the
// client's callbacks have run), so that a check that a late reply changed nothing waits for that reply
// to arrive instead of for a fixed time.
class ReplyWatch final
{
public:
    // Watches the replies of `session` whose URL path ends with `path`, from now on.
    ReplyWatch(QNetworkAccessManager *session, const QString &path);
    ~ReplyWatch();
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    int count() const { return *m_count; }
    // Waits until `count` replies have been handled; false when they did not come in `timeoutMs`.
    bool waitFor(int count, int timeoutMs = 10000) const;

private:
    std::shared_ptr<int> m_count;
    QMetaObject::Connection m_connection;
};
