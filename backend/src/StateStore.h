#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace backend {

// The back-end's state kept in an SQLite database, so that a back-end started again continues where the
// last one stopped. One row per top-level key of the state, its value as JSON text. save() writes the keys
// whose values changed since the last load or save in one transaction: once it returns, the change
// survives a killed process. One back-end at a time uses a database (a lock file beside it says which).
// Used from the back-end's main thread only.
class StateStore final
{
    Q_DISABLE_COPY_MOVE(StateStore)
public:
    explicit StateStore(QString fileName);
    ~StateStore();

    // The database in the user's data folder that `make run` keeps its state in.
    static QString defaultFileName();

    // Opens the database, creating it and its folder when missing. False, with `error` set, when it cannot
    // be used: another back-end holds it, it is not a database of ours, or it is too large to be one.
    bool open(QString *error);
    // The stored state; nullopt when nothing is stored yet, or on a fault (then `error` is set).
    std::optional<QJsonObject> load(QString *error);
    // Writes what changed in `state`; false when the database refused (the next save tries again).
    bool save(const QJsonObject &state);
    // Forgets the stored state: the next save writes the whole state.
    bool clear();

    const QString &fileName() const { return m_fileName; }

private:
    bool exec(const QString &statement);

    QString m_fileName;
    QString m_connection;
    std::unique_ptr<QLockFile> m_lock;
    QJsonObject m_saved; // the state as the database holds it
    bool m_open = false;
    bool m_failing = false; // the last save was refused
};

} // namespace backend
