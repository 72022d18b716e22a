/*
 * Parses the site list XML and derives what the bar shows from it. ListTextForReader first turns
 * GBK input into UTF-8, ReadDocument reads the whole document into a small TXmlNode tree, and
 * ParseWebsiteList walks root, sites, billboards and links, copying attributes into AnsiString
 * fields. The other free functions are pure: per-level button styles and positions, panel and
 * report texts, link URL checks, and turning a news page into plain text.
 */
#include "websitelist.h"

#include "gbkscan.h"
#include "paging.h"
#include "textutils.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

// The parsed document, read whole first so that a malformed one yields nothing, as a document
// that does not load would. Only four levels matter; deeper elements are counted and dropped.
struct TXmlNode
{
    QXmlStreamAttributes attributes;
    std::vector<std::unique_ptr<TXmlNode>> children;
};

// Depth 1 is the root, 2 the sites, 3 the billboards, 4 the links; deeper elements are skipped.
// Every start element, kept or skipped, counts toward kMaxElements, and passing it refuses the
// whole document.
constexpr int kMaxDepth = 4;
constexpr int kMaxElements = 20000;

// The bytes the stream reader gets: UTF-8 and UTF-16 as they come; GBK (declared, or undeclared
// bytes that are not UTF-8) converted to UTF-8 with the declaration saying so.
QByteArray ListTextForReader(const QByteArray& text)
{
    // A byte-order mark settles the encoding for the reader, so the bytes pass untouched.
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF") || text.startsWith("\xEF\xBB\xBF"))
        return text;
    static const QRegularExpression declared(
        QStringLiteral("^(\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"'])([A-Za-z0-9_.:-]+)([\"'])"));
    // Only the first 256 bytes are searched; read as Latin-1, each byte becomes one character.
    const QString head = QString::fromLatin1(text.left(256));
    const QRegularExpressionMatch m = declared.match(head);
    bool gbk = false;
    if (m.hasMatch()) {
        const QString name = m.captured(2).toLower();
        gbk = name == u"gb2312" || name == u"gbk" || name == u"gb18030" || name == u"cp936"
            || name == u"x-gbk" || name == u"windows-936";
    } else {
        // Without a declaration the bytes decide: anything not valid UTF-8 is taken as GBK.
        gbk = !IsValidUtf8(text);
    }
    if (!gbk)
        return text;
    // The converted text would still declare GBK and be decoded again, so the captured name
    // becomes UTF-8.
    QByteArray utf8 = FromAnsi(text).toUtf8();
    if (m.hasMatch())
        utf8.replace(m.capturedStart(2), m.capturedLength(2), "UTF-8");
    return utf8;
}

std::unique_ptr<TXmlNode> ReadDocument(const QByteArray& text)
{
    QXmlStreamReader reader;
    reader.addData(ListTextForReader(text));
    std::unique_ptr<TXmlNode> root;
    std::vector<TXmlNode*> stack;
    int depth = 0;
    int elements = 0;
    // depth counts every open element while the stack holds only kept ones, so an EndElement pops
    // only at depths up to kMaxDepth.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (++elements > kMaxElements)
                return nullptr;
            if (depth > kMaxDepth)
                continue;
            auto node = std::make_unique<TXmlNode>();
            node->attributes = reader.attributes();
            TXmlNode* raw = node.get();
            if (stack.empty())
                root = std::move(node);
            else
                stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth <= kMaxDepth)
                stack.pop_back();
            --depth;
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            // No entity of a document type is ever expanded.
            return nullptr;
        }
    }
    // A reader error, such as an unclosed element or non-XML text, discards everything already
    // read.
    if (reader.hasError())
        return nullptr;
    return root;
}

bool HasAttribute(const TXmlNode& node, const char* name)
{
    return node.attributes.hasAttribute(QLatin1StringView(name));
}

AnsiString Attribute(const TXmlNode& node, const char* name)
{
    return ToAnsi(node.attributes.value(QLatin1StringView(name)));
}

// A decimal integer with an optional sign and surrounding blanks; false for anything else.
bool ReadInteger(const TXmlNode& node, const char* name, int& value)
{
    // Worked: " +12 " trims to "+12" and gives 12; "", "two" and the eleven-digit "99999999999"
    // fail the pattern, and ten digits above the int range fail toInt. value changes only on
    // success.
    const QString text = node.attributes.value(QLatin1StringView(name)).toString().trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!decimal.match(text).hasMatch())
        return false;
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

} // namespace

TWebsiteListResult ParseWebsiteList(const QByteArray& text)
{
    TWebsiteListResult result;
    if (text.isEmpty())
        return result;
    const std::unique_ptr<TXmlNode> root = ReadDocument(text);
    if (!root)
        return result;
    const AnsiString today = ToAnsi(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    for (const auto& node : root->children) {
        TWebsite site;
        site.startDate = today;
        // A present but non-numeric level or category ends the parse, returning the sites read so
        // far with complete still false.
        if (HasAttribute(*node, "level") && !ReadInteger(*node, "level", site.level))
            return result;
        if (HasAttribute(*node, "title"))
            site.title = Attribute(*node, "title");
        // Every level but 1 is bracketed, so an absent title becomes "[]".
        if (site.level != 1)
            site.title = "[" + site.title + "]";
        site.url = Attribute(*node, "url");
        site.script = Attribute(*node, "script");
        site.intro = Attribute(*node, "intro");
        site.newsUrl = Attribute(*node, "newsurl");
        if (HasAttribute(*node, "category") && !ReadInteger(*node, "category", site.category))
            return result;
        if (HasAttribute(*node, "startdate"))
            site.startDate = Attribute(*node, "startdate");
        if (HasAttribute(*node, "enddate"))
            site.endDate = Attribute(*node, "enddate");
        site.imgSrc = Attribute(*node, "imgsrc");
        if (HasAttribute(*node, "color"))
            site.color = RGBTextToColor(Attribute(*node, "color"));
        // Only the first two children become billboards.
        const std::size_t boards = std::min<std::size_t>(2, node->children.size());
        for (std::size_t b = 0; b < boards; ++b) {
            const TXmlNode& boardNode = *node->children[b];
            TBillboard board;
            board.caption = Attribute(boardNode, "caption");
            for (const auto& link : boardNode.children) {
                // A link without a title is skipped; one without a url keeps an empty url.
                if (!HasAttribute(*link, "title"))
                    continue;
                board.urls.append({ Attribute(*link, "title"), Attribute(*link, "url") });
            }
            site.billboards.append(board);
        }
        result.sites.append(site);
    }
    // Reached only when every site was read.
    result.complete = true;
    return result;
}

TWebsiteButtonStyle WebsiteButtonStyle(int level)
{
    switch (level) {
    case 1:
        return { 65, 100, WebRgb(255, 0, 0) };
    case 2:
        return { 105, 100, WebRgb(240, 200, 0) };
    case 3:
        return { 105, 80, WebRgb(255, 255, 255) };
    default:
        // Width 0 and alpha -1 tell TWebsiteBar to keep the button's own width and leave its alpha
        // gradient unset.
        return { 0, -1, WebRgb(150, 150, 150) };
    }
}

// Level 1 goes four to a row from x0 + 110, 70 apart at top 25, its column from its index in the
// whole list. Level 2 goes two to a row, 110 apart from x0 + 110 at top 80; level 3 three to a row
// from x0 + 20 at top 290. For these two the column is the distance from that level's first site
// less the sites in full rows; rows are 20 apart. Other levels are left as they were.
void LayoutWebsiteButtons(TWebsites& sites, int x0)
{
    int row1 = 0, row2 = 0, row3 = 0;
    int first2 = -1, first3 = -1;
    int count2 = 0, count3 = 0;
    for (int i = 0; i < sites.size(); ++i) {
        TWebsite& site = sites[i];
        switch (site.level) {
        case 1:
            // Example: i = 5 with row1 = 1 gives 110 + 350 - 280 = 180 at top 45.
            site.left = x0 + 110 + 70 * i - 280 * row1;
            site.top = 25 + 20 * row1;
            if ((i + 1) % 4 == 0)
                ++row1;
            break;
        case 2:
            if (first2 < 0)
                first2 = i;
            site.left = x0 + 110 + 110 * ((i - first2) - 2 * row2);
            site.top = 80 + 20 * row2;
            if (++count2 % 2 == 0)
                ++row2;
            break;
        case 3:
            if (first3 < 0)
                first3 = i;
            site.left = x0 + 20 + 110 * ((i - first3) - 3 * row3);
            site.top = 290 + 20 * row3;
            if (++count3 % 3 == 0)
                ++row3;
            break;
        default:
            break;
        }
    }
}

QPoint ContactButtonPos(int x0, int pageBoxHeight, bool rightToLeft, int buttonWidth)
{
    // Example: x0 400, width 55, right to left gives 800 - 55 - 20 = 725; left to right it is x0 +
    // 20.
    const int left = rightToLeft ? x0 * 2 - buttonWidth - 20 : x0 + 20;
    return { left, pageBoxHeight - 35 };
}

AnsiString WebsiteIntroText(const TWebsite& site)
{
    if (site.intro.isEmpty())
        return "[" + site.title + "]";
    return "[" + site.title + "] - " + site.intro;
}

AnsiString BillboardLabelText(const TWebsite& site, int index)
{
    if (index < 0 || index >= site.billboards.size())
        return {};
    return "| " + site.billboards[index].caption;
}

AnsiString WebsiteScriptHint(const TWebsite& site)
{
    QList<AnsiString> pages;
    // The script gets a trailing CRLF before BreakLinesWithPunctuation splits it; the pieces are
    // joined again with CRLF.
    BreakLinesWithPunctuation(site.script + "\r\n", pages, 1, 40);
    AnsiString hint;
    for (const AnsiString& page : pages) {
        if (!hint.isEmpty())
            hint += "\r\n";
        hint += page;
    }
    return hint;
}

QByteArray ClickReportLine(int kind, const AnsiString& title)
{
    QByteArray line;
    // Clamped to one digit: 12 gives '9', -1 gives '0'.
    line += char('0' + qBound(0, kind, 9));
    AnsiString clean;
    clean.reserve(title.size());
    for (const char c : title) {
        // Bytes below 0x20 and 0x7F are dropped so the title cannot break the line.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            clean += c;
    }
    // AnsiCut keeps whole characters, so a cut can land one byte short of the limit.
    line += AnsiCut(clean, kClickReportMaxTitleBytes);
    line += "\r\n";
    return line;
}

QUrl WebsiteLinkUrl(const AnsiString& link, const QUrl& hostBase)
{
    const QString text = FromAnsi(link).trimmed();
    if (text.isEmpty())
        return {};
    // Strict parsing makes malformed text invalid instead of repairing it.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    if (url.isRelative()) {
        // A relative link needs a base host and a single leading '/'; "//host/x" would switch host
        // and "page.html" would depend on the base path, so both are refused.
        if (!hostBase.isValid() || hostBase.host().isEmpty() || !text.startsWith(u'/')
            || text.startsWith(u"//"))
            return {};
        url = hostBase.resolved(url);
    }
    if ((url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return {};
    return url;
}

QUrl WebHostAddress(const QUrl& hostBase, const char* path)
{
    if (!hostBase.isValid() || hostBase.host().isEmpty())
        return {};
    // Scheme, host and port come from the base; only the path is replaced.
    QUrl url = hostBase;
    url.setPath(QString::fromLatin1(path));
    return url;
}

QString NewsPlainText(const QByteArray& html)
{
    // Valid UTF-8 is read as such; anything else goes through FromAnsi.
    QString text = IsValidUtf8(html) ? QString::fromUtf8(html) : FromAnsi(html);
    static const QRegularExpression hidden(
        QStringLiteral("<(script|style|head|title)\\b.*?</\\1\\s*>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(QStringLiteral("<\\s*(br|/p|/div|/li|/tr|/h[1-6]|/title)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9A-Fa-f]{1,6}|[0-9]{1,7});"));
    // Hidden blocks go first so their text never survives tag removal; block ends become newlines
    // before the remaining tags are stripped.
    text.remove(hidden);
    text.replace(block, QStringLiteral("\n"));
    text.remove(tag);
    QString decoded;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += QStringView(text).mid(last, m.capturedStart() - last);
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(u'x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        // Code points below 0x20, surrogates and values above 0x10FFFF are dropped, not inserted.
        if (ok && code >= 0x20 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            decoded += QString::fromUcs4(&c, 1);
        }
        last = m.capturedEnd();
    }
    decoded += QStringView(text).mid(last);
    decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // &amp; is decoded last, so "&amp;lt;" gives "&lt;" and not "<".
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList lines;
    // Each line is collapsed to single spaces and blank lines are left out.
    for (const QString& line : decoded.split(u'\n')) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines.append(simple);
    }
    return lines.join(u'\n');
}
