#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The main window's decisions that need no widgets: what a hand-off does, whether closing hides,
// refuses or quits, which skins the menu lists, which page shows first, where an opened file goes
// and which colours the chapter viewer takes.

enum class HandOffEffect {
    Ignore, // a dialog of the shell is open, or a report of the book already first
    AddRecent, // code 1: a reader opened this book
    Quit, // code 2: set the quit flag and close
    Show, // any other code: show the window
};
// code: the low byte of the hand-off code; recentFirst: the first entry of the recent list.
// Paths are compared exactly: on Linux two spellings that differ in case are two files.
HandOffEffect DecideHandOff(int code, const QString& text, bool modalOpen, const QString& recentFirst);

enum class CloseDecision {
    Hide, // no quit flag: the window goes to the notification area (or is minimised)
    Refuse, // a bookshelf branch is being read: nothing happens, the user may close again later
    RefuseAndClearQuit, // the user kept the downloads running
    Quit, // save and end
};
// confirmStopDownloads asks (only when the decision depends on it) whether running downloads may
// stop; true when nothing downloads.
CloseDecision DecideClose(bool quitFlag, bool branchBusy, const std::function<bool()>& confirmStopDownloads);

// The skins the menu offers: the names of the sub-folders of skinRoot, sorted. Links to folders
// count; files and "." and ".." do not.
QStringList SkinFolderNames(const QString& skinRoot);
// The caption of the last skin item; checked when no skin is set.
inline constexpr char kPlainSkinCaption[] = "Windows默认";

// Page 0 (web) only when the start page is wanted and the system is online, else page 1.
int StartPage(bool startWithWeb, bool connected);

// ".pfq" and ".lhh" (any case) go to the reader, every other file to the maker.
bool OpensInReader(const QString& path);

// The chapter viewer's colours for a colour scheme: 0 the skin's back colour blended half with
// white and black text, 1 the system's window colours, 2 the user's own; other values as 1.
struct EditorColors
{
    QColor background;
    QColor text;
};
EditorColors EditorSchemeColors(int style, const QColor& skinBackColor, const QColor& ownBackground,
    const QColor& ownText, const QColor& systemWindow, const QColor& systemWindowText);

// "读取网页 N% ..." for a page's load progress in percent; empty when there is nothing to show.
QString WebProgressText(int percent);
// Whether the web page's address and load progress reach the status bar: not for the local start
// page (a data: address, or none yet), whose loading would bury what the status bar says.
bool WebStatusFollows(const QUrl& address);

// The notification-area hint: "Tavio 真书的感受", a line break and the reader's built-in version.
QString ShellTrayHint();
