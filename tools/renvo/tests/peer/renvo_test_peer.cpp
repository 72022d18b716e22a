// Plays a running program of the table for the updater's tests.
//   renvo_test_peer <k> <log file> [refusing]
// Holds program k's single-instance lock, listens under its name, prints "listening", and appends
// "copy <code>" or "close" to the log for every message. Quits on a close request or on
// copy-data code 2, unless refusing.
#include "handoff.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {
void Log(const QString& fileName, const QByteArray& line)
{
    QFile file(fileName);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const int k = args[1].toInt();
    const QString logFile = args[2];
    const bool refusing = args.size() > 3 && args[3] == QLatin1String("refusing");

    SingleInstanceLock lock(k);
    if (!lock.tryLock())
        return 3;
    HandOffServer server;
    QObject::connect(&server, &HandOffServer::copyDataReceived, &server, [&](int code, const AnsiString&) {
        Log(logFile, "copy " + QByteArray::number(code));
        if (code == 2 && !refusing)
            QCoreApplication::quit();
    });
    QObject::connect(&server, &HandOffServer::closeRequested, &server, [&] {
        Log(logFile, "close");
        if (!refusing)
            QCoreApplication::quit();
    });
    if (!server.listen(k))
        return 4;
    std::fputs("listening\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
