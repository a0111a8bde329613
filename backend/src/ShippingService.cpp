/*
 * Ships requested dolls once their wait is over, driven by a single one-shot timer. Each trigger
 * (the timer, a handled delivery request, a changed wait or a reset) leads to shipDue(), which
 * scans "wonDolls" in the state, ships what is due and rearms the timer for the nearest remaining
 * one. ship() writes the express data through the Ledger and appends a message to "userMessages".
 * No list of pending shippings is held here, so the state can be replaced at a reset without
 * leaving stale entries behind.
 */
#include "ShippingService.h"

#include "BackendServer.h"
#include "Ledger.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace backend {

namespace {

// Ledger statuses of a won doll.
constexpr int kShippingRequested = 2;
constexpr int kShipped = 3;
// Digits after the company's prefix: "SF" plus 12 digits makes a number of 14 characters.
constexpr int kNumberDigits = 12;
// A timer's longest wait; a later shipping is looked at again then.
constexpr qint64 kMaxWaitMs = 3600 * 1000;
// The format names no time zone, so parsed times count as local time, in whole seconds.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// FNV-1a over the id's text: the same doll draws the same express number in every run.
quint32 idHash(const QString &id)
{
    quint32 hash = 2166136261u;
    for (const char c : id.toUtf8()) {
        // The cast keeps bytes above 127 from being sign-extended on platforms where char is
        // signed, which would change the hash.
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

ShippingService::ShippingService(BackendServer &server) : QObject(&server), m_server(server)
{
    // of() finds the service by this name among the server's direct children, so the two strings
    // must stay equal.
    setObjectName(QStringLiteral("ShippingService"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ShippingService::shipDue);
    // A new request may be due before the one the timer waits for.
    connect(&server, &BackendServer::requestHandled, this, [this](const QString &path) {
        if (path.endsWith(QLatin1String("doll/request/delivery/batch")))
            shipDue();
    });
    server.route(QStringLiteral("/__control/shipping"), [this](const Request &request) {
        const QJsonValue delay = request.json().value(QStringLiteral("delayMs"));
        // A missing, non-numeric or negative "delayMs" turns automatic shipping off, while 0 ships
        // waiting dolls at once. The override is left alone, so a reset undoes this setting.
        setDelayMs(delay.isDouble() && delay.toDouble() >= 0 ? std::optional<qint64>(delay.toInteger())
                                                             : std::nullopt);
        return Reply::ok();
    });
    server.onReset([this] { reset(); });
    // The first call reads the wait from the state as it stands at registration; later calls come
    // from the reset hook.
    reset();
}

ShippingService::~ShippingService() = default;

ShippingService *ShippingService::of(BackendServer &server)
{
    return server.findChild<ShippingService *>(QStringLiteral("ShippingService"), Qt::FindDirectChildrenOnly);
}

void ShippingService::reset()
{
    // The outer optional tells whether an override was given, the inner one what it is. An
    // override of nullopt therefore still beats the seed and keeps automatic shipping off.
    if (m_override) {
        m_delayMs = *m_override;
    } else {
        const QJsonValue seconds = m_server.state()
                                       .value(QStringLiteral("shipping"))
                                       .toObject()
                                       .value(QStringLiteral("delaySeconds"));
        // Capping at 1e9 seconds gives at most 1e12 ms, which fits a qint64; converting a huge
        // double without the cap would be undefined. A "delaySeconds" of 1.5 becomes 1500 ms.
        m_delayMs = seconds.isDouble() && seconds.toDouble() >= 0
                        ? std::optional<qint64>(qint64(std::min(seconds.toDouble(), 1e9) * 1000))
                        : std::nullopt;
    }
    shipDue();
}

void ShippingService::setDelayMs(std::optional<qint64> delayMs, bool overSeed)
{
    m_delayMs = delayMs;
    if (overSeed)
        m_override = delayMs;
    shipDue();
}

void ShippingService::shipDue()
{
    // Stopped before the wait is checked, so that switching shipping off also cancels a timer that
    // is already running.
    m_timer.stop();
    if (!m_delayMs)
        return;
    const qint64 now = nowMs();
    // The largest value stands for "nothing left to wait for" and leaves the timer stopped after
    // the loop.
    qint64 next = std::numeric_limits<qint64>::max();
    // The loop runs over its own copy of the array, so the updates made inside it do not disturb
    // the iteration.
    for (const QJsonValue &value : m_server.state().value(QStringLiteral("wonDolls")).toArray()) {
        const QJsonObject doll = value.toObject();
        if (Ledger::text(doll.value(QStringLiteral("status"))).toInt() != kShippingRequested)
            continue;
        const QDateTime requested =
            QDateTime::fromString(doll.value(QStringLiteral("deliveryTime")).toString(), kTimeFormat);
        if (!requested.isValid()) {
            // A request without its time (written into a seed by hand) counts from now on, and keeps
            // that time.
            Ledger::of(m_server).updateWonDoll(Ledger::text(doll.value(QStringLiteral("id"))),
                                               {{QStringLiteral("deliveryTime"), Ledger::now()}});
        }
        // With a wait of 60000 ms, a request made at 12:00:00 is due at 12:01:00. A request
        // without a valid time is due one full wait from this scan.
        const qint64 due = (requested.isValid() ? requested.toMSecsSinceEpoch() : now) + *m_delayMs;
        if (due <= now)
            ship(doll);
        else
            next = std::min(next, due);
    }
    // Anything in "next" is later than "now", so the wait is positive, and the cap keeps it within
    // an int. A doll due in 5 hours is looked at after 1 hour, when the scan finds 4 hours left
    // and waits again.
    if (next != std::numeric_limits<qint64>::max())
        m_timer.start(int(std::min(next - now, kMaxWaitMs)));
}

void ShippingService::ship(const QJsonObject &doll)
{
    const QJsonObject config = m_server.state().value(QStringLiteral("shipping")).toObject();
    QJsonArray companies = config.value(QStringLiteral("companies")).toArray();
    // A missing or empty list falls back to these three companies, which also keeps the random
    // draw below from running on an empty range.
    if (companies.isEmpty()) {
        companies = {QJsonObject{{QStringLiteral("name"), QStringLiteral("顺丰速运")},
                                 {QStringLiteral("prefix"), QStringLiteral("SF")}},
                     QJsonObject{{QStringLiteral("name"), QStringLiteral("中通快递")},
                                 {QStringLiteral("prefix"), QStringLiteral("ZT")}},
                     QJsonObject{{QStringLiteral("name"), QStringLiteral("圆通速递")},
                                 {QStringLiteral("prefix"), QStringLiteral("YT")}}};
    }
    const QString id = Ledger::text(doll.value(QStringLiteral("id")));
    // The multiplication wraps at 32 bits and spreads small seeds apart; the XOR then mixes in the
    // doll. The draws below must keep their order (company, first digit, other digits), or the
    // same seed and id would give a different result.
    QRandomGenerator random(quint32(config.value(QStringLiteral("seed")).toInteger(1)) * 2654435761u ^
                            idHash(id));
    const QJsonObject company = companies.at(random.bounded(int(companies.size()))).toObject();
    QString number = Ledger::text(company.value(QStringLiteral("prefix")));
    // bounded(9) yields 0 to 8, so the first digit is 1 to 9 and the number has no leading zero.
    number += QChar(u'1' + random.bounded(9));
    for (int i = 1; i < kNumberDigits; ++i)
        number += QChar(u'0' + random.bounded(10));
    const QString name = Ledger::text(company.value(QStringLiteral("name")));
    Ledger &ledger = Ledger::of(m_server);
    // The new status takes the doll out of shipDue()'s selection, so later scans pass over it.
    ledger.updateWonDoll(id, {{QStringLiteral("status"), kShipped},
                              {QStringLiteral("expressName"), name},
                              {QStringLiteral("expressNumber"), number},
                              {QStringLiteral("shippedTime"), Ledger::now()}});

    // The owner hears of it among the customer-service messages.
    QJsonArray messages = m_server.state().value(QStringLiteral("userMessages")).toArray();
    // One above the highest id in use: ids 4 and 9 give 10, an empty list gives 1.
    qint64 nextId = 1;
    for (const QJsonValue &message : messages)
        nextId =
            std::max(nextId, Ledger::text(message.toObject().value(QStringLiteral("id"))).toLongLong() + 1);
    // The three texts go into the message through one arg() call, which replaces all places in a
    // single pass, so a "%2" inside a doll's name stays as it is.
    const QString dollName = Ledger::text(doll.value(QStringLiteral("dollName")));
    messages.append(QJsonObject{{QStringLiteral("id"), nextId},
                                {QStringLiteral("toUid"), doll.value(QStringLiteral("userId"))},
                                {QStringLiteral("isSys"), 0},
                                {QStringLiteral("title"), QStringLiteral("发货通知")},
                                {QStringLiteral("content"),
                                 QStringLiteral("您申请邮寄的娃娃「%1」已发货：%2，运单号 %3，请注意查收。")
                                     .arg(dollName, name, number)},
                                {QStringLiteral("digest"), QString()},
                                {QStringLiteral("status"), 0},
                                {QStringLiteral("createTime"), Ledger::now()}});
    m_server.state().insert(QStringLiteral("userMessages"), messages);
}

void registerShippingService(BackendServer &server)
{
    // The server becomes the QObject parent and deletes the service with its other children.
    new ShippingService(server);
}

} // namespace backend
