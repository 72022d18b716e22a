#pragma once

// How the reader starts: the EXE-book road, the start path from the command line or the open
// dialog, the recent-book record, the single instance and the hand-off to a running reader, and
// the maker for material files. The steps that touch the desktop go through
// ReaderStartEnvironment, so the whole decision runs headless in tests.

#include "ansistring.h"
#include "exebook.h"
#include "singleinstance.h"

#include <QString>
#include <QStringList>

class ReaderStartEnvironment
{
public:
    virtual ~ReaderStartEnvironment() = default;

    // The trailer of the running executable; false when it carries none (plain reader).
    virtual bool ReadTrailer(ExeBookTrailer& trailer) = 0;
    // A reader window answers (FindProgramWindow(0)).
    virtual bool ReaderRunning() = 0;
    // Asks the running reader to close and waits until it has handled that (closed, its settings
    // and book saved, or the close refused).
    virtual void CloseRunningReader() = 0;
    virtual void ShowExeBookInfo(const ExeBookTrailer& trailer) = 0;
    // The open dialog "请打开Tavio书"; empty when cancelled.
    virtual QString AskStartPath() = 0;
    virtual bool IsBook(const QString& path) = 0;
    virtual bool ShellRunning() = 0;
    // No shell: the reader records the book in the settings file itself.
    virtual void AddRecentBook(const QString& path) = 0;
    // The shell runs: it records the book (code 1).
    virtual void TellShell(const QString& path) = 0;
    // The single-instance lock, and the code-0 hand-off when another reader holds it.
    virtual InstanceStart StartInstance(const QString& path) = 0;
    virtual void OpenWithMaker(const QString& path) = 0;
};

enum class ReaderStart {
    ExeBookWindow, // create the main window on the embedded book; no lock is held
    OwnWindow, // the lock is ours: create the main window on the start path
    Alone, // no private folder for the lock: say why, then the main window without the hand-off
    HandedOff, // a running reader took the path
    Dropped, // a running reader holds the lock but did not take the path
    PathTooLong, // a running reader holds the lock, and the path does not fit a hand-off: say so
    HandedToMaker, // not a book: the maker was asked (it ignores what it cannot make)
    NoPath, // no argument and the dialog was cancelled
};

struct ReaderStartResult
{
    ReaderStart start = ReaderStart::NoPath;
    QString startPath; // the start path (empty for an EXE book)
    ExeBookTrailer trailer; // filled for ExeBookWindow
};

// The program block without the window: decides and performs every step before the main window.
ReaderStartResult RunReaderStart(const QStringList& arguments, ReaderStartEnvironment& env);

// The environment of the real program, without the two windows (dialog and splash) that main
// adds. The lock lives as long as the environment.
class SystemStartEnvironment : public ReaderStartEnvironment
{
public:
    SystemStartEnvironment();
    bool ReadTrailer(ExeBookTrailer& trailer) override;
    bool ReaderRunning() override;
    void CloseRunningReader() override;
    void ShowExeBookInfo(const ExeBookTrailer&) override { }
    QString AskStartPath() override { return {}; }
    bool IsBook(const QString& path) override;
    bool ShellRunning() override;
    void AddRecentBook(const QString& path) override;
    void TellShell(const QString& path) override;
    InstanceStart StartInstance(const QString& path) override;
    void OpenWithMaker(const QString& path) override;

    SingleInstanceLock& Lock() { return m_lock; }

protected:
    // While the start waits for a closing reader to end: true now and then (the events pumped),
    // false when the wait is over.
    virtual void WaitingForClosingReader(bool) { }

private:
    SingleInstanceLock m_lock;
};

// What the reader does with a path another program sends it (code 0).
enum class HandOffAction {
    RaiseAndPassToMaker, // a modal dialog is open: only come to the front; material goes to the maker
    OpenBook,
    Ignore,
};
HandOffAction DecideHandOff(bool modalDialogOpen, bool isBook);

// Private folders for the books extracted from EXE books: one 0700 folder per run under
// parent, named "<pid>-XXXXXX". Folders of runs whose process is gone are removed by the next
// start. Empty on failure.
QString MakeExtractFolder(const QString& parent);
int CleanStaleExtractFolders(const QString& parent);
// Where the folders above live: $XDG_DATA_HOME/Tavio/exebooks/ (empty without a data folder).
QString ExtractFoldersParent();
