#pragma once

#include "versionlist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTimer;
class TFileDownLoadThread;

// The shell's side of program updates: the automatic check five seconds after start, the manual
// check, the offer, the downloads of the new executables (each saved as Name + ".ex_" in the
// application folder and checked against its SHA-256) and the start of the updater "Renvo".
// Everything runs on the main thread; downloads run a local event loop without user input.
//
// Nothing is offered before the signature of the version file holds. When a download is accepted,
// the checked version file and its signature are kept in "Ver/" for the updater, which checks
// them again before it installs anything; a chain that ends without the updater (a failed or
// refused download, no updater) removes them again.

// What the window around the check supplies. Empty members fall back to: the main window counts as
// active, messages go to ShowUserMessage, questions are answered No, addresses open with xdg-open,
// no progress is shown, events are pumped without user input, programs start detached, long work
// runs as it is.
struct UpdateCheckUi
{
    std::function<bool()> isMainWindowActive;
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& question)> askYesNo;
    std::function<void(const QUrl& url)> openUrl;
    std::function<void(const QString& text)> showProgress; // the info pop-up
    std::function<void()> closeProgress;
    std::function<void()> pumpEvents;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    std::function<void(const std::function<void()>& work)> runBusy; // wraps a whole check
};

// What the shell and the updater say of a downloaded file whose SHA-256 is not the one its signed
// version file gives: nothing of it is installed.
QString DigestMismatchText(const QString& fileName);

// Names in the application folder and on the web host.
inline constexpr char kVersionFileName[] = "i_version.txt";
inline constexpr char kVersionSignatureFileName[] = "i_version.txt.sig";
inline constexpr char kUpdaterName[] = "Renvo";
// The checked version file and signature kept for the updater: "Ver/i_version.txt" and ".sig".
QString PendingVersionFile(const QString& appFolder);
QString PendingSignatureFile(const QString& appFolder);

// Reads a version file and its signature (each capped) and checks the signature against
// UpdatePublicKey. True with the exact signed bytes in *bytes; false when either file is missing,
// too large, or the signature does not hold.
bool ReadSignedVersionFile(const QString& fileName, const QString& signatureName, QByteArray* bytes);

class TUpdateCheck : public QObject
{
public:
    static constexpr int kAutoCheckDelayMs = 5000;
    static constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
    static constexpr qint64 kMaxSignatureFileBytes = 4 * 1024;
    static constexpr qint64 kMaxExecutableBytes = 256 * 1024 * 1024;
    // However steadily a host drips: the version file and its signature together, and each
    // executable.
    static constexpr int kCheckTimeoutMs = 60 * 1000;
    static constexpr int kExecutableTimeoutMs = 30 * 60 * 1000;

    explicit TUpdateCheck(QObject* parent = nullptr);
    ~TUpdateCheck() override;

    void setUi(UpdateCheckUi ui) { m_ui = std::move(ui); }
    // The read time-out of every download and the total time-outs (tests shorten them).
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    void setCheckTimeoutMs(int ms) { m_checkTimeoutMs = ms; }
    void setExecutableTimeoutMs(int ms) { m_executableTimeoutMs = ms; }

    // At main-window creation: with autoCheckUpdate on, the timer fires once after five seconds.
    void Arm();
    // The automatic check: runs only when autoCheckUpdate is still on and the main window is active.
    void TimerTick();
    // The manual check (action "软件升级").
    void ADownVersionUpdate();
    // Reads the downloaded version file and offers what is newer.
    void ParseVersionList();
    // Downloads the executable at the download index; the chain goes on by itself.
    void ADownUpdate();
    // The program is going: the download under way ends at once, nothing more is downloaded,
    // asked or shown, and what the check had fetched goes. No check runs afterwards.
    void Stop();

    QTimer* Timer_update = nullptr;
    bool ReportFlag() const { return m_report; }
    int DownloadIndex() const { return m_downloadIndex; }
    bool Running() const { return m_running; }

    // The addresses, empty without a usable host.
    static QUrl VersionFileUrl();
    static QUrl SignatureFileUrl();
    static QUrl ExecutableUrl(const AnsiString& programName);
    static QUrl SoftwarePageUrl();

private:
    void Check(bool automatic);
    void FinishUpdateDownload();
    void StartUpdater();
    void RemoveDownloadedVersionFile();
    bool KeepVersionFileForUpdater(const QByteArray& signedBytes);
    // The chain ends without the updater: the version file kept for it goes.
    void AbandonChain(const QString& text);
    qint32 Download(const QUrl& url, const QString& target, qint64 maxBytes, int totalTimeoutMs,
        const AnsiString& programName);

    void Tell(const QString& text);
    void Pump();

    UpdateCheckUi m_ui;
    int m_readTimeoutMs;
    int m_checkTimeoutMs = kCheckTimeoutMs;
    int m_executableTimeoutMs = kExecutableTimeoutMs;
    TFileDownLoadThread* m_download = nullptr; // while one runs
    QString m_downloadError; // what made the last download fail, in the user's words
    bool m_stopped = false;
    bool m_report = true;
    bool m_automatic = false; // the check now running was started by the timer
    bool m_running = false;
    int m_downloadIndex = 0;
    QList<TUpdateEntry> m_updates;
};
