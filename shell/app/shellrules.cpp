/*
 * Decisions for the main window as plain functions. Each maps its arguments to a result without
 * widgets or stored state, so each can be tested alone.
 */
#include "shellrules.h"

#include "graphics.h"
#include "programtable.h"

#include <QDir>
#include <QFileInfo>

HandOffEffect DecideHandOff(int code, const QString& text, bool modalOpen, const QString& recentFirst)
{
    // An open dialog wins over every code, Quit included.
    if (modalOpen)
        return HandOffEffect::Ignore;
    // Only the low byte selects the case, so 0x0101 acts as code 1.
    switch (code & 0xFF) {
    case 1:
        // Reporting again the book that is already first, or an empty path, changes nothing.
        return text == recentFirst || text.isEmpty() ? HandOffEffect::Ignore : HandOffEffect::AddRecent;
    case 2:
        return HandOffEffect::Quit;
    default:
        return HandOffEffect::Show;
    }
}

CloseDecision DecideClose(bool quitFlag, bool branchBusy, const std::function<bool()>& confirmStopDownloads)
{
    if (!quitFlag)
        return CloseDecision::Hide;
    // A busy branch refuses before any question, so the user is not asked about downloads.
    if (branchBusy)
        return CloseDecision::Refuse;
    // An empty function counts as consent. The question is asked only on quit with no busy branch.
    if (confirmStopDownloads && !confirmStopDownloads())
        return CloseDecision::RefuseAndClearQuit;
    return CloseDecision::Quit;
}

QStringList SkinFolderNames(const QString& skinRoot)
{
    // An empty path would make QDir list the current directory, so it yields no skins instead.
    if (skinRoot.isEmpty())
        return {};
    return QDir(skinRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

int StartPage(bool startWithWeb, bool connected)
{
    return startWithWeb && connected ? 0 : 1;
}

bool OpensInReader(const QString& path)
{
    // suffix() takes the text after the last dot: a.tar.pfq goes to the reader, and a name with no
    // dot goes to the maker.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("pfq"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("lhh"), Qt::CaseInsensitive) == 0;
}

EditorColors EditorSchemeColors(int style, const QColor& skinBackColor, const QColor& ownBackground,
    const QColor& ownText, const QColor& systemWindow, const QColor& systemWindowText)
{
    switch (style) {
    case 0:
        return { BlendColors(skinBackColor, Qt::white, 50), Qt::black };
    case 2:
        return { ownBackground, ownText };
    default:
        return { systemWindow, systemWindowText };
    }
}

QString WebProgressText(int percent)
{
    if (percent < 1 || percent > 100)
        return {};
    return QStringLiteral("读取网页 %1% ...").arg(percent);
}

bool WebStatusFollows(const QUrl& address)
{
    return !address.isEmpty() && address.scheme() != QLatin1String("data");
}

QString ShellTrayHint()
{
    return QStringLiteral("Tavio 真书的感受\r\n版本:")
        + QString::fromLatin1(ProgramTable[kProgramReader].Version);
}
