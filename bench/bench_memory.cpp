// Peak memory of one video-socket view plus two live-stream players (the room while a game falls back)
// against the ffmpeg program decoding three camera streams of the same size. The ffmpeg program cannot
// read the video WebSocket, so its third stream is a third FLV viewer of camera 1 (same encoder settings).
// Our figure is the whole process (Qt and its widgets included) and its growth over the idle process.
#include "platform/media/LivePlayer.h"
#include "room/SocketController.h"

#include "BackendProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QWidget>

#include <cstdio>

namespace {

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS").
long statusKb(const QString &pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long ffmpegPeakKb(const QStringList &urls, bool oneThread)
{
    QStringList arguments{QStringLiteral("-f"),        QStringLiteral("%M"),
                          QStringLiteral("ffmpeg"),    QStringLiteral("-hide_banner"),
                          QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (oneThread)
        arguments << QStringLiteral("-threads") << QStringLiteral("1");
    for (const QString &url : urls) {
        if (oneThread)
            arguments << QStringLiteral("-threads") << QStringLiteral("1");
        arguments << QStringLiteral("-i") << url;
    }
    for (int i = 0; i < urls.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:v").arg(i) << QStringLiteral("-t")
                  << QStringLiteral("8") << QStringLiteral("-f") << QStringLiteral("null")
                  << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"), arguments);
    if (!process.waitForFinished(30000))
        return -1;
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().trimmed().toLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BackendProcess backend;
    if (!backend.start()) {
        std::printf("back-end did not start\n");
        return 1;
    }
    backend.setState({{QStringLiteral("videoOpenAccess"), true}});
    const QJsonObject urls =
        backend.control(QStringLiteral("video"), {{QStringLiteral("action"), QStringLiteral("urls")},
                                                  {QStringLiteral("machineId"), QStringLiteral("m1")}});
    const QJsonArray cdn = urls.value(QStringLiteral("cdnPullAddress")).toArray();
    const QString socketUrl = urls.value(QStringLiteral("mediaPullAddress")).toArray().at(0).toString();

    QWidget room;
    room.resize(375, 667);
    room.show();
    QCoreApplication::processEvents();
    const QString self = QStringLiteral("self");
    const long idle = statusKb(self, "VmRSS:");
    {
        QWidget socketView(&room);
        socketView.setGeometry(0, 0, 363, 482);
        socketView.show();
        clawplay::SocketController controller;
        controller.setGLPlayerPresentView(&socketView);
        controller.setUrl(socketUrl, QStringLiteral("1"), QJsonValue(QStringLiteral("m1")),
                          QStringLiteral("1"));
        controller.connect();
        clawplay::LivePlayer player1{QUrl(cdn.at(0).toString())};
        clawplay::LivePlayer player2{QUrl(cdn.at(1).toString())};
        for (clawplay::LivePlayer *p : {&player1, &player2}) {
            p->view()->setParent(&room);
            p->view()->setGeometry(0, 0, 361, 481);
            p->view()->show();
            p->prepareToPlay();
        }
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < 8000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("== bench_memory: one socket view + two players (640x360, 30 fps), 8 s ==\n");
        std::printf("pictures: socket %llu, player 1 %llu, player 2 %llu\n",
                    (unsigned long long)controller.decodedPictures(),
                    (unsigned long long)player1.view()->picturesShown(),
                    (unsigned long long)player2.view()->picturesShown());
        for (clawplay::LivePlayer *p : {&player1, &player2}) {
            p->shutdown();
            p->view()->setParent(nullptr);
        }
        controller.disConnect();
    }
    const long peak = statusKb(self, "VmHWM:");
    const QStringList three{cdn.at(0).toString(), cdn.at(1).toString(), cdn.at(0).toString()};
    const long cli = ffmpegPeakKb(three, false);
    const long cliOneThread = ffmpegPeakKb(three, true);
    std::printf("ClawPlay process peak %.1f MB (idle Qt process %.1f MB, growth %.1f MB)\n", peak / 1024.0,
                idle / 1024.0, (peak - idle) / 1024.0);
    std::printf("ffmpeg CLI, three streams: peak %.1f MB (default threads), %.1f MB (-threads 1)\n",
                cli / 1024.0, cliOneThread / 1024.0);
    std::printf("ratio ClawPlay growth / ffmpeg -threads 1: %.2f; whole process / ffmpeg default: %.2f\n",
                double(peak - idle) / cliOneThread, double(peak) / cli);
    return 0;
}
