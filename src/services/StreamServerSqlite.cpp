#include "services/StreamServerSqlite.h"

#include "platform/store/SqliteDatabase.h"
#include "services/DataServerSqlite.h"

#include <QStandardPaths>

namespace clawplay {

namespace {

bool inTransaction(SqliteDatabase &db, const std::function<bool()> &statements)
{
    if (!db.beginTransaction())
        return false;
    if (!statements()) {
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace

StreamServerSqlite &StreamServerSqlite::instance()
{
    static StreamServerSqlite store(defaultFileName());
    return store;
}

StreamServerSqlite::StreamServerSqlite(const QString &fileName)
    : m_queue(std::make_unique<SqliteQueue>(fileName))
{
    m_queue->inDatabase([](SqliteDatabase &db) {
        inTransaction(db, [&db] {
            return db.executeUpdate(QString::fromLatin1(DataServerSqlite::kCreateStreamLogTable));
        });
    });
}

StreamServerSqlite::~StreamServerSqlite() = default;

QString StreamServerSqlite::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/StreamLog__Info.db");
}

bool StreamServerSqlite::insertStreamlogInfo(const QString &streamInfoMsg)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = inTransaction(db, [&] {
            return db.executeUpdate(QStringLiteral("INSERT INTO streamlog_info (streamInfoMsg) VALUES (?)"),
                                    {streamInfoMsg.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                            : QVariant(streamInfoMsg)});
        });
    });
    return ok;
}

std::vector<std::unique_ptr<StreamLogInfoModel>> StreamServerSqlite::selectList()
{
    std::vector<std::unique_ptr<StreamLogInfoModel>> models;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        inTransaction(db, [&] {
            bool ok = false;
            for (const SqliteDatabase::Row &row :
                 db.executeQuery(QStringLiteral("SELECT * FROM streamlog_info"), {}, &ok)) {
                auto model = std::make_unique<StreamLogInfoModel>();
                model->setItemId(row.value(QStringLiteral("id")));
                model->setStreamInfoMsg(row.value(QStringLiteral("streamInfoMsg")));
                models.push_back(std::move(model));
            }
            return ok;
        });
    });
    return models;
}

bool StreamServerSqlite::deleteByOrderId(const QString &itemId)
{
    bool ok = false;
    m_queue->inDatabase([&](SqliteDatabase &db) {
        ok = inTransaction(db, [&] {
            return db.executeUpdate(QStringLiteral("DELETE FROM streamlog_info WHERE id = %1")
                                        .arg(itemId.trimmed().toLongLong()));
        });
    });
    return ok;
}

} // namespace clawplay
