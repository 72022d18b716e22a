/*
 * Turns the book service's pages and settings into the program's AnsiString data. It loads and
 * bounds the service settings and checks addresses against the service base. It parses search
 * results, chapter indexes and chapter text by fixed markers, scanning byte text character by
 * character so that a GBK double-byte character never matches in its second byte. Page bytes are
 * decoded by byte-order mark, Content-Type or meta tag, with GBK-family pages left as they are. It
 * also derives a book's state from its chapters' states, the size and percent cells, and the file
 * name and text of a downloaded book.
 */
#include "onlinepages.h"

#include "gbkscan.h"
#include "inifile.h"
#include "rounding.h"
#include "searchmodel.h"
#include "settings.h"
#include "textutils.h"

#include <QStringDecoder>

namespace {

// 0-based position of the first case-blind match of marker at or after from, on a character start.
qsizetype FindMarker(const AnsiString& text, const GbkScan& scan, const AnsiString& marker, qsizetype from)
{
    // Only character starts are tried, so a marker whose first byte equals the second byte of a
    // double-byte character is not found there.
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
    // Only single-byte characters are checked, so the second byte of a double-byte character never
    // ends a field early.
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
        // Handles both LF and CRLF line ends.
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
    // The file is read again on every call, so each download starts with the settings as they are
    // at that moment.
    return [] { return LoadOnlineBookSettings(); };
}

OnlineSettingsSource FixedOnlineSettings(const TOnlineBookSettings& settings)
{
    // The settings are captured by value, so later changes to the caller's copy do not reach the
    // source.
    return [settings] { return settings; };
}

TOnlineBookSettings LoadOnlineBookSettings(const QString& iniFileName)
{
    TOnlineBookSettings settings;
    // An empty file name gives the built-in defaults.
    if (iniFileName.isEmpty())
        return settings;
    const IniFile ini(iniFileName);
    const AnsiString section("OnlineBooks");
    settings.BaseAddress = FromAnsi(ini.readString(section, "BookServiceBase"));
    const qint32 pages = ini.readInteger(section, "MaxResultPages", settings.MaxResultPages);
    // A value outside its range keeps the default. For example, a TimeoutMs of 500 or a
    // MaxResultPages of 0 is ignored.
    if (pages >= 1 && pages <= 1000)
        settings.MaxResultPages = pages;
    const qint32 timeout = ini.readInteger(section, "TimeoutMs", settings.TimeoutMs);
    if (timeout >= 1000 && timeout <= 300000)
        settings.TimeoutMs = timeout;
    const qint32 total = ini.readInteger(section, "TotalTimeoutMs", settings.TotalTimeoutMs);
    if (total >= 1000 && total <= 600000)
        settings.TotalTimeoutMs = total;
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
    // Links are searched from every byte, so they may overlap. Each link ends at the next
    // single-byte quote, and a link with no closing quote ends the scan.
    for (qsizetype at = FindMarker(page, scan, linkStart, 0); at >= 0;
         at = FindMarker(page, scan, linkStart, at + 1)) {
        const qsizetype end = FindByte(page, scan, at + linkStart.size(), "'\"");
        if (end < 0)
            break;
        links.append({ at, page.mid(at, end - at) });
        result.Links.append(page.mid(at, end - at));
    }

    QList<qsizetype> titles;
    // Titles are searched past the whole marker, so they never overlap.
    for (qsizetype at = FindMarker(page, scan, titleMarker, 0); at >= 0;
         at = FindMarker(page, scan, titleMarker, at + titleMarker.size()))
        titles.append(at);

    qsizetype nextLink = 0;
    // Each title is paired with the first unused link that starts after its alt text and before
    // the next title. For example, with titles at 100 and 300, the first alt text ending at 130,
    // and links at 50 and 140, the title takes the link at 140. The link at 50 is never paired,
    // though it stays in Links.
    for (qsizetype t = 0; t < titles.size(); ++t) {
        const qsizetype textStart = titles.at(t) + titleMarker.size();
        const qsizetype textEnd = FindByte(page, scan, textStart, "\"");
        if (textEnd < 0)
            break;
        const qsizetype limit = t + 1 < titles.size() ? titles.at(t + 1) : page.size();
        while (nextLink < links.size() && links.at(nextLink).pos < textEnd)
            ++nextLink;
        // A title with no link before the next title is skipped, and its link cursor stays where
        // it is.
        if (nextLink >= links.size() || links.at(nextLink).pos >= limit)
            continue;
        const AnsiString title
            = RemoveInvalidFileNameChars(HtmlToText(page.mid(textStart, textEnd - textStart)));
        // A title that becomes empty after entity decoding and file-name cleaning is dropped.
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
    // When the "更多章节" marker is present, extraction starts just after it; otherwise it starts at
    // the first byte.
    const qsizetype more = FindMarker(page, scan, A("更多章节"), 0);
    const AnsiString segments
        = ExtractTextSegments(page, more < 0 ? 1 : more + 1, AnsiString("href=\"chapter_"), true, "</a>");
    const AnsiString titleMarker(".html\" target=\"_blank\">");
    for (const AnsiString& line : SplitLines(segments)) {
        // Lines with an image tag are skipped.
        if (line.isEmpty() || line.contains("<img src"))
            continue;
        const qsizetype k = line.indexOf(titleMarker);
        // A line with no title marker, or with one within the first 6 bytes, has no address and is
        // skipped.
        if (k < 6)
            continue;
        // The title is the rest of the line after the marker, and the address is base + "/book/" +
        // the bytes from offset 6 up to the marker + ".html".
        chapters.append({ line.mid(k + titleMarker.size()), base + "/book/" + line.mid(6, k - 6) + ".html" });
    }
    return chapters;
}

AnsiString ExtractChapterText(const AnsiString& page)
{
    // The three start markers are tried, and the text runs up to the closing "</Div>".
    AnsiString text = ExtractTextSegmentsAny(page, 1,
        { AnsiString("contTxt1\">"), AnsiString("contTxt1>"), AnsiString("contTxt\">") }, false,
        { AnsiString("</Div>") });
    if (text.mid(5, 3) == "<p>")
        text.remove(5, 3);
    // A closing paragraph tag becomes a line break, and an opening one becomes two ideographic
    // spaces as an indent; entities are decoded last.
    text = ReplaceAll(text, "</p>", "\r\n", false);
    text = ReplaceAll(text, "<p>", A("\u3000\u3000"), false);
    return HtmlToText(text);
}

namespace {

bool StartsWithBytes(const QByteArray& body, std::initializer_list<unsigned char> mark)
{
    if (body.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char byte : mark)
        if (static_cast<unsigned char>(body.at(i++)) != byte)
            return false;
    return true;
}

bool IsSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The name after "charset" in text (lower case) from position at: "charset", blanks, "=",
// blanks, then the name, quoted or up to a blank, ";", a quote or the end.
QByteArray CharsetAfter(const QByteArray& text, qsizetype from)
{
    // A "charset" not followed by "=" is skipped, and the search goes on after it.
    for (qsizetype at = text.indexOf("charset", from); at >= 0; at = text.indexOf("charset", at + 7)) {
        qsizetype i = at + 7;
        while (i < text.size() && IsSpaceByte(text.at(i)))
            ++i;
        if (i >= text.size() || text.at(i) != '=')
            continue;
        ++i;
        while (i < text.size() && IsSpaceByte(text.at(i)))
            ++i;
        if (i < text.size() && (text.at(i) == '"' || text.at(i) == '\''))
            ++i;
        const qsizetype start = i;
        // For example, in "text/html; charset="gbk"" the name is gbk: the opening quote is skipped
        // and the name stops at the closing one.
        while (i < text.size() && !IsSpaceByte(text.at(i)) && text.at(i) != ';' && text.at(i) != '"'
            && text.at(i) != '\'' && text.at(i) != '>' && text.at(i) != '/')
            ++i;
        if (i > start)
            return text.mid(start, i - start);
    }
    return QByteArray();
}

// The charset a <meta> tag in the first 1024 bytes declares; comments are skipped.
QByteArray MetaCharset(const QByteArray& body)
{
    const QByteArray head = body.left(1024).toLower();
    qsizetype i = 0;
    while (i < head.size()) {
        // Skipping comments means a commented-out meta tag is not used; an unclosed comment ends
        // the scan with no charset.
        if (head.mid(i, 4) == "<!--") {
            const qsizetype end = head.indexOf("-->", i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        // The byte after "<meta" must be a blank or "/", so a tag such as "<metadata" is not
        // taken.
        if (head.mid(i, 5) == "<meta" && i + 5 < head.size()
            && (IsSpaceByte(head.at(i + 5)) || head.at(i + 5) == '/')) {
            qsizetype end = head.indexOf('>', i);
            if (end < 0)
                end = head.size();
            const QByteArray tag = head.mid(i, end - i);
            const QByteArray charset = CharsetAfter(tag, 0);
            if (!charset.isEmpty())
                return charset;
            i = end;
            continue;
        }
        ++i;
    }
    return QByteArray();
}

bool IsGbkFamily(const QByteArray& charset)
{
    static const char* const names[] = { "gbk", "gb2312", "gb_2312-80", "gb18030", "x-gbk", "cp936",
        "windows-936", "ms936", "csgb2312", "euc-cn", "chinese", "iso-ir-58", "csiso58gb231280" };
    for (const char* name : names)
        if (charset == name)
            return true;
    return false;
}

AnsiString DecodedToAnsi(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return ToAnsi(decoder.decode(bytes));
}

} // namespace

QByteArray PageCharset(const QByteArray& body, const QByteArray& contentType)
{
    // A byte-order mark decides first, then the Content-Type header, then a meta tag.
    if (StartsWithBytes(body, { 0xEF, 0xBB, 0xBF }))
        return "utf-8";
    if (StartsWithBytes(body, { 0xFF, 0xFE }))
        return "utf-16le";
    if (StartsWithBytes(body, { 0xFE, 0xFF }))
        return "utf-16be";
    const QByteArray type = contentType.toLower();
    const qsizetype semicolon = type.indexOf(';');
    QByteArray charset = semicolon < 0 ? QByteArray() : CharsetAfter(type, semicolon);
    if (!charset.isEmpty())
        return charset;
    charset = MetaCharset(body);
    // A page that could be read this far as ASCII is no UTF-16, whatever it says.
    if (charset.startsWith("utf-16"))
        return "utf-8";
    return charset;
}

AnsiString PageToAnsi(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = PageCharset(body, contentType);
    // GBK-family pages, and pages with no known charset, are taken as bytes unchanged.
    if (charset.isEmpty() || IsGbkFamily(charset))
        return body;
    if (charset == "utf-8" || charset == "utf8") {
        const qsizetype mark = StartsWithBytes(body, { 0xEF, 0xBB, 0xBF }) ? 3 : 0;
        AnsiString text;
        Utf8Tally tally;
        // The UTF-8 mark is skipped, and the conversion goes on past invalid bytes.
        Utf8ToAnsiTolerant(QByteArrayView(body).sliced(mark), text, tally);
        return text;
    }
    if (charset == "utf-16le" || charset == "utf-16be" || charset == "utf-16") {
        // A "utf-16" with no mark is decoded as little-endian; the mark is removed before
        // decoding.
        const bool big = charset == "utf-16be" || StartsWithBytes(body, { 0xFE, 0xFF });
        const bool marked = StartsWithBytes(body, { 0xFF, 0xFE }) || StartsWithBytes(body, { 0xFE, 0xFF });
        return DecodedToAnsi(
            marked ? body.mid(2) : body, big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    }
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii")
        return DecodedToAnsi(body, QStringConverter::Latin1);
    // Any other name is looked up by QStringDecoder, and an unknown one leaves the bytes
    // unchanged.
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return body;
    return ToAnsi(decoder.decode(body));
}

bool IsWebPage(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray type = contentType.trimmed().toLower();
    // An empty Content-Type is allowed, and text/plain passes as well, as long as the body has an
    // html or body tag.
    if (!type.isEmpty() && !type.startsWith("text/html") && !type.startsWith("application/xhtml+xml")
        && !type.startsWith("text/plain"))
        return false;
    // A NUL byte marks the body as binary.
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
    // States of 6 and above, and chapters in error, are counted in n but in no class. For example,
    // two done chapters and one in error make the book partial, not done.
    for (quint8 s : chapterStates)
        if (s < 6 && s != csError)
            ++counts[s];
    const int n = int(chapterStates.size());
    if (counts[csReady] == n)
        return bsReady;
    if (counts[csDone] == n)
        return bsDone;
    // The book counts as failed only when every chapter is failed, or when every chapter is
    // interrupted; a mix of the two is partial.
    if (counts[csFailed] == n || counts[csInterrupted] == n)
        return bsFailed;
    if (counts[csDownloading] > 0)
        return bsDownloading;
    return bsPartial;
}

QString ChapterSizeText(qint32 position, qint32 size)
{
    // The size is shown only when it is known and not below the position. For example, position 10
    // with size 0 shows nothing.
    return size > 0 && size >= position ? QString::number(size) : QString();
}

QString ChapterPercentText(qint32 position, qint32 size)
{
    if (size <= 0 || size < position)
        return QString();
    // For example, position 1 of size 8 is 12.5, which rounds half to even to 12%.
    const int percent = std::min(100, RoundHalfEven(double(position) * 100.0 / double(size)));
    return QString::number(percent) + u'%';
}

AnsiString BuildDownloadedText(const TSearchObj& book)
{
    AnsiString text;
    const TSearchChapters* chapters = book.Chapters();
    // Each chapter becomes two blank-line breaks, its title, two more line breaks, its content and
    // one line break; a book with no chapters gives empty text.
    for (qsizetype i = 0; i < chapters->Count(); ++i) {
        const TSearchChapter* chapter = chapters->Item(i);
        text += "\r\n\r\n" + chapter->Title + "\r\n\r\n" + chapter->Content + "\r\n";
    }
    return text;
}

QString DownloadedTextFile(const QString& appFolder, const AnsiString& title)
{
    QString name = SafeFileNameComponent(FromAnsi(RemoveInvalidFileNameChars(title)), QStringLiteral("book"));
    // Leading dots are stripped, so the name is never hidden or a "." or ".." path; for example,
    // "..abc" becomes "abc".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A name that ends up empty, for example one made only of dots, falls back to "book".
    if (name.isEmpty())
        name = QStringLiteral("book");
    return AddTrailingBackslash(appFolder) + QStringLiteral("txt/") + name + QStringLiteral(".txt");
}
