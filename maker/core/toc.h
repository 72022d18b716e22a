#pragma once

#include "ansistring.h"
#include "pagelist.h"

#include <QList>

// The automatic table of contents: chapter headings such as 「第一章」, 「第三回」 or 「(三)」 are
// found in the lines of the text pages and the pages marked. Everything works on GBK bytes.

// The options of one run, as the settings "Mi_*" hold them.
struct TocOptions
{
    AnsiString prefix = A("第"); // Mi_prefix; "无" means none
    bool upperNumerals = false; // Mi_LLNumber: 零、壹、貳、叁...
    bool lowerNumerals = true; // Mi_LNumber: 零、一、二、三...
    bool digits = true; // Mi_SNumber: 0、1、2、3... (full-width digits start a heading too)
    bool useSuffix = true; // Mi_useSuffix: word suffixes
    bool useSuffix2 = false; // Mi_useSuffix2: punctuation suffixes
    AnsiString suffix = A("篇 编 部 卷 章 集 回 节 折"); // Mi_Suffix, as comma text
    int caseRule = 0; // Mi_Case: 0 exact (the line starts with the heading), 1 fuzzy
    bool clearOldIndex = false; // Mi_ClearOldIndex
};

inline constexpr char kDefaultTocSuffix[] = "篇 编 部 卷 章 集 回 节 折";
inline constexpr char kMsgTocNothingFound[] = "没有发现符合条件的目录。";
inline constexpr char kMsgTocDone[] = "自动编制目录完成。有些可能不准确，您可手动调整。";
inline constexpr char kMsgTocTitleEmpty[] = "目录标题不能为空";

struct TTavioSet;
// The options as the settings of group "inBindra" hold them, and back (prefix cut to 80 bytes,
// suffix to 100, at character boundaries).
TocOptions TocOptionsFromSettings(const TTavioSet& settings);
void StoreTocOptions(const TocOptions& options, TTavioSet& settings);

// The silent run after an import: options from the settings file as the dialog loads them, the
// run, and the options saved back. Returns the hits.
int MakeAutoIndexSilent(TPageList& list);

// The numeral tables, each entry one double-byte character (digits one byte).
const QList<AnsiString>& UpperChineseNumerals();
const QList<AnsiString>& LowerChineseNumerals();
const QList<AnsiString>& AsciiDigits();
const QList<AnsiString>& FullWidthDigits();
const QList<AnsiString>& PunctSuffixes(); // ",", ".", "，", "、"

bool IsUpperNumeral(const AnsiString& pair);
bool IsLowerNumeral(const AnsiString& pair);
bool IsAsciiDigit(char byte);

// Comma text: commas and blanks (any byte up to 0x20) separate entries, double quotes group, a
// doubled quote inside quotes is one quote. None of these bytes can be a GBK trail byte.
QList<AnsiString> ParseCommaText(const AnsiString& text);
AnsiString ToCommaText(const QList<AnsiString>& items);

// What the dialog does to stored options when it loads them: word suffixes are set first and
// punctuation suffixes win when both are stored on; with no numeral set both suffixes go off.
TocOptions NormalizeTocOptions(TocOptions options);

// The prefix as the patterns use it: empty for "无".
AnsiString TocPrefix(const TocOptions& options);

void AddPrefixedPatterns(QList<AnsiString>& patterns, const AnsiString& prefix, const AnsiString& numeral);
QList<AnsiString> BuildIndexPatterns(const TocOptions& options);

// The tail rules: the tail (one numeral wide) must equal a non-empty suffix word / a punctuation suffix.
bool MatchWordSuffix(const AnsiString& tail, const QList<AnsiString>& words);
bool MatchPunctSuffix(const AnsiString& tail);

// Whether one line is a heading under the options; with the fuzzy rule, abandoned is set when the
// line was given up (a hit not on a double-byte character).
struct TocLineMatch
{
    int hits = 0; // how many patterns matched; 0 means not a heading
    bool abandoned = false;
};
TocLineMatch MatchTocLine(const AnsiString& line, const QList<AnsiString>& patterns,
    const TocOptions& options, const QList<AnsiString>& suffixWords);

// Scans every text page of the list and marks the pages holding a heading: indextitle := the
// whole line, isIndex := true, IndexFeatureLineNum := its 0-based line within the page; a later
// heading of the same page wins. Returns the hit count.
int ScanTocLines(TPageList& list, const TocOptions& options);

// Unmarks every page except the cover and the back cover.
void ClearTocMarks(TPageList& list);

// One run with the options (already normalised by the caller's dialog or by NormalizeTocOptions):
// clears old marks when asked, scans, and returns the hits.
int MakeAutoIndex(TPageList& list, const TocOptions& options);

// The dialog's sample text for the options.
AnsiString TocSampleText(const TocOptions& options);

// The titles of the marked pages in list order, as the panel lists them.
QList<AnsiString> TocEntries(const TPageList& list);
