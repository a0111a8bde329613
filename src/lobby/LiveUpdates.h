#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace clawplay {
class SerialQueue;
}

// Carries one kind of the room socket's list updates ("PARENT_LIST_UPDATE" for the lobby,
// "CHILD_LIST_UPDATE" for a machine list) to a screen. The socket's messages ("RecieveMsgFromServer")
// are read and merged on a worker thread of their own, in the order the socket received them; the
// screen is handed the merged patches on the main thread, in that same order, in batches: a burst of
// updates costs the screen one redraw, not one per message.
//
// A patch is one row's update: its "roomId" (a whole number) and only the keys the message carried of
// those the screen takes. Messages whose "status" is "FAIL", whose "op" is another one, whose "error"
// is a non-empty array, or whose update has no usable "roomId" give no patch. Consecutive patches of one
// row within a batch are merged into one (later keys win), so the screen's result is the same as
// applying every message in turn.
class LiveUpdates final
{
    Q_DISABLE_COPY_MOVE(LiveUpdates)
public:
    struct Patch
    {
        qint64 roomId = 0;
        QJsonObject values; // the carried keys, as delivered
    };
    using Deliver = std::function<void(const QList<Patch> &patches)>;

    // `receiver` (main thread) guards the delivery; `keys` are the row keys the screen takes.
    LiveUpdates(const QString &op, QStringList keys, QObject *receiver, Deliver deliver);
    ~LiveUpdates();

    // The patches one socket message gives (any thread; no state).
    static QList<Patch> patchesOf(const QJsonObject &message, const QString &op, const QStringList &keys);
    // Applies patches in order to rows whose "roomId" has the same whole-number value.
    static void applyTo(QList<QJsonObject> &rows, const QList<Patch> &patches);

    // Feeds a message as if the socket had received it (from any thread; benchmarks and tests).
    void receive(const QJsonObject &message);

private:
    void handOver();

    const QString m_op;
    const QStringList m_keys;
    QPointer<QObject> m_receiver;
    Deliver m_deliver;
    std::unique_ptr<clawplay::SerialQueue> m_queue;
    std::unique_ptr<QObject> m_mainContext; // lives on the main thread: the hand-overs are queued to it

    // Guards the two fields below: written on the worker, taken on the main thread.
    QMutex m_mutex;
    QList<Patch> m_pending;
    bool m_handOverQueued = false;
};
