#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace backend {

class BackendServer;
struct Reply;
struct Request;

// A JSON key written as a plain literal: key("userId").
inline QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The players' accounts as every module of the back-end shares them: the "users" of the state (coins,
// points, profile), the dolls they won ("wonDolls") and the movements of coins and points ("coinRecords",
// "scoreRecords"), so that a game, a payment, an exchange and a shipping request all see one consistent
// balance. Reached with Ledger::of(server); everything runs on the back-end's main thread.
class Ledger final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Ledger)
public:
    // The one ledger of `server`, created on first use.
    static Ledger &of(BackendServer &server);

    // The user id of a request whose "userId" and "uuid" (JSON body, multipart fields or query) name a
    // live session; empty otherwise.
    QString sessionUser(const Request &request) const;
    // The "FAIL" reply ("01-006-002") to a request without a live session.
    static Reply sessionExpired();

    // One user's record ({} when unknown) and a change of some of its fields.
    QJsonObject user(const QString &userId) const;
    bool hasUser(const QString &userId) const { return !user(userId).isEmpty(); }
    bool updateUser(const QString &userId, const QJsonObject &changes);

    int coins(const QString &userId) const;
    int points(const QString &userId) const;
    // Moves a balance by `delta` and records the movement with its reason ("游戏消耗", "充值", ...).
    // Refused (false, nothing changed) for an unknown user or when the balance would go below zero.
    bool addCoins(const QString &userId, int delta, const QString &reason);
    bool addPoints(const QString &userId, int delta, const QString &reason);
    // The recorded movements of one user, newest first: {"id", "userId", "amount", "balance", "reason",
    // "createTime"}; kind is "coinRecords" or "scoreRecords".
    QJsonArray records(const QString &kind, const QString &userId) const;

    // Won dolls: {"id", "userId", "dollId", "dollName", "pic", "roomId", "gameId", "status", "createTime"};
    // "status" 0 kept, 1 exchanged for points, 2 shipping requested, 3 shipped.
    QJsonObject addWonDoll(const QString &userId, QJsonObject doll);
    QJsonArray wonDolls(const QString &userId) const;
    QJsonObject wonDoll(const QString &id) const;
    bool updateWonDoll(const QString &id, const QJsonObject &changes);

    // A paged list reply: {"status": "OK", "data": [the page's items], "iTotalDisplayRecords": total,
    // "iTotalRecords": total}; pages of the body's "pageSize" counted from its "page" (texts or numbers)
    // from 1; a page or size of -1 (or missing) gives everything.
    static QJsonObject pageReply(const QJsonArray &items, const QJsonObject &body);

    static QString text(const QJsonValue &value);
    static QString now();

Q_SIGNALS:
    // A user's coins, points or profile changed (the room socket tells that user's connections).
    void userChanged(const QString &userId);

private:
    explicit Ledger(BackendServer &server);
    int indexOf(const QString &userId) const;
    bool addTo(const QString &userId, const QString &field, const QString &kind, int delta,
               const QString &reason);

    BackendServer &m_server;
};

} // namespace backend
