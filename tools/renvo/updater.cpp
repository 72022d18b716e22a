/*
 * Installs the downloaded executables for the programs named on the command line, one name at a
 * time. Names and version texts are split as comma texts and paired by index. A name must be in
 * the program table, and its download must hash to the SHA-256 the signed version file gives. A
 * running copy is asked to close and awaited before the new bytes are written. Failures are told
 * and the loop goes on; the pending version and signature files are removed at the end unless an
 * entry kept them.
 */
#include "updater.h"

#include "ansistring.h"
#include "handoff.h"
#include "inifile.h"
#include "programstart.h"
#include "programtable.h"
#include "safereplace.h"
#include "settings.h"
#include "singleinstance.h"
#include "updatecheck.h"
#include "updatesigning.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {
bool IsSeparatorBlank(QChar c)
{
    // Blanks are the code points 1 to 32; a NUL is not one, so an unquoted item keeps it.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the whole downloaded file once: what is checked is exactly what gets installed.
bool ReadDownload(const QString& fileName, QByteArray* bytes)
{
    QFile file(fileName);
    // The size test rejects a file already too large; reading one byte past the limit and testing
    // again catches a file that grew after it was opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > TUpdateCheck::kMaxExecutableBytes)
        return false;
    *bytes = file.read(TUpdateCheck::kMaxExecutableBytes + 1);
    return bytes->size() <= TUpdateCheck::kMaxExecutableBytes;
}

// Until the program's endpoint is gone and its single-instance lock is free, so that the copy
// started afterwards does not hand itself to the old one.
bool WaitUntilClosed(int k, int waitMs)
{
    // The window and the lock are checked before the deadline, so even a waitMs of 0 gets one
    // check; after that it polls every 50 ms. The lock is released at once, as only its being free
    // matters.
    QDeadlineTimer deadline(waitMs);
    while (true) {
        if (FindProgramWindow(k).isEmpty()) {
            SingleInstanceLock lock(k);
            if (lock.tryLock()) {
                lock.unlock();
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
} // namespace

// Walks the text once by index. Example: a, "b""c", gives a, b"c and a final empty item because
// the last comma ends the text; a,,b gives a, an empty item and b. An unclosed quote takes the
// rest of the text; an empty or all-blank text gives no items.
QStringList SplitCommaText(const QString& text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsSeparatorBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsSeparatorBlank(text[i]) && text[i] != u',')
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && IsSeparatorBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            if (i + 1 == n)
                items << QString();
            do {
                ++i;
            } while (i < n && IsSeparatorBlank(text[i]));
        }
    }
    return items;
}

bool InstallProgramFile(const QByteArray& bytes, const QString& target, QString* error)
{
    PlaceOptions program;
    program.exactMode = 0755;
    // Any result other than Placed is a failure, and its text comes from errno as it stands right
    // after the call, so nothing may run between the two.
    if (ReplaceFileContents(target, bytes, 0755, program) == PlaceResult::Placed)
        return true;
    if (error)
        *error = ErrnoText();
    return false;
}

void ReplaceProgramFiles(const QStringList& arguments, const QString& appFolder, const UpdaterHooks& hooks)
{
    // Returning here skips the cleanup at the end, so the pending version files stay.
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return;
    const QString folder = AddTrailingBackslash(appFolder);
    const auto tell = [&hooks](const QString& text) {
        if (hooks.showMessage)
            hooks.showMessage(text);
        else
            ShowUserMessage(text);
    };
    const auto start = [&hooks, &folder](const QString& executable) {
        return hooks.startProgram ? hooks.startProgram(executable)
                                  : QProcess::startDetached(executable, {}, folder);
    };

    const QStringList names = SplitCommaText(arguments[0]);
    const QStringList versions = arguments.size() > 1 ? SplitCommaText(arguments[1]) : QStringList();

    QByteArray signedBytes;
    // The signature is checked once for all names; the version file's hashes only matter for
    // entries that pass the trust check below.
    const bool trusted
        = ReadSignedVersionFile(PendingVersionFile(folder), PendingSignatureFile(folder), &signedBytes);
    IniFile published;
    published.loadFromBytes(signedBytes);

    // The version file stays while a download it vouches for waits for another try (a program
    // that did not close, a file that could not be replaced): a refused one goes with it.
    bool keepVersionFile = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const int k = IndexOfProgram(name);
        if (k < 0) {
            // Names build paths: only the programs of the table are ever touched.
            tell(U("不能升级未知的程序：") + name);
            continue;
        }
        const QString executable = ProgramExecutablePath(k, folder);
        const QString download = folder + ProgramName(k) + U(".ex_");
        // Taken before anything closes it, this also decides whether the program is closed and
        // restarted; a program that is not running must already have its executable, a running one
        // is not asked to.
        const bool running = !FindProgramWindow(k).isEmpty();
        if (!QFileInfo(download).isFile() || (!running && !QFileInfo(executable).isFile())) {
            tell(U("找不到") + executable);
            continue;
        }
        // Checked before anything changes, so that the file is never replaced without its version.
        if (i >= versions.size()) {
            tell(U("出错。"));
            keepVersionFile = true;
            continue;
        }

        QByteArray bytes;
        const QByteArray expected
            = published.readString(AnsiString(ProgramTable[size_t(k)].Name), "sha256").toLower();
        // A download nothing vouches for can never be installed: it is removed.
        if (!trusted) {
            tell(U("升级信息的签名无效，没有安装 ") + name + U("。"));
            QFile::remove(download);
            continue;
        }
        if (!ReadDownload(download, &bytes) || !IsSha256Hex(expected) || Sha256Hex(bytes) != expected) {
            tell(DigestMismatchText(download));
            QFile::remove(download);
            continue;
        }

        if (running) {
            // The shell gets copy data with code 2 rather than a close message; either way the
            // wait below decides.
            if (k == kProgramShell)
                SendCopyDataTo(kProgramShell, 2, AnsiString());
            else
                SendCloseMessage(k);
            if (!WaitUntilClosed(k, hooks.closeWaitMs)) {
                tell(U("程序 ") + name + U(" 没有关闭，没有升级。请关闭它后再试。"));
                keepVersionFile = true;
                continue;
            }
        }

        QString error;
        if (!InstallProgramFile(bytes, executable, &error)) {
            tell(U("无法替换 ") + executable + U("：") + error);
            keepVersionFile = true;
            continue;
        }
        QFile::remove(download);
        if (running)
            start(executable);
        // The download is removed only after a successful install; a failed version write is
        // reported but does not keep the version file.
        if (!WriteProgramVersion(k, ToAnsi(versions[i]), folder))
            tell(U("出错。"));
    }
    if (!keepVersionFile) {
        QFile::remove(PendingVersionFile(folder));
        QFile::remove(PendingSignatureFile(folder));
    }
}
