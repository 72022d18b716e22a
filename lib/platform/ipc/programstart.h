#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Starting the programs of the table and opening the maker's web pages. Programs are started
// detached with an argument list, never through a shell.

// Tells the user something from code that has no widgets. The gui library installs a message box;
// until then (and in tools without a display) the text goes to stderr.
using UserMessageHook = std::function<void(const QString& text)>;
void SetUserMessageHook(UserMessageHook hook);
void ShowUserMessage(const QString& text);

// Opens an http or https address in the user's browser. Default: "xdg-open" started detached.
using UrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(UrlOpener opener);

// RunProgram's results: greater than 32 means started, as callers test.
inline constexpr int kRunProgramMissing = 0;
inline constexpr int kRunProgramFailed = 2;
inline constexpr int kRunProgramStarted = 33;

// Starts program k from the application folder with the arguments. When its executable does not
// exist, tells the user 程序"Name" 未找到！ and returns kRunProgramMissing.
int RunProgram(int k, const QStringList& arguments = {});
// The same with a Windows-style parameter text ("\"path\" v"), split by SplitCommandLine.
int RunProgram(int k, const QString& parameters);

// The reader tool: book properties ("v"), EXE-book export ("e"), file-type registration ("r").
// A missing tool starts nothing and shows nothing. False when nothing was started.
bool RunReaderToolView(const QString& book);
bool RunReaderToolExport(const QString& book);
bool RunReaderToolRegister();

// Hands a ".txt", ".html", ".htm" or ".doc" file (any case) to the maker: the path alone when
// showApp, else the path and "noshowapp" (make the book with the window hidden). Other files
// start nothing. False when nothing was started.
bool OpenWithMaker(const QString& path, bool showApp);

// The maker's web host: a host name ("www.example.com", taken as https) or a base address with
// scheme http or https. Built in from the TAVIO_WEB_HOST build setting; programs may override it.
QString MakerWebHost();
void SetMakerWebHost(const QString& host);
// The addresses below; empty when no usable host is set.
QUrl HomePageUrl();
QUrl ForumPageUrl();
// Open the pages in the browser. Without a host nothing is opened and the user is told.
// WebAddressSet: whether url (one of the addresses above) is set; when not, the user is told so.
bool WebAddressSet(const QUrl& url);
bool OpenHomePage();
bool OpenForumPage();
// Any page of the web site, by path and query ("boardid=3&Id=379").
QUrl SitePageUrl(const QString& path, const QString& query = {});
bool OpenSitePage(const QString& path, const QString& query = {});
