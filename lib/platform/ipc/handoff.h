#pragma once

#include "ansistring.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;
class QTimer;

// How the programs find and message each other. Every running program listens on a local socket
// named after its program-table Name in a per-user 0700 folder; a peer of another user is never
// served. One message is one frame of kHandOffFrameSize bytes:
//   [kind: 0 copy-data, 1 close][code][kHandOffBufferSize bytes: GBK text, NUL, zeros]
// The receiver answers one acknowledgement byte before it acts, so the sender is released at once;
// a close request's connection stays open until the receiver has handled it.

inline constexpr int kHandOffBufferSize = 261;
inline constexpr int kHandOffTextMax = kHandOffBufferSize - 1;
inline constexpr int kHandOffFrameSize = 2 + kHandOffBufferSize;
// How long a sender waits to connect and for the acknowledgement.
inline constexpr int kHandOffTimeoutMs = 3000;
// How long a copy-data sender waits for the acknowledgement once the receiver has the frame: a
// program opening a book answers only when that is done.
inline constexpr int kHandOffAnswerMs = 30000;
// How long a sender waits for a close to be handled: the closing program may ask its user first.
inline constexpr int kCloseFinishWaitMs = 10 * 60 * 1000;

enum class HandOffKind : quint8 { CopyData = 0, Close = 1 };

enum class HandOffResult {
    Sent, // acknowledged by the receiver
    NotRunning, // no endpoint answers under that name
    TextTooLong, // more than kHandOffTextMax bytes: refused rather than cut, a cut path names another file
    NoAnsiForm, // the text has characters GBK cannot hold
    NoAnswer, // connected, but no acknowledgement within the time-out
    NoSafeFolder, // no private endpoint folder could be made
};

// The per-user endpoint folder: $XDG_RUNTIME_DIR/tavio when $XDG_RUNTIME_DIR is an absolute folder
// owned by this user and writable by no one else, else <temp>/tavio-<uid>. Created 0700; refused
// (empty result) when it is a symbolic link, not ours, or open to others and cannot be closed.
QString HandOffFolder();
// Why HandOffFolder() gives nothing, for the user: the folder refused, what is wrong with it and
// whose it is. Empty while there is a folder.
QString HandOffFolderProblem();
// The message of a program that starts without a folder: the problem, then that the program runs
// alone (no hand-off, no single instance) or that it ends.
QString NoHandOffText(bool runsAlone);

// Socket path of program k (empty for an index outside the table or without a safe folder).
QString HandOffEndpoint(int k);
// Endpoint under any name; for programs without a table row.
QString HandOffEndpoint(const QString& name);

// The running program k's endpoint, or empty when it does not answer (not running, or a stale
// socket left by a crash). The probe sends no frame.
QString FindProgramWindow(int k);

// Sends one frame to program k and waits for the acknowledgement. Blocks the calling thread, so
// never call it for an endpoint served by the same thread.
HandOffResult SendHandOff(
    int k, HandOffKind kind, quint8 code, const AnsiString& text, int timeoutMs = kHandOffTimeoutMs);
HandOffResult SendHandOffTo(const QString& endpoint, HandOffKind kind, quint8 code, const AnsiString& text,
    int timeoutMs = kHandOffTimeoutMs);

// Copy-data to program k; the QString form refuses texts without a GBK form.
HandOffResult SendCopyDataTo(int k, quint8 code, const AnsiString& text);
HandOffResult SendCopyDataTo(int k, quint8 code, const QString& text);

// The fixed partner of SendCopyData: the shell unless the program sets another (the text tool
// sets the maker).
void SetCopyDataPartner(int k);
int CopyDataPartner();
// Copy-data to the partner; NotRunning when it is not running. Never throws, never shows anything.
HandOffResult SendCopyData(quint8 code, const AnsiString& text);
HandOffResult SendCopyData(quint8 code, const QString& text);

// Asks program k to close its main window, as a user would (close prompts still run). With
// finishMs above 0 it then waits, up to that long, until the program has handled the request:
// closed, its settings and books saved, or the close refused.
HandOffResult SendCloseMessage(int k, int timeoutMs = kHandOffTimeoutMs, int finishMs = 0);

// The receiving end. Lives on the main thread; signals arrive there after the acknowledgement is
// written, through the event loop (also while a modal dialog runs its own loop: receivers decide).
class HandOffServer : public QObject
{
    Q_OBJECT
public:
    explicit HandOffServer(QObject* parent = nullptr);
    ~HandOffServer() override;

    // Listens as program k (or under a name). A socket left by a crashed program is replaced; a
    // live one is not: false when another process already answers under the name.
    bool listen(int k);
    bool listenAs(const QString& name);
    // Listens as program k as soon as no other process answers under its name (one that is
    // closing holds it for a while): tries again every retryMs until it listens.
    void listenWhenFree(int k, int retryMs = 250);
    // Stops listening and removes the socket. A program taking the name meanwhile waits for the
    // removal, so it never loses the socket it made.
    void close();
    bool isListening() const;
    QString endpoint() const;

    // The only user whose connections are served: this process's user unless a test says otherwise.
    void setAllowedPeerUid(uid_t uid) { m_allowedUid = uid; }

signals:
    // listenWhenFree got the name.
    void listening();
    void copyDataReceived(int code, const AnsiString& text);
    void closeRequested();
    // A connection that was dropped without acting: wrong user, wrong size, bad kind, no terminator.
    void frameRefused(const QString& reason);

private:
    void closeServer();
    void acceptConnections();
    void readFrame(QLocalSocket* socket);
    void refuse(QLocalSocket* socket, const QString& reason);

    QLocalServer* m_server = nullptr;
    QTimer* m_retry = nullptr;
    uid_t m_allowedUid;
};
