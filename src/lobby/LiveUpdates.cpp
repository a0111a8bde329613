/*
 * Turns socket messages into row patches on a worker thread and passes them to a screen on the
 * main thread. The receive method parses a message with patchesOf, adds the result to m_pending
 * and queues at most one handOver, which takes the whole batch and calls m_deliver. The mutex
 * guards the pending list and its flag, which both threads change. A batch can then be put into a
 * list of rows with applyTo.
 */
#include "lobby/LiveUpdates.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/SerialQueue.h"
#include "room/ChatSocketController.h"
#include "widgets/LobbyValues.h"

#include <QJsonArray>

using namespace clawplay;

LiveUpdates::LiveUpdates(const QString &op, QStringList keys, QObject *receiver, Deliver deliver)
    : m_op(op), m_keys(std::move(keys)), m_receiver(receiver), m_deliver(std::move(deliver)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("live-") + op)),
      m_mainContext(std::make_unique<QObject>())
{
    // The center hands each message to the queue's thread, one at a time, in the socket's order.
    NotificationCenter::defaultCenter().addObserver(
        ChatSocketController::RecieveMsgFromServer, m_queue->context(),
        [this](const Notification &notification) { receive(notification.userInfoJson()); });
}

LiveUpdates::~LiveUpdates()
{
    // The subscription ends before the queue shuts down, so the center has no closing queue left
    // to post to.
    NotificationCenter::defaultCenter().removeObservers(m_queue->context());
    m_queue->shutdown();
}

QList<LiveUpdates::Patch> LiveUpdates::patchesOf(const QJsonObject &message, const QString &op,
                                                 const QStringList &keys)
{
    QList<Patch> patches;
    if (message.value(QStringLiteral("status")).toString() == QLatin1String("FAIL") ||
        message.value(QStringLiteral("op")).toString() != op)
        return patches;
    const QJsonValue error = message.value(QStringLiteral("error"));
    if (error.isArray() && !error.toArray().isEmpty())
        return patches;
    // A missing, null or empty-array error lets the message through; any other value, such as a
    // string or an object, rejects it.
    if (!error.isArray() && !error.isNull() && !error.isUndefined())
        return patches;
    const QJsonValue data = message.value(QStringLiteral("data"));
    const QJsonArray updates = data.isArray() ? data.toArray() : QJsonArray{data};
    for (const QJsonValue &update : updates) {
        const QJsonObject object = update.toObject();
        const std::optional<qint64> roomId = lobby::wholeNumber(object.value(QStringLiteral("roomId")));
        if (!roomId)
            continue;
        Patch patch{*roomId, {}};
        for (const QString &key : keys) {
            if (object.contains(key))
                patch.values.insert(key, object.value(key));
        }
        // A row with none of the wanted keys still gives a patch, with empty values.
        patches.append(patch);
    }
    return patches;
}

void LiveUpdates::applyTo(QList<QJsonObject> &rows, const QList<Patch> &patches)
{
    for (const Patch &patch : patches) {
        for (QJsonObject &row : rows) {
            // An empty optional is unequal to any number, so rows without a usable roomId are
            // skipped. The loop does not stop at a match, so rows sharing an id are all updated.
            if (lobby::wholeNumber(row.value(QStringLiteral("roomId"))) != patch.roomId)
                continue;
            for (auto it = patch.values.begin(); it != patch.values.end(); ++it)
                row.insert(it.key(), it.value());
        }
    }
}

void LiveUpdates::receive(const QJsonObject &message)
{
    const QList<Patch> patches = patchesOf(message, m_op, m_keys);
    if (patches.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    // Starting from an empty list, updates for rows 5, 5, 7, 5 leave three patches, 5, 7 and 5,
    // the first holding both early updates.
    for (const Patch &patch : patches) {
        // Merging into the last patch of the same row keeps the order of every other row's patches.
        if (!m_pending.isEmpty() && m_pending.last().roomId == patch.roomId) {
            for (auto it = patch.values.begin(); it != patch.values.end(); ++it)
                m_pending.last().values.insert(it.key(), it.value());
        } else {
            m_pending.append(patch);
        }
    }
    if (m_handOverQueued)
        return;
    // While the flag is set, later messages only add to m_pending: three messages arriving before
    // the main thread runs cost one delivery.
    m_handOverQueued = true;
    lock.unlock();
    // Always queued, also when fed on the main thread: the screen is never re-entered from its own call.
    // Calls still queued when this object goes are dropped with its context.
    QMetaObject::invokeMethod(
        m_mainContext.get(),
        [this, receiver = m_receiver] {
            if (receiver)
                handOver();
        },
        Qt::QueuedConnection);
}

void LiveUpdates::handOver()
{
    QList<Patch> batch;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the list and clearing the flag under one lock means a message lands either in
        // this batch or behind a newly queued call. The callback runs after the lock is released,
        // so it doesn't hold up the worker.
        batch.swap(m_pending);
        m_handOverQueued = false;
    }
    if (!batch.isEmpty() && m_deliver)
        m_deliver(batch);
}
