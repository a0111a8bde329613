/*
 * Keeps the players' accounts, their coin and point movements and their won dolls as JSON arrays
 * in the server's state. The arrays are values, so a change reads a copy, edits one entry and
 * inserts the whole array back; without that last insert the edit would be lost. Coins and points
 * both pass through addTo, which checks the balance, appends the movement and hands the new
 * balance to updateUser, the one place that emits userChanged. Doll changes are stored without a
 * signal. Ids are compared through text, so a number and its text form match.
 */
#include "Ledger.h"

#include "BackendServer.h"

#include <QDateTime>

namespace backend {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kUserId = QStringLiteral("userId");
const QString kDolls = QStringLiteral("wonDolls");
const QString kId = QStringLiteral("id");

} // namespace

// The server is the parent and so owns the ledger. The object name is what of() searches for;
// without it each call would create another ledger.
Ledger::Ledger(BackendServer &server) : QObject(&server), m_server(server)
{
    setObjectName(QStringLiteral("Ledger"));
}

Ledger &Ledger::of(BackendServer &server)
{
    auto *ledger = server.findChild<Ledger *>(QStringLiteral("Ledger"), Qt::FindDirectChildrenOnly);
    if (!ledger)
        ledger = new Ledger(server);
    return *ledger;
}

// Numbers get 15 significant digits because the default of 6 would turn 1234567 into "1.23457e+06"
// and break id comparisons. Booleans, null, arrays and objects give an empty text.
QString Ledger::text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

QString Ledger::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Reply Ledger::sessionExpired()
{
    return Reply::fail(QStringLiteral("登录已失效，请重新登录"), QStringLiteral("01-006-002"));
}

// The place to read the two fields from follows the request: multipart parts first, then the query
// of a GET, otherwise the JSON body. An id counts only when the server accepts it together with
// its uuid.
QString Ledger::sessionUser(const Request &request) const
{
    QString userId;
    QString uuid;
    const QByteArray type = request.header("content-type").toLower();
    if (type.startsWith("multipart/form-data")) {
        for (const Request::Part &part : request.multipart()) {
            if (part.name == kUserId)
                userId = QString::fromUtf8(part.data);
            else if (part.name == QLatin1String("uuid"))
                uuid = QString::fromUtf8(part.data);
        }
    } else if (request.method == "GET") {
        userId = request.query.queryItemValue(kUserId, QUrl::FullyDecoded);
        uuid = request.query.queryItemValue(QStringLiteral("uuid"), QUrl::FullyDecoded);
    } else {
        const QJsonObject body = request.json();
        userId = text(body.value(kUserId));
        uuid = text(body.value(QStringLiteral("uuid")));
    }
    return m_server.isValidSession(userId, uuid) ? userId : QString();
}

int Ledger::indexOf(const QString &userId) const
{
    // A stored record without a "userId" reads as an empty text, so an empty id would match it;
    // the early return prevents that.
    if (userId.isEmpty())
        return -1;
    const QJsonArray users = m_server.state().value(kUsers).toArray();
    for (int i = 0; i < users.size(); ++i) {
        if (text(users.at(i).toObject().value(kUserId)) == userId)
            return i;
    }
    return -1;
}

QJsonObject Ledger::user(const QString &userId) const
{
    const int index = indexOf(userId);
    return index < 0 ? QJsonObject() : m_server.state().value(kUsers).toArray().at(index).toObject();
}

// Merges the changes into the record: named fields are overwritten or added, the others stay. The
// signal is emitted after the state is written, so a directly connected slot reads the new values.
bool Ledger::updateUser(const QString &userId, const QJsonObject &changes)
{
    const int index = indexOf(userId);
    if (index < 0)
        return false;
    QJsonArray users = m_server.state().value(kUsers).toArray();
    QJsonObject record = users.at(index).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        record.insert(it.key(), it.value());
    users.replace(index, record);
    m_server.state().insert(kUsers, users);
    emit userChanged(userId);
    return true;
}

// 0 stands for an unknown user as well as for a record without the field; hasUser tells them
// apart.
int Ledger::coins(const QString &userId) const
{
    return user(userId).value(QStringLiteral("coins")).toInt(0);
}

int Ledger::points(const QString &userId) const
{
    return user(userId).value(QStringLiteral("points")).toInt(0);
}

bool Ledger::addTo(const QString &userId, const QString &field, const QString &kind, int delta,
                   const QString &reason)
{
    const QJsonObject record = user(userId);
    if (record.isEmpty())
        return false;
    // A balance of 30 with a delta of -10 gives 20, and -30 is still accepted because it ends at
    // exactly 0; -31 is refused before anything is written.
    const int balance = record.value(field).toInt(0) + delta;
    if (balance < 0)
        return false;
    QJsonArray list = m_server.state().value(kind).toArray();
    list.append(QJsonObject{{kId, list.size() + 1},
                            {kUserId, userId},
                            {QStringLiteral("amount"), delta},
                            {QStringLiteral("balance"), balance},
                            {QStringLiteral("reason"), reason},
                            {QStringLiteral("createTime"), now()}});
    // The movement is stored before updateUser announces the change, so a listener that reads the
    // records already finds it.
    m_server.state().insert(kind, list);
    return updateUser(userId, {{field, balance}});
}

bool Ledger::addCoins(const QString &userId, int delta, const QString &reason)
{
    return addTo(userId, QStringLiteral("coins"), QStringLiteral("coinRecords"), delta, reason);
}

bool Ledger::addPoints(const QString &userId, int delta, const QString &reason)
{
    return addTo(userId, QStringLiteral("points"), QStringLiteral("scoreRecords"), delta, reason);
}

QJsonArray Ledger::records(const QString &kind, const QString &userId) const
{
    QJsonArray mine;
    const QJsonArray all = m_server.state().value(kind).toArray();
    // New movements are appended, so walking from the end gives the newest first. The iterator
    // steps back before it is read because end() points past the last entry.
    for (auto it = all.end(); it != all.begin();) {
        --it;
        if (text((*it).toObject().value(kUserId)) == userId)
            mine.append(*it);
    }
    return mine;
}

QJsonObject Ledger::addWonDoll(const QString &userId, QJsonObject doll)
{
    QJsonArray dolls = m_server.state().value(kDolls).toArray();
    int next = 1;
    // The new id is one above the highest stored number: ids "1" and "4" give "5", and an empty
    // list gives "1". An id that isn't a number counts as 0.
    for (const QJsonValue &value : dolls)
        next = std::max(next, text(value.toObject().value(kId)).toInt() + 1);
    // The id and the owner replace whatever the caller put in the doll, while a status or creation
    // time it already carries is kept.
    doll.insert(kId, QString::number(next));
    doll.insert(kUserId, userId);
    if (!doll.contains(QStringLiteral("status")))
        doll.insert(QStringLiteral("status"), 0);
    if (!doll.contains(QStringLiteral("createTime")))
        doll.insert(QStringLiteral("createTime"), now());
    dolls.append(doll);
    m_server.state().insert(kDolls, dolls);
    return doll;
}

QJsonArray Ledger::wonDolls(const QString &userId) const
{
    QJsonArray mine;
    const QJsonArray all = m_server.state().value(kDolls).toArray();
    for (auto it = all.end(); it != all.begin();) {
        --it;
        if (text((*it).toObject().value(kUserId)) == userId)
            mine.append(*it);
    }
    return mine;
}

QJsonObject Ledger::wonDoll(const QString &id) const
{
    for (const QJsonValue &value : m_server.state().value(kDolls).toArray()) {
        if (text(value.toObject().value(kId)) == id)
            return value.toObject();
    }
    return {};
}

// The doll is replaced at its own index, so the newest-first order of wonDolls survives an update.
// False means that no doll has this id and nothing was written.
bool Ledger::updateWonDoll(const QString &id, const QJsonObject &changes)
{
    QJsonArray dolls = m_server.state().value(kDolls).toArray();
    for (int i = 0; i < dolls.size(); ++i) {
        QJsonObject doll = dolls.at(i).toObject();
        if (text(doll.value(kId)) != id)
            continue;
        for (auto it = changes.begin(); it != changes.end(); ++it)
            doll.insert(it.key(), it.value());
        dolls.replace(i, doll);
        m_server.state().insert(kDolls, dolls);
        return true;
    }
    return false;
}

QJsonObject Ledger::pageReply(const QJsonArray &items, const QJsonObject &body)
{
    const int total = static_cast<int>(items.size());
    const int pageNo = text(body.value(QStringLiteral("page"))).toInt();
    const int size = text(body.value(QStringLiteral("pageSize"))).toInt();
    QJsonArray rows;
    // A missing or non-numeric page or size reads as 0 and, like -1, selects the whole list.
    if (pageNo <= 0 || size <= 0) {
        rows = items;
    } else {
        // With 25 items and a size of 10, page 2 starts at index 10, page 3 holds the last five
        // and page 4 is empty. The 64-bit product keeps a large page number from overflowing.
        const qint64 first = qint64(pageNo - 1) * size;
        for (qint64 i = first; i < total && i < first + size; ++i)
            rows.append(items.at(i));
    }
    return {{QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("data"), rows},
            {QStringLiteral("iTotalDisplayRecords"), total},
            {QStringLiteral("iTotalRecords"), total}};
}

} // namespace backend
