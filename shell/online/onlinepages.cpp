#include "onlinepages.h"

#include "gbkscan.h"
#include "inifile.h"
#include "rounding.h"
#include "searchmodel.h"
#include "settings.h"
#include "textutils.h"

namespace {

// 0-based position of the first case-blind match of marker at or after from, on a character start.
qsizetype FindMarker(const AnsiString& text, const GbkScan& scan, const AnsiString& marker, qsizetype from)
{
    for (qsizetype i = from; i + marker.size() <= text.size(); ++i) {
        if (!scan.isCharStart(i))
            continue;
        qsizetype pos = i + 1;
        if (MatchTextAt(text, scan, marker, pos, false))
            return i;
    }
    return -1;
}

qsizetype FindByte(const AnsiString& text, const GbkScan& scan, qsizetype from, const char* ends)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (scan.isSingle(i) && std::strchr(ends, text.at(i)))
            return i;
    return -1;
}

QList<AnsiString> SplitLines(const AnsiString& text)
{
    QList<AnsiString> lines;
    for (const QByteArray& line : text.split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        lines.append(l);
    }
    return lines;
}

} // namespace

TOnlineBookSettings LoadOnlineBookSettings()
{
    return LoadOnlineBookSettings(GetSettingsFileName());
}

OnlineSettingsSource OnlineSettingsFromFile()
{
    return [] { return LoadOnlineBookSettings(); };
}

OnlineSettingsSource FixedOnlineSettings(const TOnlineBookSettings& settings)
{
    return [settings] { return settings; };
}

TOnlineBookSettings LoadOnlineBookSettings(const QString& iniFileName)
{
    TOnlineBookSettings settings;
    if (iniFileName.isEmpty())
        return settings;
    const IniFile ini(iniFileName);
    const AnsiString section("OnlineBooks");
    settings.BaseAddress = FromAnsi(ini.readString(section, "BookServiceBase"));
    const qint32 pages = ini.readInteger(section, "MaxResultPages", settings.MaxResultPages);
    if (pages >= 1 && pages <= 1000)
        settings.MaxResultPages = pages;
    const qint32 timeout = ini.readInteger(section, "TimeoutMs", settings.TimeoutMs);
    if (timeout >= 1000 && timeout <= 300000)
        settings.TimeoutMs = timeout;
    return settings;
}

QUrl OnlineBaseUrl(const QString& baseAddress)
{
    const QString text = baseAddress.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl base(text, QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() || base.hasQuery() || base.hasFragment()
        || !(base.path().isEmpty() || base.path() == u"/") || !base.userInfo().isEmpty())
        return QUrl();
    if (base.scheme() != u"http" && base.scheme() != u"https")
        return QUrl();
    base.setPath(QString());
    return base;
}

AnsiString OnlineBaseText(const QUrl& base)
{
    return base.toEncoded(QUrl::RemovePath | QUrl::StripTrailingSlash);
}

bool IsServiceUrl(const QUrl& base, const QUrl& url)
{
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host()
        && url.port(-1) == base.port(-1) && url.userInfo().isEmpty();
}

TSearchPage ParseSearchPage(const AnsiString& page, const AnsiString& base)
{
    TSearchPage result;
    const GbkScan scan(page);
    const AnsiString linkStart = base + "/book/index_";
    const AnsiString titleMarker("width=\"63\" height=\"88\" alt=\"");

    struct Link
    {
        qsizetype pos;
        AnsiString url;
    };
    QList<Link> links;
    for (qsizetype at = FindMarker(page, scan, linkStart, 0); at >= 0;
         at = FindMarker(page, scan, linkStart, at + 1)) {
        const qsizetype end = FindByte(page, scan, at + linkStart.size(), "'\"");
        if (end < 0)
            break;
        links.append({ at, page.mid(at, end - at) });
        result.Links.append(page.mid(at, end - at));
    }

    QList<qsizetype> titles;
    for (qsizetype at = FindMarker(page, scan, titleMarker, 0); at >= 0;
         at = FindMarker(page, scan, titleMarker, at + titleMarker.size()))
        titles.append(at);

    qsizetype nextLink = 0;
    for (qsizetype t = 0; t < titles.size(); ++t) {
        const qsizetype textStart = titles.at(t) + titleMarker.size();
        const qsizetype textEnd = FindByte(page, scan, textStart, "\"");
        if (textEnd < 0)
            break;
        const qsizetype limit = t + 1 < titles.size() ? titles.at(t + 1) : page.size();
        while (nextLink < links.size() && links.at(nextLink).pos < textEnd)
            ++nextLink;
        if (nextLink >= links.size() || links.at(nextLink).pos >= limit)
            continue;
        const AnsiString title
            = RemoveInvalidFileNameChars(HtmlToText(page.mid(textStart, textEnd - textStart)));
        if (title.isEmpty())
            continue;
        result.Books.append({ title, links.at(nextLink).url });
        ++nextLink;
    }
    return result;
}

QList<TChapterEntry> ParseChapterIndex(const AnsiString& page, const AnsiString& base)
{
    QList<TChapterEntry> chapters;
    const GbkScan scan(page);
    const qsizetype more = FindMarker(page, scan, A("更多章节"), 0);
    const AnsiString segments
        = ExtractTextSegments(page, more < 0 ? 1 : more + 1, AnsiString("href=\"chapter_"), true, "</a>");
    const AnsiString titleMarker(".html\" target=\"_blank\">");
    for (const AnsiString& line : SplitLines(segments)) {
        if (line.isEmpty() || line.contains("<img src"))
            continue;
        const qsizetype k = line.indexOf(titleMarker);
        if (k < 6)
            continue;
        chapters.append({ line.mid(k + titleMarker.size()), base + "/book/" + line.mid(6, k - 6) + ".html" });
    }
    return chapters;
}

AnsiString ExtractChapterText(const AnsiString& page)
{
    AnsiString text = ExtractTextSegmentsAny(page, 1,
        { AnsiString("contTxt1\">"), AnsiString("contTxt1>"), AnsiString("contTxt\">") }, false,
        { AnsiString("</Div>") });
    if (text.mid(5, 3) == "<p>")
        text.remove(5, 3);
    text = ReplaceAll(text, "</p>", "\r\n", false);
    text = ReplaceAll(text, "<p>", A("\u3000\u3000"), false);
    return HtmlToText(text);
}

AnsiString PageToAnsi(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    if (type.contains("charset=utf-8") || type.contains("charset=\"utf-8\""))
        return Utf8ToAnsi(body);
    return body;
}

bool IsWebPage(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray type = contentType.trimmed().toLower();
    if (!type.isEmpty() && !type.startsWith("text/html") && !type.startsWith("application/xhtml+xml")
        && !type.startsWith("text/plain"))
        return false;
    if (body.contains('\0'))
        return false;
    const QByteArray lower = body.toLower();
    return lower.contains("<html") || lower.contains("<body");
}

quint8 BookStateFromChapters(const QList<quint8>& chapterStates)
{
    if (chapterStates.isEmpty())
        return bsReady;
    int counts[6] = {};
    for (quint8 s : chapterStates)
        if (s < 6 && s != csError)
            ++counts[s];
    const int n = int(chapterStates.size());
    if (counts[csReady] == n)
        return bsReady;
    if (counts[csDone] == n)
        return bsDone;
    if (counts[csFailed] == n || counts[csInterrupted] == n)
        return bsFailed;
    if (counts[csDownloading] > 0)
        return bsDownloading;
    return bsPartial;
}

QString ChapterSizeText(qint32 position, qint32 size)
{
    return size > 0 && size >= position ? QString::number(size) : QString();
}

QString ChapterPercentText(qint32 position, qint32 size)
{
    if (size <= 0 || size < position)
        return QString();
    const int percent = std::min(100, RoundHalfEven(double(position) * 100.0 / double(size)));
    return QString::number(percent) + u'%';
}

AnsiString BuildDownloadedText(const TSearchObj& book)
{
    AnsiString text;
    const TSearchChapters* chapters = book.Chapters();
    for (qsizetype i = 0; i < chapters->Count(); ++i) {
        const TSearchChapter* chapter = chapters->Item(i);
        text += "\r\n\r\n" + chapter->Title + "\r\n\r\n" + chapter->Content + "\r\n";
    }
    return text;
}

QString DownloadedTextFile(const QString& appFolder, const AnsiString& title)
{
    QString name = SafeFileNameComponent(FromAnsi(RemoveInvalidFileNameChars(title)), QStringLiteral("book"));
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("book");
    return AddTrailingBackslash(appFolder) + QStringLiteral("txt/") + name + QStringLiteral(".txt");
}
