#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Starts the real clawplay-backend program on a free loopback port for one test suite and talks to its
// "/__control/" endpoints. Control calls block on a local event loop: they are for test set-up only.
class BackendProcess final
{
public:
    explicit BackendProcess(const QString &seedFile = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess &) = delete;
    BackendProcess &operator=(const BackendProcess &) = delete;

    // Options given to the program at every start besides its ports and seed ("--database", "--fresh",
    // "--keep-state": the state is then kept in a data folder of this object's own).
    void setExtraArguments(const QStringList &arguments) { m_extraArguments = arguments; }
    bool start();
    void stop();
    bool isRunning() const;
    // The back-end's process id; 0 when it is not running.
    qint64 processId() const { return m_process.processId(); }
    // Kills the back-end at once, as a crash would: no orderly shutdown, every connection cut.
    void kill();
    // Starts the back-end again on the ports it had (its clients keep their addresses), from `seedFile`
    // (a state written by saveState(): sessions and rooms survive the restart). Waits while another
    // program still holds a port, up to `timeoutMs`.
    bool restart(const QString &seedFile, int timeoutMs = 15000);
    // Writes the current state as a seed file.
    bool saveState(const QString &fileName);
    // The port of the room and video WebSockets.
    quint16 webSocketPort();
    // "websocketPath" as the gateway hands it out ("ws://127.0.0.1:<port>/ws/").
    QString roomSocketPath();

    quint16 port() const { return m_port; }
    QString httpBase() const;   // "http://127.0.0.1:<port>"
    QString gatewayUrl() const; // the gateway address to hand to the client
    QString apiBase() const;    // "serverPath" as the gateway hands it out

    // POST a JSON body to a control path ("fault", "state", "reset", ...); returns the parsed reply.
    QJsonObject control(const QString &name, const QJsonObject &body = {});
    QJsonValue controlValue(const QString &name, const QJsonObject &body = {});
    void reset();
    void setState(const QJsonObject &patch);
    QJsonObject state();
    // Makes the next `times` requests to `path` fail as described (delayMs, status, badJson, drop, ...).
    void setFault(const QString &path, QJsonObject fault, int times = -1);
    void clearFaults();
    // Requests the server saw (method, path, query, contentType, body), optionally clearing the log.
    QJsonArray requests(bool clear = false);
    QJsonArray requestsTo(const QString &path);
    // Opens a session without signing in: {"userId", "uuid"}.
    QJsonObject createSession(const QString &userId);
    // POSTs `body` as compact JSON to the API path (apiBase() + `path`); the reply's object ({} if none).
    QJsonObject postApi(const QString &path, const QJsonObject &body);

    // Plain HTTP helper for tests: method, full URL, body; returns status and body.
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };
    static Answer fetch(const QByteArray &method, const QString &url, const QByteArray &body = {},
                        const QByteArray &contentType = "application/json", int timeoutMs = 10000);

private:
    bool launch(const QStringList &arguments);

    QString m_seedFile;
    QStringList m_extraArguments;
    QProcess m_process;
    // The back-end's data folder, thrown away with this object: a back-end that keeps its state there
    // (--keep-state) never reaches the user's, nor the one of another test's back-end.
    QTemporaryDir m_dataHome;
    quint16 m_port = 0;
    quint16 m_webSocketPort = 0;
};
