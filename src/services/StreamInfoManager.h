#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace clawplay {

class StreamServerSqlite;

// Re-sends stored stream reports, oldest first, one at a time, on its own serial queue (a thread named
// "retry update streamLogoInfo"): a report that the back-end took is deleted and the next check follows
// 60 s later; a refused or failed one is sent again after 20 s; an empty store is checked again after
// 60 s. Nothing in the program creates one today.
class StreamInfoManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamInfoManager)
public:
    explicit StreamInfoManager(StreamServerSqlite &store, QObject *parent = nullptr);
    ~StreamInfoManager() override;

    static constexpr int kIdleCheckMs = 60000;
    static constexpr int kRetryMs = 20000;

private:
    void checkStreamInfoBySqlite();
    void updateStreamInfoReq(const QString &itemId, const QString &message);

    StreamServerSqlite &m_store;
    std::unique_ptr<QThread, void (*)(QThread *)> m_queue;
    QObject *m_worker = nullptr; // lives on m_queue
};

} // namespace clawplay
