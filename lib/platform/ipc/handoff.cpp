#include "handoff.h"

#include "programtable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A connection that has not delivered its frame by then is dropped.
constexpr int kFrameWaitMs = 2000;
const char kFrameDoneProperty[] = "tavioFrameDone";

// True when path is a real folder (not a link) owned by uid that no one else may write to.
// With makePrivate, a folder of ours that others may read or enter is closed to 0700 first.
bool IsPrivateFolder(const QByteArray& path, uid_t uid, bool makePrivate)
{
    struct stat st
    {
    };
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    if (makePrivate && (st.st_mode & 077) != 0) {
        if (chmod(path.constData(), 0700) != 0 || lstat(path.constData(), &st) != 0)
            return false;
        return (st.st_mode & 077) == 0;
    }
    return makePrivate ? (st.st_mode & 077) == 0 : (st.st_mode & 022) == 0;
}

QString MakePrivateFolder(const QString& parent, const QString& name)
{
    const QString path = parent + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(native, getuid(), true) ? path : QString();
}

// Socket paths are limited by sockaddr_un; leave room for the longest name and a ".lock" suffix.
bool FitsSocketPath(const QString& folder)
{
    return QFile::encodeName(folder).size() + 1 + 16 < qsizetype(sizeof(sockaddr_un::sun_path));
}

bool PeerHasUid(qintptr descriptor, uid_t uid)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == uid;
}

QByteArray BuildFrame(HandOffKind kind, quint8 code, const AnsiString& text)
{
    QByteArray frame(kHandOffFrameSize, '\0');
    frame[0] = char(kind);
    frame[1] = char(code);
    memcpy(frame.data() + 2, text.constData(), size_t(text.size()));
    return frame;
}

int g_copyDataPartner = kProgramShell;

// Without a usable runtime folder the endpoints live in a folder of the user's own under the
// temporary folder, named after the user's id.
QString FallbackParent()
{
    const QString temp = QDir::tempPath();
    return FitsSocketPath(temp + QStringLiteral("/tavio-4294967295")) ? temp : QStringLiteral("/tmp");
}

QString FallbackName()
{
    return QStringLiteral("tavio-") + QString::number(getuid());
}

// The login name of uid, or the number when it has none.
QString UserName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name) + QStringLiteral("，uid ") + QString::number(uid);
    return QStringLiteral("uid ") + QString::number(uid);
}
} // namespace

QString HandOffFolder()
{
    const uid_t uid = getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)
        && FitsSocketPath(runtime + QStringLiteral("/tavio"))
        && IsPrivateFolder(QFile::encodeName(runtime), uid, false)) {
        const QString folder = MakePrivateFolder(runtime, QStringLiteral("tavio"));
        if (!folder.isEmpty())
            return folder;
    }
    return MakePrivateFolder(FallbackParent(), FallbackName());
}

QString HandOffFolderProblem()
{
    if (!HandOffFolder().isEmpty())
        return {};
    // The runtime folder was passed over (or refused its sub-folder): the fallback is what failed.
    const QString folder = FallbackParent() + u'/' + FallbackName();
    const QString quoted = QStringLiteral("程序间通信的文件夹“%1”").arg(folder);
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return quoted + QStringLiteral("不能创建（%1）。").arg(QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return quoted + QStringLiteral("是一个符号链接，不能使用。");
    if (!S_ISDIR(st.st_mode))
        return quoted + QStringLiteral("不是文件夹，不能使用。");
    if (st.st_uid != getuid())
        return quoted + QStringLiteral("属于另一个用户（%1），不能使用。").arg(UserName(st.st_uid));
    return quoted + QStringLiteral("对其他用户开放，又不能改为只有您能用。");
}

QString NoHandOffText(bool runsAlone)
{
    return HandOffFolderProblem() + QStringLiteral("\n\n")
        + (runsAlone ? QStringLiteral("程序这次独自运行：其他程序不能把文件交给它，也不能关闭它。")
                     : QStringLiteral("程序不能安全地运行，将退出。"));
}

QString HandOffEndpoint(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    const QString folder = HandOffFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

QString HandOffEndpoint(int k)
{
    return IsProgramIndex(k) ? HandOffEndpoint(ProgramName(k)) : QString();
}

namespace {
bool ConnectToPeer(QLocalSocket& socket, const QString& endpoint, int timeoutMs)
{
    socket.connectToServer(endpoint);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!PeerHasUid(socket.socketDescriptor(), getuid())) {
        socket.abort();
        return false;
    }
    return true;
}
} // namespace

QString FindProgramWindow(int k)
{
    const QString endpoint = HandOffEndpoint(k);
    if (endpoint.isEmpty())
        return {};
    QLocalSocket socket;
    if (!ConnectToPeer(socket, endpoint, kHandOffTimeoutMs))
        return {};
    socket.disconnectFromServer();
    return endpoint;
}

namespace {
struct FrameWaits
{
    int connectMs; // to connect and write the frame
    int answerMs; // for the acknowledgement once the frame is written
    int finishMs; // a close: until the receiver lets go (0: not waited for)
};

HandOffResult SendFrame(
    const QString& endpoint, HandOffKind kind, quint8 code, const AnsiString& text, const FrameWaits& waits)
{
    if (text.size() > kHandOffTextMax)
        return HandOffResult::TextTooLong;
    if (endpoint.isEmpty())
        return HandOffResult::NotRunning;
    QDeadlineTimer deadline(waits.connectMs);
    QLocalSocket socket;
    if (!ConnectToPeer(socket, endpoint, waits.connectMs))
        return HandOffResult::NotRunning;
    // A NUL inside the text would end it early on the other side: send what the receiver will see.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray frame = BuildFrame(kind, code, nul < 0 ? text : text.left(nul));
    if (socket.write(frame) != frame.size())
        return HandOffResult::NoAnswer;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return HandOffResult::NoAnswer;
    }
    // The receiver has the frame and will act on it: a busy one (opening a book) answers late, and
    // giving up on it now would leave the sender guessing.
    deadline = QDeadlineTimer(std::max(waits.answerMs, waits.connectMs));
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return HandOffResult::NoAnswer;
    }
    // A close is handled once the receiver lets go of the connection (or ends).
    if (waits.finishMs > 0 && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(waits.finishMs);
    socket.disconnectFromServer();
    return HandOffResult::Sent;
}

HandOffResult SendToProgram(
    int k, HandOffKind kind, quint8 code, const AnsiString& text, const FrameWaits& waits)
{
    if (text.size() > kHandOffTextMax)
        return HandOffResult::TextTooLong;
    if (!IsProgramIndex(k))
        return HandOffResult::NotRunning;
    const QString endpoint = HandOffEndpoint(k);
    if (endpoint.isEmpty())
        return HandOffResult::NoSafeFolder;
    return SendFrame(endpoint, kind, code, text, waits);
}
} // namespace

HandOffResult SendHandOffTo(
    const QString& endpoint, HandOffKind kind, quint8 code, const AnsiString& text, int timeoutMs)
{
    return SendFrame(endpoint, kind, code, text, { timeoutMs, timeoutMs, 0 });
}

HandOffResult SendHandOff(int k, HandOffKind kind, quint8 code, const AnsiString& text, int timeoutMs)
{
    return SendToProgram(k, kind, code, text, { timeoutMs, timeoutMs, 0 });
}

HandOffResult SendCopyDataTo(int k, quint8 code, const AnsiString& text)
{
    return SendToProgram(k, HandOffKind::CopyData, code, text, { kHandOffTimeoutMs, kHandOffAnswerMs, 0 });
}

HandOffResult SendCopyDataTo(int k, quint8 code, const QString& text)
{
    if (!HasAnsiForm(text))
        return HandOffResult::NoAnsiForm;
    return SendCopyDataTo(k, code, ToAnsi(text));
}

void SetCopyDataPartner(int k)
{
    g_copyDataPartner = k;
}

int CopyDataPartner()
{
    return g_copyDataPartner;
}

HandOffResult SendCopyData(quint8 code, const AnsiString& text)
{
    return SendCopyDataTo(g_copyDataPartner, code, text);
}

HandOffResult SendCopyData(quint8 code, const QString& text)
{
    return SendCopyDataTo(g_copyDataPartner, code, text);
}

HandOffResult SendCloseMessage(int k, int timeoutMs, int finishMs)
{
    return SendToProgram(k, HandOffKind::Close, 0, AnsiString(), { timeoutMs, timeoutMs, finishMs });
}

HandOffServer::HandOffServer(QObject* parent)
    : QObject(parent)
    , m_allowedUid(getuid())
{
}

HandOffServer::~HandOffServer()
{
    close();
}

bool HandOffServer::listen(int k)
{
    return IsProgramIndex(k) && listenAs(ProgramName(k));
}

bool HandOffServer::listenAs(const QString& name)
{
    closeServer();
    const QString endpoint = HandOffEndpoint(name);
    if (endpoint.isEmpty())
        return false;
    // Two programs of one name starting together must not remove each other's fresh socket.
    QLockFile guard(endpoint + QStringLiteral(".listen"));
    guard.setStaleLockTime(0);
    if (!guard.tryLock(kHandOffTimeoutMs))
        return false;

    // Probe first: binding with the user-only option renames over an existing socket, live or not.
    {
        QLocalSocket probe;
        probe.connectToServer(endpoint);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    // Nobody answers: nothing there, or the socket of a program that crashed.
    QLocalServer::removeServer(endpoint);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(endpoint)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &HandOffServer::acceptConnections);
    return true;
}

void HandOffServer::listenWhenFree(int k, int retryMs)
{
    if (listen(k)) {
        emit listening();
        return;
    }
    if (!IsProgramIndex(k) || HandOffEndpoint(k).isEmpty())
        return; // no name to wait for
    if (!m_retry) {
        m_retry = new QTimer(this);
        connect(m_retry, &QTimer::timeout, this, [this, k] {
            if (!listen(k))
                return;
            m_retry->stop();
            emit listening();
        });
    }
    m_retry->start(retryMs);
}

void HandOffServer::close()
{
    if (m_retry)
        m_retry->stop();
    closeServer();
}

void HandOffServer::closeServer()
{
    if (!m_server)
        return;
    // The socket file goes by its name: under the guard of listenAs, so that a program starting
    // under the name binds only after it is gone.
    QLockFile guard(m_server->fullServerName() + QStringLiteral(".listen"));
    guard.setStaleLockTime(0);
    guard.tryLock(kHandOffTimeoutMs);
    m_server->close(); // removes the socket file
    delete m_server;
    m_server = nullptr;
}

bool HandOffServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString HandOffServer::endpoint() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void HandOffServer::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        if (!PeerHasUid(socket->socketDescriptor(), m_allowedUid)) {
            refuse(socket, QStringLiteral("peer of another user"));
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrame(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket->property(kFrameDoneProperty).toBool())
                return;
            socket->setProperty(kFrameDoneProperty, true);
            // Nothing sent: a FindProgramWindow probe. Anything short of a frame is refused.
            if (socket->bytesAvailable() > 0)
                emit frameRefused(QStringLiteral("short frame"));
            socket->deleteLater();
        });
        QTimer::singleShot(kFrameWaitMs, socket, [this, socket] {
            if (!socket->property(kFrameDoneProperty).toBool())
                refuse(socket, QStringLiteral("no frame in time"));
        });
        if (socket->bytesAvailable() > 0)
            readFrame(socket);
    }
}

void HandOffServer::refuse(QLocalSocket* socket, const QString& reason)
{
    socket->setProperty(kFrameDoneProperty, true);
    socket->abort();
    socket->deleteLater();
    emit frameRefused(reason);
}

void HandOffServer::readFrame(QLocalSocket* socket)
{
    if (socket->property(kFrameDoneProperty).toBool())
        return;
    const qint64 available = socket->bytesAvailable();
    if (available < kHandOffFrameSize)
        return;
    if (available > kHandOffFrameSize) {
        refuse(socket, QStringLiteral("long frame"));
        return;
    }
    const QByteArray frame = socket->read(kHandOffFrameSize);
    const auto kind = quint8(frame[0]);
    const auto code = quint8(frame[1]);
    const qsizetype end = frame.indexOf('\0', 2);
    if (kind > quint8(HandOffKind::Close)) {
        refuse(socket, QStringLiteral("unknown kind"));
        return;
    }
    if (end < 0) {
        refuse(socket, QStringLiteral("text without terminator"));
        return;
    }
    const AnsiString text = frame.mid(2, end - 2);

    // Acknowledge first, act later: the sender is blocked until this byte arrives.
    socket->setProperty(kFrameDoneProperty, true);
    socket->write(QByteArray(1, '\0'));
    socket->flush();
    const auto letGo = [](QLocalSocket* done) {
        done->disconnectFromServer();
        if (done->state() == QLocalSocket::UnconnectedState)
            done->deleteLater();
        else
            connect(done, &QLocalSocket::disconnected, done, &QObject::deleteLater);
    };
    if (kind != quint8(HandOffKind::Close)) {
        letGo(socket);
        QMetaObject::invokeMethod(
            this, [this, code, text] { emit copyDataReceived(code, text); }, Qt::QueuedConnection);
        return;
    }
    // A sender may wait until the close is handled, settings saved and all: the connection stays
    // until the receivers are done. It is ours now, not the listening server's, which a closing
    // program drops before its long work.
    socket->setParent(this);
    QPointer<QLocalSocket> held(socket);
    QMetaObject::invokeMethod(
        this,
        [this, held, letGo] {
            emit closeRequested();
            if (held)
                letGo(held);
        },
        Qt::QueuedConnection);
}
