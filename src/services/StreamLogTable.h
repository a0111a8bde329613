#pragma once

#include "services/StreamLogInfoModel.h"

#include <QString>

#include <memory>
#include <vector>

namespace clawplay {

class SqliteDatabase;

// The stream-report table "streamlog_info" that both local stores keep (DataServerSqlite beside the
// receipts, StreamServerSqlite in a file of its own). Each function runs one statement on an open database,
// inside the caller's transaction. The table is made by DataServerSqlite::kCreateStreamLogTable.
namespace StreamLogTable {

bool insert(SqliteDatabase &db, const QString &streamInfoMsg);
// Appends every row to `models`; returns whether the query ran.
bool selectAll(SqliteDatabase &db, std::vector<std::unique_ptr<StreamLogInfoModel>> &models);
// Deletes the row whose number is the text's integer.
bool remove(SqliteDatabase &db, const QString &itemId);

} // namespace StreamLogTable

} // namespace clawplay
