/*
 * Marks the text pages of a page list whose lines look like table-of-contents headings. Options
 * read from settings are normalized, then turned into byte patterns, a prefix followed by one
 * numeral, in the ANSI encoding of the page text. ScanTocLines splits each text page into lines,
 * and MatchTocLine counts the patterns a line holds, optionally requiring a suffix word or mark
 * after the run of numerals. A matching line becomes its page's index title and marks the page as
 * an index entry. The suffix word list travels as comma text between the settings and the scan.
 */
#include "toc.h"

#include "gbkscan.h"
#include "settings.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Each literal goes through A, so the list entries compare byte for byte with AnsiString text.
QList<AnsiString> GbkList(std::initializer_list<const char*> items)
{
    QList<AnsiString> list;
    for (const char* item : items)
        list.append(A(item));
    return list;
}

// The first occurrence of pattern in line that starts on a character start: a hit beginning on
// a trail byte is a different character's half, not the pattern. -1 when none.
qsizetype FindOnCharStart(
    const AnsiString& line, const AnsiString& pattern, const GbkScan*& scan, GbkScan& scanStore)
{
    // The scan is built only once a byte hit exists and is kept through the caller's pointer, so
    // every later pattern on the same line reuses it.
    qsizetype pos = line.indexOf(pattern);
    while (pos >= 0) {
        if (!scan) {
            scanStore = GbkScan(line);
            scan = &scanStore;
        }
        if (scan->isCharStart(pos))
            return pos;
        pos = line.indexOf(pattern, pos + 1);
    }
    return -1;
}

// The tail behind a run of Chinese numerals: pairs of bytes are taken while the line reaches
// them; the first pair that is no numeral of the set is the tail (one byte when the line ends
// after it), nothing when the line ends inside the run.
AnsiString ChineseNumeralTail(const AnsiString& line, qsizetype p, bool (*isNumeral)(const AnsiString&))
{
    // With lower numerals after the pattern "第二", "第二十章" passes 十 as a numeral and returns 章 as
    // the tail; "第二十" at the line end gives an empty tail.
    while (p < line.size()) {
        const AnsiString pair = line.mid(p, 2);
        if (!isNumeral(pair))
            return pair;
        p += 2;
    }
    return {};
}

AnsiString DigitTail(const AnsiString& line, qsizetype p)
{
    // Only ASCII digits are skipped: for the pattern "第1" in "第12,x" the 2 is passed and "," is
    // the tail.
    while (p < line.size()) {
        if (!IsAsciiDigit(line[p]))
            return line.mid(p, 1);
        ++p;
    }
    return {};
}

// Splits a page text into lines at CR LF, CR or LF; a final line break ends the last line. The
// lines are views into text: most lines of a novel are looked at and dropped.
template <typename F> void ForEachLine(const AnsiString& text, F&& f)
{
    // "a\r\nb\n\nc" yields "a" 0, "b" 1, "" 2 and "c" 3: CR LF is one break, while two LFs leave
    // an empty line between them.
    const qsizetype n = text.size();
    qsizetype start = 0;
    int number = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        f(QByteArrayView(text.constData() + start, end - start), number++);
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

} // namespace

const QList<AnsiString>& UpperChineseNumerals()
{
    static const QList<AnsiString> list
        = GbkList({ "零", "壹", "貳", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾", "佰" });
    return list;
}

const QList<AnsiString>& LowerChineseNumerals()
{
    static const QList<AnsiString> list
        = GbkList({ "零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百" });
    return list;
}

const QList<AnsiString>& AsciiDigits()
{
    static const QList<AnsiString> list = GbkList({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
    return list;
}

const QList<AnsiString>& FullWidthDigits()
{
    static const QList<AnsiString> list
        = GbkList({ "０", "１", "２", "３", "４", "５", "６", "７", "８", "９" });
    return list;
}

const QList<AnsiString>& PunctSuffixes()
{
    static const QList<AnsiString> list = GbkList({ ",", ".", "，", "、" });
    return list;
}

bool IsUpperNumeral(const AnsiString& pair)
{
    // The size check keeps a one-byte tail from ever counting as a numeral.
    return pair.size() == 2 && UpperChineseNumerals().contains(pair);
}

bool IsLowerNumeral(const AnsiString& pair)
{
    return pair.size() == 2 && LowerChineseNumerals().contains(pair);
}

bool IsAsciiDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

QList<AnsiString> ParseCommaText(const AnsiString& text)
{
    QList<AnsiString> items;
    const qsizetype n = text.size();
    // The comparison is unsigned, so no byte above the blank, multibyte ones included, separates
    // items; commas, blanks and control bytes do.
    auto isSeparator = [](char c) { return c == ',' || (unsigned char)c <= ' '; };
    qsizetype p = 0;
    while (p < n) {
        while (p < n && isSeparator(text[p]))
            ++p;
        if (p >= n)
            break;
        AnsiString item;
        // Inside quotes separators are kept and a doubled quote stands for one: a,"b ""c""" d
        // parses to the items a, b "c" and d.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // Without a closing quote the item runs to the end of the text.
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isSeparator(text[p]))
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
    }
    return items;
}

AnsiString ToCommaText(const QList<AnsiString>& items)
{
    AnsiString out;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += ',';
        const AnsiString& item = items[k];
        // Empty items and ones holding a separator or a quote are quoted, with inner quotes
        // doubled, so ParseCommaText gives back the same list.
        bool quote = item.isEmpty();
        for (char c : item)
            quote = quote || c == ',' || c == '"' || (unsigned char)c <= ' ';
        if (!quote) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

TocOptions NormalizeTocOptions(TocOptions options)
{
    // With both suffix kinds set, only the punctuation one is kept.
    if (options.useSuffix && options.useSuffix2)
        options.useSuffix = false;
    // Suffixes are only looked for after numerals, so without any numeral kind both are turned
    // off.
    if (!options.upperNumerals && !options.lowerNumerals && !options.digits)
        options.useSuffix = options.useSuffix2 = false;
    return options;
}

AnsiString TocPrefix(const TocOptions& options)
{
    return options.prefix == A("无") ? AnsiString() : options.prefix;
}

void AddPrefixedPatterns(QList<AnsiString>& patterns, const AnsiString& prefix, const AnsiString& numeral)
{
    // Bracket prefixes stand for all their widths: "(" or "（" with 一 gives "(一" and "（一"; any of
    // the three square brackets gives all three forms.
    if (prefix == "(" || prefix == A("（")) {
        patterns.append("(" + numeral);
        patterns.append(A("（") + numeral);
    } else if (prefix == "[" || prefix == A("［") || prefix == A("【")) {
        patterns.append("[" + numeral);
        patterns.append(A("［") + numeral);
        patterns.append(A("【") + numeral);
    } else {
        patterns.append(prefix + numeral);
    }
}

QList<AnsiString> BuildIndexPatterns(const TocOptions& options)
{
    const AnsiString prefix = TocPrefix(options);
    QList<AnsiString> patterns;
    // With no numeral kind the prefix alone is the pattern; an empty one is skipped by
    // MatchTocLine, so then no line matches.
    if (!options.upperNumerals && !options.lowerNumerals && !options.digits) {
        patterns.append(prefix);
        return patterns;
    }
    auto addAll = [&](const QList<AnsiString>& numerals) {
        for (const AnsiString& numeral : numerals)
            AddPrefixedPatterns(patterns, prefix, numeral);
    };
    // Each kind adds its numerals once per prefix form: a "[" prefix with upper numerals gives 12
    // × 3 = 36 patterns, and digits add ten ASCII and ten full-width ones.
    if (options.upperNumerals)
        addAll(UpperChineseNumerals());
    if (options.lowerNumerals)
        addAll(LowerChineseNumerals());
    if (options.digits) {
        addAll(AsciiDigits());
        addAll(FullWidthDigits());
    }
    return patterns;
}

bool MatchWordSuffix(const AnsiString& tail, const QList<AnsiString>& words)
{
    if (tail.isEmpty())
        return false;
    // Tails are at most two bytes long, so a suffix word longer than two bytes never matches.
    for (const AnsiString& word : words) {
        if (!word.isEmpty() && word == tail)
            return true;
    }
    return false;
}

bool MatchPunctSuffix(const AnsiString& tail)
{
    return !tail.isEmpty() && PunctSuffixes().contains(tail);
}

TocLineMatch MatchTocLine(const AnsiString& line, const QList<AnsiString>& patterns,
    const TocOptions& options, const QList<AnsiString>& suffixWords)
{
    TocLineMatch match;
    const GbkScan* scan = nullptr;
    GbkScan scanStore;
    const bool anySuffix = options.useSuffix || options.useSuffix2;
    qsizetype firstNonBlank = 0;
    while (firstNonBlank < line.size() && (line[firstNonBlank] == ' ' || line[firstNonBlank] == '\t'))
        ++firstNonBlank;
    for (const AnsiString& pattern : patterns) {
        if (pattern.isEmpty())
            continue;
        qsizetype pos = -1;
        if (options.caseRule == 0) {
            // Only blanks may stand before the pattern, so its first occurrence counts only when
            // it starts at or before the line's first other byte; up to there every byte starts
            // a character. Looking only there spares a search of the whole line per pattern.
            for (qsizetype q = 0; q <= firstNonBlank && q + pattern.size() <= line.size(); ++q) {
                if (std::memcmp(line.constData() + q, pattern.constData(), size_t(pattern.size())) == 0) {
                    pos = q;
                    break;
                }
            }
            if (pos < 0)
                continue;
        } else {
            pos = FindOnCharStart(line, pattern, scan, scanStore);
            if (pos < 0)
                continue;
            // A hit whose character start is not a lead byte stops the line: abandoned is set, no
            // further pattern is tried, and the hits counted so far stay.
            if (!scan->isLead(pos)) {
                match.abandoned = true;
                break;
            }
        }
        // Without suffix rules each pattern found counts one hit, so one line can score several.
        if (!anySuffix) {
            ++match.hits;
            continue;
        }
        // The pattern already holds the first numeral; the rest of the run is skipped for each
        // enabled kind, and the first tail that an enabled rule accepts counts the pattern once.
        const qsizetype after = pos + pattern.size();
        QList<AnsiString> tails;
        if (options.upperNumerals)
            tails.append(ChineseNumeralTail(line, after, &IsUpperNumeral));
        if (options.lowerNumerals)
            tails.append(ChineseNumeralTail(line, after, &IsLowerNumeral));
        if (options.digits)
            tails.append(DigitTail(line, after));
        for (const AnsiString& tail : tails) {
            if ((options.useSuffix && MatchWordSuffix(tail, suffixWords))
                || (options.useSuffix2 && MatchPunctSuffix(tail))) {
                ++match.hits;
                break;
            }
        }
    }
    return match;
}

int ScanTocLines(TPageList& list, const TocOptions& options)
{
    const QList<AnsiString> patterns = BuildIndexPatterns(options);
    const QList<AnsiString> words = ParseCommaText(options.suffix);
    // Every pattern starts with one of these: a line holding none of them needs no pattern tried.
    QList<AnsiString> heads;
    AddPrefixedPatterns(heads, TocPrefix(options), AnsiString());
    heads.removeAll(AnsiString());
    // With no prefix there are no heads, and every line goes on to MatchTocLine.
    auto mayMatch = [&heads](QByteArrayView line) {
        if (heads.isEmpty())
            return true;
        for (const AnsiString& head : heads) {
            if (line.contains(head))
                return true;
        }
        return false;
    };
    // Each page only changes its own entry.
    const auto scanPages = [&](int first, int end) {
        int hits = 0;
        for (int i = first; i < end; ++i) {
            Tlistreco& record = *list.GetPageRecord(i);
            if (record.imagetype != kImageText)
                continue;
            const AnsiString text = list.PageTextAt(record.textIndex);
            // A line holds a head only where its page does.
            if (!mayMatch(text))
                continue;
            ForEachLine(text, [&](QByteArrayView view, int number) {
                if (!mayMatch(view))
                    return;
                // The line is copied only after the head filter has passed it.
                const AnsiString line = view.toByteArray();
                const TocLineMatch match = MatchTocLine(line, patterns, options, words);
                if (match.hits == 0)
                    return;
                hits += match.hits;
                // A later matching line on the same page overwrites the title, so the page keeps
                // its last one; line numbers above 255 are stored as 255 to fit the byte.
                record.indextitle = line;
                record.isIndex = true;
                record.IndexFeatureLineNum = std::uint8_t(std::min(number, 255));
            });
        }
        return hits;
    };
    // A novel's ten thousand pages took longer than the rest of its import: they are looked
    // at on every core.
    constexpr int kPagesPerWorker = 512;
    const int count = list.count();
    // Pages are split only when there are at least 1024: 10000 pages on 8 cores give clamp(19, 1,
    // 8) = 8 workers, while fewer than 1024 pages are scanned in this thread.
    const int workers = std::clamp(count / kPagesPerWorker, 1, std::max(1, QThread::idealThreadCount()));
    if (workers == 1)
        return scanPages(0, count);
    std::vector<int> hits(size_t(workers), 0);
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int w = 0; w < workers; ++w) {
        // 64-bit products keep count × w from overflowing; the ranges meet end to start, so 10000
        // pages over 8 workers give 0–1250, 1250–2500 and so on.
        const int first = int(qint64(count) * w / workers);
        const int end = int(qint64(count) * (w + 1) / workers);
        // Each thread writes only its own slot of hits, and all threads are joined before the
        // captured locals go out of scope.
        threads.emplace_back([&, w, first, end] { hits[size_t(w)] = scanPages(first, end); });
    }
    for (std::thread& thread : threads)
        thread.join();
    return std::accumulate(hits.begin(), hits.end(), 0);
}

void ClearTocMarks(TPageList& list)
{
    for (int i = 0; i < list.count(); ++i) {
        Tlistreco& record = *list.GetPageRecord(i);
        // Cover and back pages keep their marks.
        if (record.pageType == kPageCover || record.pageType == kPageBack)
            continue;
        record.isIndex = false;
        record.indextitle.clear();
    }
}

int MakeAutoIndex(TPageList& list, const TocOptions& options)
{
    // Old marks are cleared first when asked, so they do not mix with new ones; the result counts
    // pattern hits, not pages.
    if (options.clearOldIndex)
        ClearTocMarks(list);
    return ScanTocLines(list, options);
}

AnsiString TocSampleText(const TocOptions& options)
{
    const AnsiString prefix = TocPrefix(options);
    // One preview line per numeral kind, joined by a blank line: prefix "第" with lower numerals,
    // digits and the punctuation suffix gives "第二、", a blank line, then "第2、".
    AnsiString suffix = " ...";
    if (options.useSuffix)
        suffix = A("章");
    else if (options.useSuffix2)
        suffix = A("、");
    QList<AnsiString> lines;
    if (options.upperNumerals)
        lines.append(prefix + A("貳") + suffix);
    if (options.lowerNumerals)
        lines.append(prefix + A("二") + suffix);
    if (options.digits)
        lines.append(prefix + "2" + suffix);
    if (lines.isEmpty())
        return prefix + " ...";
    AnsiString out;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0)
            out += "\r\n\r\n";
        out += lines[k];
    }
    return out;
}

QList<AnsiString> TocEntries(const TPageList& list)
{
    QList<AnsiString> entries;
    // Titles come in page-record order.
    for (const Tlistreco& record : list.records()) {
        if (record.isIndex)
            entries.append(record.indextitle);
    }
    return entries;
}

TocOptions TocOptionsFromSettings(const TTavioSet& settings)
{
    TocOptions o;
    o.prefix = settings.Mi_prefix;
    o.upperNumerals = settings.Mi_LLNumber;
    o.lowerNumerals = settings.Mi_LNumber;
    o.digits = settings.Mi_SNumber;
    o.useSuffix = settings.Mi_useSuffix;
    o.useSuffix2 = settings.Mi_useSuffix2;
    o.suffix = settings.Mi_Suffix;
    o.caseRule = settings.Mi_Case == 1 ? 1 : 0;
    o.clearOldIndex = settings.Mi_ClearOldIndex;
    return o;
}

void StoreTocOptions(const TocOptions& options, TTavioSet& settings)
{
    settings.Mi_prefix = AnsiCut(options.prefix, 80);
    settings.Mi_LLNumber = options.upperNumerals;
    settings.Mi_LNumber = options.lowerNumerals;
    settings.Mi_SNumber = options.digits;
    settings.Mi_useSuffix = options.useSuffix;
    settings.Mi_useSuffix2 = options.useSuffix2;
    settings.Mi_Suffix = AnsiCut(options.suffix, 100);
    settings.Mi_Case = options.caseRule;
    settings.Mi_ClearOldIndex = options.clearOldIndex;
}

int MakeAutoIndexSilent(TPageList& list)
{
    // Settings are loaded before TavioSet is read, and saved only after the normalized options,
    // with the suffix in parsed comma form, are stored back, so the next run starts from what this
    // one used.
    LoadSettings(kGroupMaker);
    TocOptions options = NormalizeTocOptions(TocOptionsFromSettings(TavioSet));
    // The suffix edit holds the comma text of the parsed list.
    options.suffix = ToCommaText(ParseCommaText(options.suffix));
    const int hits = MakeAutoIndex(list, options);
    StoreTocOptions(options, TavioSet);
    SaveSettings(kGroupMaker);
    return hits;
}
