/*
 * Runs an update check and the download chain that may follow it. The timer or the user starts a
 * check, which fetches the version file and its detached signature under one shared deadline and
 * verifies the signature. It then parses the list and either offers a direct download or opens the
 * software page. When the user accepts, the signed file and its signature are copied to "Ver/" for
 * the updater. ADownUpdate and FinishUpdateDownload then fetch each newer executable in turn,
 * check each one against its listed SHA-256, and at the end start the updater. Every other end of
 * the chain goes through AbandonChain. m_running and m_stopped keep checks from overlapping or
 * running after Stop.
 */
#include "updatecheck.h"

#include "ansistring.h"
#include "filedownload.h"
#include "programstart.h"
#include "programtable.h"
#include "safereplace.h"
#include "settings.h"
#include "updatesigning.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {
QUrl WithPath(const QString& path)
{
    // Every address is empty when the host is refused, so callers only need to test for emptiness.
    QUrl url = UpdateBaseUrl();
    if (!url.isEmpty())
        url.setPath(path);
    return url;
}

// The whole file when it exists and is at most maxBytes long.
bool ReadCapped(const QString& fileName, qint64 maxBytes, QByteArray* bytes)
{
    QFile file(fileName);
    // The size test rejects an oversized file without reading it. Reading one byte past the cap
    // catches a file that grew after size() was taken.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    *bytes = file.read(maxBytes + 1);
    return bytes->size() <= maxBytes;
}

bool WriteAtomically(const QString& fileName, const QByteArray& bytes)
{
    // Only Placed counts as success; any other result is a failure.
    return ReplaceFileContents(fileName, bytes) == PlaceResult::Placed;
}
} // namespace

QString DigestMismatchText(const QString& fileName)
{
    return U("下载的文件校验失败，没有安装：") + fileName;
}

QString PendingVersionFile(const QString& appFolder)
{
    return AddTrailingBackslash(appFolder) + QStringLiteral("Ver/") + QLatin1String(kVersionFileName);
}

QString PendingSignatureFile(const QString& appFolder)
{
    return AddTrailingBackslash(appFolder) + QStringLiteral("Ver/")
        + QLatin1String(kVersionSignatureFileName);
}

bool ReadSignedVersionFile(const QString& fileName, const QString& signatureName, QByteArray* bytes)
{
    QByteArray content;
    QByteArray signature;
    // A missing or oversized file on either side fails the read.
    if (!ReadCapped(fileName, TUpdateCheck::kMaxVersionFileBytes, &content)
        || !ReadCapped(signatureName, TUpdateCheck::kMaxSignatureFileBytes, &signature))
        return false;
    // The signature covers exactly the bytes read. *bytes is written only after it holds, so a
    // caller never receives unverified content.
    if (!VerifyUpdateSignature(content, signature, UpdatePublicKey()))
        return false;
    *bytes = content;
    return true;
}

TUpdateCheck::TUpdateCheck(QObject* parent)
    : QObject(parent)
    , Timer_update(new QTimer(this))
    , m_readTimeoutMs(TFileDownLoadThread::kDefaultReadTimeoutMs)
{
    // Single-shot: one arming gives at most one automatic check.
    Timer_update->setSingleShot(true);
    connect(Timer_update, &QTimer::timeout, this, &TUpdateCheck::TimerTick);
}

TUpdateCheck::~TUpdateCheck() = default;

QUrl TUpdateCheck::VersionFileUrl()
{
    return WithPath(QStringLiteral("/vq/files/Tavio/i_version.txt"));
}

QUrl TUpdateCheck::SignatureFileUrl()
{
    return WithPath(QStringLiteral("/vq/files/Tavio/i_version.txt.sig"));
}

QUrl TUpdateCheck::ExecutableUrl(const AnsiString& programName)
{
    return WithPath(
        QStringLiteral("/vq/files/Tavio/update/") + FromAnsi(programName) + QStringLiteral(".exe"));
}

QUrl TUpdateCheck::SoftwarePageUrl()
{
    return WithPath(QStringLiteral("/vq/software/software.asp"));
}

void TUpdateCheck::Arm()
{
    // Stopping first makes a second Arm restart the five-second wait instead of leaving an earlier
    // start running.
    Timer_update->stop();
    if (TavioSet.autoCheckUpdate) {
        Timer_update->setInterval(kAutoCheckDelayMs);
        Timer_update->start();
    }
}

void TUpdateCheck::TimerTick()
{
    Timer_update->stop();
    // With m_report false, a timer check that finds nothing newer stays silent and only sets
    // m_report back. A later manual check then reports "up to date".
    m_report = false;
    if (!TavioSet.autoCheckUpdate)
        return;
    // Without the hook, the main window counts as active.
    if (m_ui.isMainWindowActive && !m_ui.isMainWindowActive())
        return;
    Check(true);
}

void TUpdateCheck::ADownVersionUpdate()
{
    Check(false);
}

void TUpdateCheck::Stop()
{
    // Once set, Check returns at once and Download returns Aborted, so nothing new starts.
    m_stopped = true;
    Timer_update->stop();
    if (m_download)
        m_download->Terminate();
}

void TUpdateCheck::Tell(const QString& text)
{
    if (m_ui.showMessage)
        m_ui.showMessage(text);
    else
        ShowUserMessage(text);
}

void TUpdateCheck::Pump()
{
    if (m_ui.pumpEvents)
        m_ui.pumpEvents();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TUpdateCheck::Check(bool automatic)
{
    // Pump runs events during downloads, so the timer or the menu could call Check again while one
    // is in progress.
    if (m_running || m_stopped)
        return;
    // This keeps a pending automatic check from firing after a manual one.
    Timer_update->stop();
    const auto work = [this, automatic] {
        m_running = true;
        m_automatic = automatic;
        const QString folder = GetAppFolder();
        // One bound for both files: a host that drips them holds the check no longer.
        const QDeadlineTimer deadline(m_checkTimeoutMs);
        // Both downloads draw on the one deadline. For example, with 60000 ms and 45000 ms spent
        // on the version file, the signature gets 15000 ms. The floor of 1 ms keeps the timeout
        // passed on positive once the deadline has passed.
        const auto remaining = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
        QString reason;
        // Without a host or a key nothing is contacted; a check the user asked for says why.
        if (UpdateBaseUrl(&reason).isEmpty()) {
            if (!automatic)
                Tell(reason);
        } else if (UpdatePublicKey().isEmpty()) {
            if (!automatic)
                Tell(U("没有设置升级签名公钥，无法检查更新。"));
        } else if (Download(VersionFileUrl(), folder + QLatin1String(kVersionFileName), kMaxVersionFileBytes,
                       remaining(), {})
                != DownloadCode::Ok
            || Download(SignatureFileUrl(), folder + QLatin1String(kVersionSignatureFileName),
                   kMaxSignatureFileBytes, remaining(), {})
                != DownloadCode::Ok
            || m_stopped) {
            // Partial or unchecked files never stay in the application folder.
            RemoveDownloadedVersionFile();
            if (!automatic && !m_stopped)
                Tell(U("检查更新失败。 "));
        } else {
            ParseVersionList();
        }
        // Reached on every branch, so a refused or failed check still allows the next one.
        m_running = false;
    };
    // runBusy receives the whole check as one call.
    if (m_ui.runBusy)
        m_ui.runBusy(work);
    else
        work();
}

void TUpdateCheck::RemoveDownloadedVersionFile()
{
    const QString folder = GetAppFolder();
    QFile::remove(folder + QLatin1String(kVersionFileName));
    QFile::remove(folder + QLatin1String(kVersionSignatureFileName));
}

bool TUpdateCheck::KeepVersionFileForUpdater(const QByteArray& signedBytes)
{
    const QString folder = GetAppFolder();
    QByteArray signature;
    // The signature is read again from the downloaded file, while the version bytes are the ones
    // already verified.
    if (!ReadCapped(folder + QLatin1String(kVersionSignatureFileName), kMaxSignatureFileBytes, &signature))
        return false;
    QDir().mkpath(folder + QStringLiteral("Ver"));
    // If the first write succeeds and the second fails, the caller's AbandonChain removes both
    // files.
    return WriteAtomically(PendingVersionFile(folder), signedBytes)
        && WriteAtomically(PendingSignatureFile(folder), signature);
}

void TUpdateCheck::ParseVersionList()
{
    const QString folder = GetAppFolder();
    const QString versionFile = folder + QLatin1String(kVersionFileName);
    // With nothing downloaded there is nothing to report.
    if (!QFileInfo::exists(versionFile))
        return;
    QByteArray bytes;
    // If the signature fails, both downloaded files are removed and no list is kept.
    if (!ReadSignedVersionFile(versionFile, folder + QLatin1String(kVersionSignatureFileName), &bytes)) {
        // Whatever the file says, it is not ours: nothing of it is offered.
        RemoveDownloadedVersionFile();
        m_updates.clear();
        if (!m_automatic)
            Tell(U("检查更新失败：升级信息的签名无效。"));
        return;
    }

    const TVersionList list = ParseVersionFile(bytes, folder);
    m_updates = list.Updates;
    if (!list.Valid) {
        m_updates.clear();
        // This message is shown for automatic checks too, since it is not gated on m_automatic.
        Tell(U("\"") + list.Error + U("\" 不是有效的版本号。"));
        return;
    }

    if (m_updates.isEmpty()) {
        if (m_report)
            Tell(U("目前版本已经是最新的，暂时不需要升级。"));
        else
            m_report = true;
    } else if (list.directDownload() && list.everyUpdateHashed()) {
        const QString question = U("已经有更新如下,需要现在下载吗？\r\n\r\n") + FromAnsi(list.ListText);
        // The program may have been told to go while the question was open.
        if (m_ui.askYesNo && m_ui.askYesNo(question) && !m_stopped) {
            // The files for the updater are kept before any executable is fetched.
            if (!KeepVersionFileForUpdater(bytes)) {
                AbandonChain(
                    U("下载更新失败。 ") + U("无法写入文件 %1").arg(PendingVersionFile(GetAppFolder())));
            } else {
                // The chain starts at the first entry and moves forward through
                // FinishUpdateDownload.
                m_downloadIndex = 0;
                ADownUpdate();
            }
        }
    } else {
        Tell(U("已经有更新如下\r\n\r\n") + FromAnsi(list.ListText) + U("\r\n请到网站下载。"));
        const QUrl page = SoftwarePageUrl();
        // The hook receives the page even when it is empty; the xdg-open fallback runs only for a
        // non-empty address.
        if (m_ui.openUrl)
            m_ui.openUrl(page);
        else if (!page.isEmpty())
            QProcess::startDetached(QStringLiteral("xdg-open"), { page.toString(QUrl::FullyEncoded) });
    }
    // The downloaded pair is removed after every parse; the copies in "Ver/" are separate files
    // and stay.
    RemoveDownloadedVersionFile();
}

qint32 TUpdateCheck::Download(const QUrl& url, const QString& target, qint64 maxBytes, int totalTimeoutMs,
    const AnsiString& programName)
{
    m_downloadError.clear();
    // An empty address fails before any download object is made, and it still gives an error text.
    if (url.isEmpty()) {
        m_downloadError = DownloadCodeText(DownloadCode::InvalidUrl);
        return DownloadCode::InvalidUrl;
    }
    // A stopped check leaves m_downloadError empty, so no failure text follows.
    if (m_stopped)
        return DownloadCode::Aborted;
    qint32 result = DownloadCode::Ok;
    TFileDownLoadThread::ProgressEvent progress;
    // Only executable downloads, which carry a program name, report progress. The version and
    // signature pass an empty name.
    if (!programName.isEmpty()) {
        progress = [this, programName](TFileDownLoadThread*, qint32 received, qint32 total) {
            if (m_ui.showProgress)
                m_ui.showProgress(U("正在下载新版本 ") + FromAnsi(programName) + U("，稍候... \r\n\r\n")
                    + U("共%1字节,已经下载%2字节").arg(total).arg(received));
            Pump();
        };
    }
    // The completion callback overwrites result by reference, so result stays Ok unless a code is
    // reported.
    TFileDownLoadThread download(
        true, url, target, progress, [](TFileDownLoadThread*) {},
        [&result](TFileDownLoadThread*, qint32 code) { result = code; });
    download.setReadTimeoutMs(m_readTimeoutMs);
    download.setTotalTimeoutMs(totalTimeoutMs);
    download.setMaxBytes(maxBytes);
    // The pointer lets Stop terminate this download. It is cleared before the local object goes
    // away, so Stop never reaches a destroyed object.
    m_download = &download;
    download.Execute();
    m_download = nullptr;
    m_downloadError = result == DownloadCode::Ok ? QString() : download.ErrorText();
    return result;
}

void TUpdateCheck::ADownUpdate()
{
    Pump();
    // An index outside the list ends the chain silently, and the "Ver/" files stay as they are.
    if (m_downloadIndex < 0 || m_downloadIndex >= m_updates.size())
        return;
    const TUpdateEntry entry = m_updates[m_downloadIndex];
    const QString target = GetAppFolder() + FromAnsi(entry.Name) + QStringLiteral(".ex_");
    const qint32 code
        = Download(ExecutableUrl(entry.Name), target, kMaxExecutableBytes, m_executableTimeoutMs, entry.Name);
    // After Stop, the partial executable is removed and the chain ends with no message.
    if (m_stopped) {
        QFile::remove(target);
        AbandonChain({});
        return;
    }
    if (code != DownloadCode::Ok) {
        AbandonChain(U("下载更新失败。 ") + m_downloadError);
        return;
    }
    QByteArray bytes;
    // The file is read back from disk, capped, and its lower-case hex digest is compared with the
    // listed one. An unreadable or mismatching file is deleted.
    if (!ReadCapped(target, kMaxExecutableBytes, &bytes) || Sha256Hex(bytes) != entry.Sha256) {
        // Never leave a file the updater could be talked into installing.
        QFile::remove(target);
        AbandonChain(DigestMismatchText(target));
        return;
    }
    FinishUpdateDownload();
}

void TUpdateCheck::AbandonChain(const QString& text)
{
    const QString folder = GetAppFolder();
    // Only the "Ver/" copies are removed here; ".ex_" files that already passed their hash are not
    // touched.
    QFile::remove(PendingVersionFile(folder));
    QFile::remove(PendingSignatureFile(folder));
    if (m_ui.closeProgress)
        m_ui.closeProgress();
    // An empty text ends the chain without a message.
    if (!text.isEmpty())
        Tell(text);
}

void TUpdateCheck::FinishUpdateDownload()
{
    // Each step calls ADownUpdate again, so the call depth grows with the number of updates.
    if (m_downloadIndex + 1 < m_updates.size()) {
        ++m_downloadIndex;
        ADownUpdate();
        return;
    }
    if (m_ui.closeProgress)
        m_ui.closeProgress();
    Tell(U("下载完成。如果升级的软件正在使用，将暂时关闭后重新打开。 "));
    // The updater starts only after every entry has downloaded and passed its hash.
    StartUpdater();
}

void TUpdateCheck::StartUpdater()
{
    const QString updater = GetAppFolder() + QLatin1String(kUpdaterName) + QLatin1String(kExeSuffix);
    // Without the updater the chain is abandoned, which also removes the "Ver/" files.
    if (!QFileInfo(updater).isFile()) {
        AbandonChain(U("renvo.exe丢失,升级失败。"));
        return;
    }
    QStringList names;
    QStringList versions;
    for (const TUpdateEntry& entry : m_updates) {
        names << FromAnsi(entry.Name);
        versions << FromAnsi(entry.Version);
    }
    // Two arguments in list order, such as "Tavio,Pembry" and "2.81,1.5".
    const QStringList arguments { names.join(u','), versions.join(u',') };
    if (m_ui.startProgram)
        m_ui.startProgram(updater, arguments);
    else
        QProcess::startDetached(updater, arguments, GetAppFolder());
}
