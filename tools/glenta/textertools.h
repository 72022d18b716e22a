#pragma once

#include <QString>
#include <QStringList>

// The text tool's editing rules without widgets. The editor holds Unicode text; "ASCII
// case-blind" here folds A-Z alone, which is what folding the single-byte letters of the GBK text
// does, and never merges two Chinese characters whose GBK trail bytes differ only in case.

// The text with A-Z as a-z; every other character as it is.
QString FoldAsciiCase(const QString& text);

// Line tools: the text is split at CR LF, CR or LF and joined again with lineEnd after every
// line, the last included.
namespace TextLineTools {

QString DeleteEmptyLines(const QString& text, const QString& lineEnd);

enum class PhraseMode { Contains, StartsWith };
// Removes every line holding the phrase (ASCII case-blind), anywhere or at its start. An empty
// phrase removes nothing.
QString DeleteLinesWithPhrase(
    const QString& text, const QString& phrase, PhraseMode mode, const QString& lineEnd);
// The question asked before DeleteLinesWithPhrase.
QString DeleteLinesQuestion(const QString& phrase, PhraseMode mode);

// Each line that is not empty is followed by one empty line.
QString InsertEmptyLines(const QString& text, const QString& lineEnd);

// Each line that is not empty gets count ASCII blanks in front (count taken in 1..20).
inline constexpr int kMinIndent = 1;
inline constexpr int kMaxIndent = 20;
inline constexpr int kDefaultIndent = 4;
QString IndentLines(const QString& text, int count, const QString& lineEnd);

// Where merged text goes in the editor.
enum class InsertPlace { LastLine = 0, AfterCurrentLine = 1, FirstLine = 2 };
// The lines of inserted placed in lines: at the end, after line currentLine (0-based), or before
// the first line. Lines past the end count as the last line.
QStringList InsertLines(
    const QStringList& lines, const QStringList& inserted, InsertPlace place, int currentLine);

} // namespace TextLineTools

// Find, replace.

// Where find next or find previous finds the text: forward from just after the selection
// (selectionStart + selectionLength) to the end, backward from the selection start towards the
// beginning (the match begins before the selection start). -1 when there is none or find is
// empty. Positions count UTF-16 units, which for GBK text is one per character.
qsizetype FindInText(const QString& text, const QString& find, qsizetype selectionStart,
    qsizetype selectionLength, bool forward, bool caseSensitive);

// True when the selection is the find text, exactly or ASCII case-blind.
bool SelectionMatchesFind(const QString& selection, const QString& find, bool caseSensitive);

// Every match of find, scanning from the start and going on after each, replaced. Empty find:
// the text as it is.
QString ReplaceAllText(
    const QString& text, const QString& find, const QString& replacement, bool caseSensitive);

// The find history, newest first, without duplicates (exact): find put at the top when it is not
// there yet.
QStringList AddToFindHistory(const QStringList& history, const QString& find);

// The status line: "line,column 共N行 B字节" (line and column 1-based), and " 选定N个字" while
// text is selected.
QString EditorStatusText(int line, int column, int lineCount, qsizetype byteCount, qsizetype selectedChars);

// Bytes the text takes in its file: GBK, every line break as CR LF.
qsizetype AnsiByteCount(const QString& editorText);

// The text with CR LF and lone CR as LF, the line break the editor holds.
QString EditorLineForm(const QString& text);
// A loaded file's GBK text as the editor takes it (EditorLineForm of its Unicode form), and in
// *byteCount its AnsiByteCount. A long text is done in pieces on every core, cut after line
// feeds, where GBK cannot be inside a character.
QString EditorTextOfAnsi(const QByteArray& ansi, qsizetype* byteCount);

// True when no character of the text becomes "?" in GBK (a U+FFFD left by a malformed byte of the
// file it came from is taken as the "?" it is written as; a no-break space is written as a
// blank). Text that fails cannot be saved without losing characters.
bool CanSaveAsAnsi(const QString& text);
