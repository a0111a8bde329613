/*
 * Holds the SQL for the report table and turns its rows into models, leaving the transaction and
 * the locking to the caller.
 */
#include "services/StreamLogTable.h"

#include "platform/store/SqliteDatabase.h"

namespace clawplay::StreamLogTable {

bool insert(SqliteDatabase &db, const QString &streamInfoMsg)
{
    // The text is bound to the placeholder, so quotes inside a report cannot break the statement.
    return db.executeUpdate(QStringLiteral("INSERT INTO streamlog_info (streamInfoMsg) VALUES (?)"),
                            {SqliteDatabase::textArgument(streamInfoMsg)});
}

bool selectAll(SqliteDatabase &db, std::vector<std::unique_ptr<StreamLogInfoModel>> &models)
{
    // Starts as false and is set by the query, since an empty row list alone cannot tell an empty
    // table from a failed read.
    bool ok = false;
    for (const SqliteDatabase::Row &row :
         db.executeQuery(QStringLiteral("SELECT * FROM streamlog_info"), {}, &ok)) {
        auto model = std::make_unique<StreamLogInfoModel>();
        model->setItemId(row.value(QStringLiteral("id")));
        model->setStreamInfoMsg(row.value(QStringLiteral("streamInfoMsg")));
        models.push_back(std::move(model));
    }
    return ok;
}

bool remove(SqliteDatabase &db, const QString &itemId)
{
    // The row number is formatted in as a decimal integer; nothing else of the text reaches SQL.
    return db.executeUpdate(
        QStringLiteral("DELETE FROM streamlog_info WHERE id = %1").arg(itemId.trimmed().toLongLong()));
}

} // namespace clawplay::StreamLogTable
