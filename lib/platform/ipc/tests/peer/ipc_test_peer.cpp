// Plays a second program for the hand-off tests.
//   ipc_test_peer instance <k> <code> <hex text>   single-instance start: first listens, later ones hand off
//   ipc_test_peer send <k> <kind> <code> <hex text> one frame; the exit code is the HandOffResult
//   ipc_test_peer find <k>                         exit 0 when program k answers
//   ipc_test_peer send-as <uid> <k> <hex text>     (root only) copy-data code 0 as another user
// Copied under a program name (Sorvik, Bindra, ...) it records its arguments instead, one a line,
// into "<its folder>/<its name>.args", and exits. The lines are the arguments' bytes as given.
#include "handoff.h"
#include "nativepath.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <unistd.h>

namespace {
void Say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int RecordArguments(const QStringList& arguments)
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    QSaveFile file(self.absolutePath() + u'/' + self.fileName() + QStringLiteral(".args"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    for (const QString& argument : arguments)
        file.write(NativePath(argument) + '\n');
    return file.commit() ? 0 : 1;
}

int RunInstance(int k, quint8 code, const AnsiString& text)
{
    SingleInstanceLock lock(k);
    switch (StartSingleInstance(k, lock, code, text)) {
    case InstanceStart::HandedOff:
        Say("handed-off");
        return 3;
    case InstanceStart::Failed:
        Say("failed");
        return 4;
    case InstanceStart::TextTooLong:
        Say("too long");
        return 6;
    case InstanceStart::NoHandOff:
        Say("no hand-off");
        return 5;
    case InstanceStart::First:
        break;
    }
    HandOffServer server;
    QObject::connect(
        &server, &HandOffServer::copyDataReceived, &server, [](int receivedCode, const AnsiString& t) {
            Say("copy " + QByteArray::number(receivedCode) + ' '
                + (t.isEmpty() ? QByteArray("-") : t.toHex()));
        });
    QObject::connect(&server, &HandOffServer::frameRefused, &server,
        [](const QString& reason) { Say("refused " + reason.toUtf8()); });
    QObject::connect(&server, &HandOffServer::closeRequested, &server, [] {
        Say("close");
        QCoreApplication::quit();
    });
    if (!server.listen(k)) {
        Say("no-listen");
        return 5;
    }
    Say("listening");
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (self != QStringLiteral("ipc_test_peer"))
        return RecordArguments(NativeArguments(argc, argv));

    const QString mode = args.value(1);
    const int k = args.value(2).toInt();
    if (mode == QStringLiteral("instance") && args.size() == 5)
        return RunInstance(k, quint8(args[3].toInt()), QByteArray::fromHex(args[4].toLatin1()));
    if (mode == QStringLiteral("send") && args.size() == 6) {
        const HandOffResult result = SendHandOff(k, HandOffKind(args[3].toInt()), quint8(args[4].toInt()),
            QByteArray::fromHex(args[5].toLatin1()));
        return int(result);
    }
    if (mode == QStringLiteral("send-as") && args.size() == 5) {
        // The endpoint is found as ourselves; only the connection is made as the other user.
        const QString endpoint = HandOffEndpoint(args[3].toInt());
        const auto uid = uid_t(args[2].toUInt());
        if (setgid(gid_t(uid)) != 0 || setuid(uid) != 0)
            return 65;
        return int(
            SendHandOffTo(endpoint, HandOffKind::CopyData, 0, QByteArray::fromHex(args[4].toLatin1())));
    }
    if (mode == QStringLiteral("find") && args.size() == 3)
        return FindProgramWindow(k).isEmpty() ? 1 : 0;
    return 64;
}
