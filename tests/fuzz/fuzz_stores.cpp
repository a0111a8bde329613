// The files the client reads from disk, given damaged ones: the settings file, the secure store's file,
// the program's own settings file (clawplay.ini), the receipt database and the area database. Input: a
// first byte choosing the file, then its bytes (or, for the area database, rows of any SQLite type).
// Every read must give text or nothing, and a later write must either succeed and read back or fail
// without touching the file. Files of other kinds (folders, FIFOs, links, huge files) are the cases of a
// unit test table (tst_services_store); inputs here reach past the size caps (run-fuzzers sets -max_len).

#include "FuzzApp.h"
#include "FuzzInput.h"
#include "StoreTestAccess.h"

#include "dolls/ChinaArea.h"
#include "platform/core/AppConfig.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/SqliteDatabase.h"
#include "services/DataServerSqlite.h"
#include "services/DataUtil.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdlib>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every value of the application's settings and secure store, read as the screens read them.
void readEveryValue()
{
#define CLAWPLAY_FUZZ_READ(getter, setter, key) clawplay::DataUtil::getter();
    CLAWPLAY_DATAUTIL_PLAIN_KEYS(CLAWPLAY_FUZZ_READ)
    CLAWPLAY_DATAUTIL_SECURE_KEYS(CLAWPLAY_FUZZ_READ)
#undef CLAWPLAY_FUZZ_READ
    clawplay::DataUtil::easemobUserName();
}

void settings(FuzzInput &in)
{
    const QString path = clawplay::SettingsStore::defaultFileName();
    const QByteArray bytes = in.rest();
    writeFile(path, bytes);
    {
        clawplay::SettingsStore store(path);
        const QStringList keys{QStringLiteral("userID"), QStringLiteral("severPath"),
                               QStringLiteral("curFiveMsgs"), QStringLiteral("a/b"), QString()};
        for (const QString &key : keys) {
            store.value(key);
            store.contains(key);
        }
        if (store.setValue(QStringLiteral("fuzzKey"), QStringLiteral("fuzz value")))
            check(store.value(QStringLiteral("fuzzKey")).toString() == QLatin1String("fuzz value"));
    }
    writeFile(path, bytes);
    clawplay::DataUtilTestAccess::reload();
    readEveryValue();
}

void secureStore(FuzzInput &in)
{
    const QString folder = fuzzapp::home() + QStringLiteral("/secure");
    clawplay::SecureStore probe(clawplay::SecureStore::Backend::File, folder);
    const QString path = probe.fileName();
    const QByteArray bytes = in.rest();
    writeFile(path, bytes);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        clawplay::SecureStore store(clawplay::SecureStore::Backend::File, folder);
        store.value(QStringLiteral("uuid"));
        store.contains(QStringLiteral("password"));
        const bool written = store.setValue(QStringLiteral("fuzzKey"), QStringLiteral("secret"));
        if (written)
            check(store.value(QStringLiteral("fuzzKey")) == QLatin1String("secret"));
        else
            check(readFile(path) == bytes); // a write that failed left the file as it was
    }
    writeFile(path, bytes);
    clawplay::DataUtilTestAccess::reload();
    readEveryValue();
}

// The program's own settings file, read as a launch reads it.
void programSettings(FuzzInput &in)
{
    const QString path = fuzzapp::home() + QStringLiteral("/clawplay.ini");
    writeFile(path, in.rest());
    clawplay::AppConfig &config = clawplay::AppConfig::instance();
    config.load({QStringLiteral("clawplay"), QStringLiteral("--config"), path});
    for (const char *key : {"gateway", "rsa/publicKey", "wechat/appId", "operatorHosts", "tls/caFile",
                            "analytics/url", "kefu/channelPrefix", "screen", "pad"})
        config.value(QString::fromLatin1(key));
    config.screenSize();
    config.isPad();
    config.gatewayUrl();
}

// The receipt database as the purchase flow and its re-sender use it.
void receipts(FuzzInput &in)
{
    const QString path = fuzzapp::home() + QStringLiteral("/Transaction__Info.db");
    QFile::remove(path + QStringLiteral("-journal"));
    writeFile(path, in.rest());
    clawplay::DataServerSqlite store(path);
    const clawplay::SelectedRows rows = store.selectList(true);
    for (const clawplay::TransactionVO &row : rows.receipts) {
        row.orderId();
        row.receipt();
        row.userId();
        row.chooseEnv();
    }
    store.selectList(false);
    if (store.insertRecipt(QStringLiteral("fuzz-receipt"), QStringLiteral("fuzz-order"),
                           QStringLiteral("10001"), QString(), QStringLiteral("1"))) {
        const clawplay::SelectedRows after = store.selectList(true);
        bool found = false;
        for (const clawplay::TransactionVO &row : after.receipts)
            found = found || row.receipt() == QLatin1String("fuzz-receipt");
        check(!after.ok || found);
    }
    store.deleteByReceipt(QStringLiteral("fuzz-receipt"));
    store.deleteByOrderId(QStringLiteral("1"), false);
}

// One SQLite value of any storage class.
QVariant sqlValue(FuzzInput &in)
{
    switch (in.byte() % 5) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(qint64(int8_t(in.byte())) * 1000003);
    case 2:
        return QVariant(double(int8_t(in.byte())) / 7.0);
    case 3:
        return QVariant(in.piece()); // a blob
    default:
        return QVariant(QString::fromUtf8(in.piece()));
    }
}

void exercise(ChinaArea &area)
{
    const QList<ProvinceModel> provinces = area.getAllProvinceData();
    // A few of each level: every reader runs on several rows (each query opens the file again, so
    // visiting every row would spend the time on opening rather than on reading different rows).
    for (const ProvinceModel &province : provinces.mid(0, 3)) {
        area.getProvinceDataByID(province.ID);
        const QList<CityModel> cities = area.getCityDataByParentID(province.ID);
        for (const CityModel &city : cities.mid(0, 2)) {
            area.getCityDataByID(city.ID);
            for (const AreaModel &district : area.getAreaDataByParentID(city.ID).mid(0, 2))
                area.getAreaDataByID(district.ID);
        }
    }
    area.getProvinceDataByID(QStringLiteral("1"));
    area.getCityDataByID(QString());
}

void areaFile(FuzzInput &in)
{
    const QString path = fuzzapp::home() + QStringLiteral("/area-raw.db");
    writeFile(path, in.rest());
    ChinaArea area(path);
    exercise(area);
}

void areaRows(FuzzInput &in)
{
    const QString path = fuzzapp::home() + QStringLiteral("/area-rows.db");
    QFile::remove(path);
    {
        clawplay::SqliteDatabase db(path);
        check(db.open());
        // Only the reader is under test: the file is made in one transaction, without a journal on disk.
        db.executeUpdate(QStringLiteral("PRAGMA journal_mode=MEMORY"));
        db.executeUpdate(QStringLiteral("PRAGMA synchronous=OFF"));
        check(db.beginTransaction());
        // Column types come from the input too: the reader must take whatever the file declares.
        static const char *const types[] = {"text", "integer", "blob", "real", ""};
        for (const char *table : {"Province", "City", "Area"}) {
            const QString type = QString::fromLatin1(types[in.byte() % 5]);
            db.executeUpdate(QStringLiteral("CREATE TABLE %1 (rowid INTEGER PRIMARY KEY, GRADE %2, ID %2, "
                                            "NAME %2, PARENT_AREA_ID %2)")
                                 .arg(QString::fromLatin1(table), type));
        }
        for (int row = 0; row < 24 && !in.atEnd(); ++row) {
            static const char *const tables[] = {"Province", "City", "Area"};
            const QString table = QString::fromLatin1(tables[in.byte() % 3]);
            QVariantList values;
            for (int column = 0; column < 4; ++column)
                values.append(sqlValue(in));
            db.executeUpdate(
                QStringLiteral("INSERT INTO %1 (GRADE, ID, NAME, PARENT_AREA_ID) VALUES (?, ?, ?, ?)")
                    .arg(table),
                values);
        }
        check(db.commit());
        db.close();
    }
    ChinaArea area(path);
    exercise(area);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzapp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 6) {
    case 0:
        settings(in);
        break;
    case 1:
        secureStore(in);
        break;
    case 2:
        areaFile(in);
        break;
    case 3:
        areaRows(in);
        break;
    case 4:
        programSettings(in);
        break;
    default:
        receipts(in);
        break;
    }
    return 0;
}
