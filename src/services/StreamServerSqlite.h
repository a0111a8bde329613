#pragma once

#include "services/StreamLogInfoModel.h"

#include <QString>

#include <memory>
#include <vector>

namespace clawplay {

class SqliteQueue;

// A self-contained store of stream reports in the SQLite file "StreamLog__Info.db" of the application data
// folder, read by StreamInfoManager. Nothing in the program starts it today.
class StreamServerSqlite final
{
public:
    static StreamServerSqlite &instance();
    explicit StreamServerSqlite(const QString &fileName);
    ~StreamServerSqlite();
    StreamServerSqlite(const StreamServerSqlite &) = delete;
    StreamServerSqlite &operator=(const StreamServerSqlite &) = delete;

    static QString defaultFileName();
    bool insertStreamlogInfo(const QString &streamInfoMsg);
    std::vector<std::unique_ptr<StreamLogInfoModel>> selectList();
    bool deleteByOrderId(const QString &itemId);

private:
    std::unique_ptr<SqliteQueue> m_queue;
};

} // namespace clawplay
