/*
 * Runs the back-end as a child process and drives it over loopback HTTP. start() and restart()
 * both go through launch(), which learns the HTTP port from the program's first output line; the
 * URLs are built from that port, so a launch must succeed before any request. Requests pass
 * through fetch(), which blocks until the reply is finished, and the control methods wrap it with
 * JSON. The WebSocket port is asked from the gateway on first use and then remembered.
 */
#include "BackendProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

BackendProcess::BackendProcess(const QString &seedFile) : m_seedFile(seedFile) {}

BackendProcess::~BackendProcess()
{
    stop();
}

bool BackendProcess::start()
{
    // Port 0 lets the system pick a free port, so suites running side by side do not collide.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (!m_seedFile.isEmpty())
        arguments << QStringLiteral("--seed") << m_seedFile;
    // Forgets the port of an earlier run, so that webSocketPort() asks the new back-end.
    m_webSocketPort = 0;
    return launch(arguments + m_extraArguments);
}

bool BackendProcess::launch(const QStringList &arguments)
{
    // Error output goes straight to the test's own, while standard output stays readable here for
    // the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes or is killed on its time limit never runs stop(): the back-end goes with it
    // instead of staying behind on its ports.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(CLAWPLAY_BACKEND_EXE), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // The first line the back-end prints is its port.
    while (!m_process.canReadLine()) {
        // Also returns false when the process ends, so a back-end that fails at start does not use
        // up the 15 seconds.
        if (!m_process.waitForReadyRead(15000))
            return false;
    }
    // Text that is not a number gives 0, which counts as a failed launch.
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
    return m_port != 0;
}

void BackendProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks for an orderly end first and kills only after 3 seconds without one.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void BackendProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool BackendProcess::restart(const QString &seedFile, int timeoutMs)
{
    const quint16 port = m_port;
    // Must come before kill(): if the port is not known yet, the running back-end has to be asked
    // for it.
    const quint16 webSockets = webSocketPort();
    kill();
    if (!port || !webSockets)
        return false;
    QStringList arguments{QStringLiteral("--port"),    QString::number(port),    QStringLiteral("--ws-port"),
                          QString::number(webSockets), QStringLiteral("--seed"), seedFile};
    arguments += m_extraArguments;
    QElapsedTimer clock;
    clock.start();
    // A back-end that cannot listen ends at once; try again until the ports are free.
    while (!launch(arguments) || m_port != port) {
        // An attempt can fail with the process still running, or come up on another port. It has
        // to be gone before QProcess can start the next one.
        kill();
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    // The port was given on the command line, so the gateway need not be asked again.
    m_webSocketPort = webSockets;
    return true;
}

bool BackendProcess::saveState(const QString &fileName)
{
    const Answer answer = fetch("GET", httpBase() + QStringLiteral("/__control/state"));
    // Checked before the file is opened, so a failed request leaves an existing seed file as it
    // was.
    if (answer.status != 200 || !QJsonDocument::fromJson(answer.body).isObject())
        return false;
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(answer.body) == answer.body.size();
}

quint16 BackendProcess::webSocketPort()
{
    if (!m_webSocketPort)
        m_webSocketPort = quint16(qMax(0, QUrl(roomSocketPath()).port()));
    return m_webSocketPort;
}

QString BackendProcess::roomSocketPath()
{
    const Answer gateway = fetch("POST", gatewayUrl(), "{}");
    return QJsonDocument::fromJson(gateway.body).object().value(QStringLiteral("websocketPath")).toString();
}

bool BackendProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString BackendProcess::httpBase() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString BackendProcess::gatewayUrl() const
{
    return httpBase() + QStringLiteral("/gateway/rest/notice");
}

QString BackendProcess::apiBase() const
{
    return httpBase() + QStringLiteral("/api/");
}

// Waits in a local event loop, so timers and sockets of the test's own thread go on working
// meanwhile. The transfer timeout also ends in finished(), which quits the loop. Without an HTTP
// answer the status is 0.
BackendProcess::Answer BackendProcess::fetch(const QByteArray &method, const QString &url,
                                             const QByteArray &body, const QByteArray &contentType,
                                             int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

QJsonValue BackendProcess::controlValue(const QString &name, const QJsonObject &body)
{
    const Answer answer = fetch("POST", httpBase() + QStringLiteral("/__control/") + name,
                                QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
    // Some replies are arrays, so the kind is kept. A body that is not JSON becomes an empty
    // object.
    if (doc.isArray())
        return doc.array();
    return doc.object();
}

QJsonObject BackendProcess::control(const QString &name, const QJsonObject &body)
{
    // An array reply becomes an empty object here; use controlValue() where one is expected.
    return controlValue(name, body).toObject();
}

void BackendProcess::reset()
{
    control(QStringLiteral("reset"));
}

void BackendProcess::setState(const QJsonObject &patch)
{
    // Posts to the same path that state() reads with GET; only the method tells them apart.
    control(QStringLiteral("state"), patch);
}

QJsonObject BackendProcess::state()
{
    const Answer answer = fetch("GET", httpBase() + QStringLiteral("/__control/state"));
    return QJsonDocument::fromJson(answer.body).object();
}

void BackendProcess::setFault(const QString &path, QJsonObject fault, int times)
{
    // `fault` is a copy, so the caller's object stays unchanged. {"status": 500} with path "a" and
    // times 2 is sent as {"path": "a", "status": 500, "times": 2}.
    fault.insert(QStringLiteral("path"), path);
    fault.insert(QStringLiteral("times"), times);
    control(QStringLiteral("fault"), fault);
}

void BackendProcess::clearFaults()
{
    control(QStringLiteral("clear-faults"));
}

QJsonArray BackendProcess::requests(bool clear)
{
    // Both methods are expected to answer with the log, so clearing still returns the entries.
    const Answer answer = fetch(clear ? "DELETE" : "GET", httpBase() + QStringLiteral("/__control/requests"));
    return QJsonDocument::fromJson(answer.body).array();
}

QJsonArray BackendProcess::requestsTo(const QString &path)
{
    QJsonArray matching;
    for (const QJsonValue &entry : requests()) {
        // The path must match exactly, and the log is left uncleared, so repeated calls count
        // earlier requests again.
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            matching.append(entry);
    }
    return matching;
}

QJsonObject BackendProcess::createSession(const QString &userId)
{
    return control(QStringLiteral("session"), QJsonObject{{QStringLiteral("userId"), userId}});
}

QJsonObject BackendProcess::postApi(const QString &path, const QJsonObject &body)
{
    // The HTTP status is not passed on; a test that needs it calls fetch() itself.
    const Answer answer = fetch("POST", apiBase() + path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    return QJsonDocument::fromJson(answer.body).object();
}
