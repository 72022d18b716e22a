#pragma once

#include "ansistring.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class TSearchObj;

// Reading the online book service's pages, and the settings that reach it. Pages are GBK bytes;
// every function here is pure, so the network jobs only move bytes.

struct TOnlineBookSettings
{
    // Scheme and host (and port) of the book service, no path. Empty: no service is set and
    // nothing is contacted.
    QString BaseAddress;
    int MaxResultPages = 50; // result pages asked per search and engine
    int TimeoutMs = 30000; // inactivity time-out of one request
    // The whole of one request, however steadily a slow host drips; a chapter over it is retried
    // as any failed chapter, so no batch waits longer.
    int TotalTimeoutMs = 60000;
    int MaxRedirects = 5;
    qint64 MaxResponseBytes = 8 * 1024 * 1024;
};

// Reads [OnlineBooks] of the settings file: "BookServiceBase", "MaxResultPages" (1..1000),
// "TimeoutMs" (1000..300000), "TotalTimeoutMs" (1000..600000). Missing or malformed keys keep the
// defaults.
TOnlineBookSettings LoadOnlineBookSettings();
TOnlineBookSettings LoadOnlineBookSettings(const QString& iniFileName);

// Where a job takes its settings from, once, when it starts: a search, a chapter preview, the
// download of a book. The settings file may change while the shell runs.
using OnlineSettingsSource = std::function<TOnlineBookSettings()>;
// LoadOnlineBookSettings() at every call.
OnlineSettingsSource OnlineSettingsFromFile();
// The same settings at every call.
OnlineSettingsSource FixedOnlineSettings(const TOnlineBookSettings& settings);

// The base address as a URL when it is a usable http/https scheme and host without path, query
// or fragment; an empty URL otherwise.
QUrl OnlineBaseUrl(const QString& baseAddress);
// The base as the pages spell it: "http://host[:port]", no trailing "/".
AnsiString OnlineBaseText(const QUrl& base);
// True when url is an http/https address on the base's scheme, host and port: addresses built
// from pages may only lead back to the service.
bool IsServiceUrl(const QUrl& base, const QUrl& url);

struct TFoundBook
{
    AnsiString Title;
    AnsiString Url;
};

struct TSearchPage
{
    QList<TFoundBook> Books; // titles with the link that follows them, in page order
    QList<AnsiString> Links; // every book link of the page, paired or not
};

// Titles follow the title marker up to the next double quote; links are base + "/book/index_" up
// to the next quote or double quote. Each non-empty title pairs with the first link after it and
// before the next title; a title without one is dropped. Titles go through HtmlToText and lose
// the characters a file name cannot hold.
TSearchPage ParseSearchPage(const AnsiString& page, const AnsiString& base);

struct TChapterEntry
{
    AnsiString Title;
    AnsiString Url;
};

// Chapters of a book's index page: links from "更多章节" on (from the start without it), each
// "href=\"chapter_..." up to "</a>". Lines with a picture or without the title marker are no
// chapters.
QList<TChapterEntry> ParseChapterIndex(const AnsiString& page, const AnsiString& base);

// The text of a chapter page: the blocks after the first of the text markers that has any, up to
// "</Div>", with paragraphs as lines that start with two ideographic spaces, tags dropped.
// A page without any marker gives "".
AnsiString ExtractChapterText(const AnsiString& page);

// The character set a page is written in, lower case: a byte-order mark first, then the
// Content-Type's charset, then the page's own <meta charset> or <meta http-equiv> declaration in
// its first 1024 bytes; "" when none says.
QByteArray PageCharset(const QByteArray& body, const QByteArray& contentType);
// A page as GBK, converted from the character set PageCharset finds (UTF-8, UTF-16, Latin-1 or
// any other the system knows); the GBK family, unknown names and pages that say nothing are
// taken as GBK bytes. A mark is not part of the text.
AnsiString PageToAnsi(const QByteArray& body, const QByteArray& contentType);
// Whether an answer is a web page at all (a page without results is one): a Content-Type, when
// given, of HTML or plain text, no NUL byte, and an "<html" or "<body" tag (any case).
bool IsWebPage(const QByteArray& body, const QByteArray& contentType);

// The book state its chapters make: all ready 0; all done 2; all failed or all interrupted 4;
// else any downloading 1; else 3. No chapters: 0. Chapters in error count in no group.
quint8 BookStateFromChapters(const QList<quint8>& chapterStates);

// Progress cells of a chapter: "" when size is not known or the position passed it.
QString ChapterSizeText(qint32 position, qint32 size);
QString ChapterPercentText(qint32 position, qint32 size);

// The assembled text of a book: per chapter two empty lines, the title, an empty line, the
// content; CR LF line ends; GBK.
AnsiString BuildDownloadedText(const TSearchObj& book);

// appFolder + "txt/" + a safe file name made from the title + ".txt".
QString DownloadedTextFile(const QString& appFolder, const AnsiString& title);
