/*
 * Implements the text tool's editing rules without widgets. The line tools split text into lines,
 * filter or change the list, and join it back with the given line end. Find, replace and the
 * case-blind comparison all fold through FoldAsciiCase, which keeps every UTF-16 unit in place, so
 * positions found in folded text are positions in the original. The rest builds the status line,
 * counts and checks GBK output, and turns loaded GBK into the editor's LF-only form, spreading
 * long input over threads.
 */
#include "textertools.h"

#include "ansistring.h"
#include "textlines.h"

#include <algorithm>
#include <thread>
#include <vector>

// Only the 26 ASCII capitals change, one unit for one, so the result is as long as the input and
// indices carry over; full-width letters and CJK stay as they are.
QString FoldAsciiCase(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return out;
}

namespace TextLineTools {

QString DeleteEmptyLines(const QString& text, const QString& lineEnd)
{
    QStringList lines = SplitTextLines(text);
    // A line of blanks is not empty, so it stays.
    lines.removeIf([](const QString& line) { return line.isEmpty(); });
    return JoinTextLines(lines, lineEnd);
}

QString DeleteLinesWithPhrase(
    const QString& text, const QString& phrase, PhraseMode mode, const QString& lineEnd)
{
    QStringList lines = SplitTextLines(text);
    // Without this guard every line would start with and contain the empty phrase, and all would
    // go.
    if (!phrase.isEmpty()) {
        const QString folded = FoldAsciiCase(phrase);
        lines.removeIf([&](const QString& line) {
            // Each line is folded here on every call; the phrase is folded once above.
            const QString l = FoldAsciiCase(line);
            return mode == PhraseMode::StartsWith ? l.startsWith(folded) : l.contains(folded);
        });
    }
    return JoinTextLines(lines, lineEnd);
}

QString DeleteLinesQuestion(const QString& phrase, PhraseMode mode)
{
    // Any mode other than StartsWith gets the Contains wording.
    if (mode == PhraseMode::StartsWith)
        return QStringLiteral("所有以 \"") + phrase + QStringLiteral("\" 开头的行都将被删除，要继续吗？");
    return QStringLiteral("所有包含 \"") + phrase + QStringLiteral("\" 的行都将被删除，要继续吗？");
}

QString InsertEmptyLines(const QString& text, const QString& lineEnd)
{
    const QStringList lines = SplitTextLines(text);
    QStringList out;
    // At most two entries per line: the line and one empty line after it.
    out.reserve(lines.size() * 2);
    for (const QString& line : lines) {
        out.append(line);
        // An already empty line gets no partner, so existing runs of empty lines do not grow.
        if (!line.isEmpty())
            out.append(QString());
    }
    return JoinTextLines(out, lineEnd);
}

QString IndentLines(const QString& text, int count, const QString& lineEnd)
{
    // Out-of-range counts are clamped, not refused: 0 gives one blank and 99 gives 20.
    const QString blanks(qBound(kMinIndent, count, kMaxIndent), QLatin1Char(' '));
    QStringList lines = SplitTextLines(text);
    for (QString& line : lines) {
        if (!line.isEmpty())
            line.prepend(blanks);
    }
    return JoinTextLines(lines, lineEnd);
}

QStringList InsertLines(
    const QStringList& lines, const QStringList& inserted, InsertPlace place, int currentLine)
{
    QStringList out = lines;
    // LastLine, and AfterCurrentLine with a current line outside 0..size-1, both append at the
    // end.
    qsizetype at = out.size();
    if (place == InsertPlace::FirstLine)
        at = 0;
    else if (place == InsertPlace::AfterCurrentLine && currentLine >= 0 && currentLine < out.size())
        at = currentLine + 1;
    for (const QString& line : inserted)
        out.insert(at++, line);
    return out;
}

} // namespace TextLineTools

qsizetype FindInText(const QString& text, const QString& find, qsizetype selectionStart,
    qsizetype selectionLength, bool forward, bool caseSensitive)
{
    if (find.isEmpty())
        return -1;
    // Folding keeps lengths, so the index found in the haystack is valid in text.
    const QString haystack = caseSensitive ? text : FoldAsciiCase(text);
    const QString needle = caseSensitive ? find : FoldAsciiCase(find);
    // A start past the end is clamped, so the forward search begins at the end and finds nothing.
    const qsizetype start = qBound<qsizetype>(0, selectionStart, text.size());
    if (forward) {
        // Forward begins after the selection so a selected match is not found again; a negative
        // length counts as zero.
        const qsizetype from = qMin(text.size(), start + qMax<qsizetype>(0, selectionLength));
        return haystack.indexOf(needle, from);
    }
    if (start == 0)
        return -1;
    // lastIndexOf from start-1 gives the last match that begins before the selection start; at
    // start 0 none can, hence the return above.
    return haystack.lastIndexOf(needle, start - 1);
}

bool SelectionMatchesFind(const QString& selection, const QString& find, bool caseSensitive)
{
    if (caseSensitive)
        return selection == find;
    return FoldAsciiCase(selection) == FoldAsciiCase(find);
}

QString ReplaceAllText(
    const QString& text, const QString& find, const QString& replacement, bool caseSensitive)
{
    if (find.isEmpty())
        return text;
    const QString haystack = caseSensitive ? text : FoldAsciiCase(text);
    const QString needle = caseSensitive ? find : FoldAsciiCase(find);
    QString out;
    qsizetype from = 0;
    while (true) {
        // Matches are found in the folded copy while text is copied from the original, which works
        // because folding keeps every index.
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        // The scan resumes after the whole match, so matches never overlap.
        from = at + needle.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QStringList AddToFindHistory(const QStringList& history, const QString& find)
{
    // The comparison is exact: a find differing only in case is a new entry, and an existing one
    // stays where it is.
    if (find.isEmpty() || history.contains(find))
        return history;
    QStringList out = history;
    out.prepend(find);
    return out;
}

QString EditorStatusText(int line, int column, int lineCount, qsizetype byteCount, qsizetype selectedChars)
{
    QString status = QString::number(line) + QLatin1Char(',') + QString::number(column)
        + QStringLiteral(" 共") + QString::number(lineCount) + QStringLiteral("行 ")
        + QString::number(byteCount) + QStringLiteral("字节");
    // The selection part appears only for a positive count.
    if (selectedChars > 0)
        status += QStringLiteral(" 选定") + QString::number(selectedChars) + QStringLiteral("个字");
    return status;
}

qsizetype AnsiByteCount(const QString& editorText)
{
    // Counted off the conversion's own table: converting the text itself on every edit takes
    // half a second for a long novel.
    return AnsiSize(editorText) + editorText.count(QLatin1Char('\n'));
}

bool CanSaveAsAnsi(const QString& text)
{
    QString checked = text;
    // Replacement characters are removed first, so only characters that would be lost by this save
    // fail the check.
    checked.remove(QChar(QChar::ReplacementCharacter));
    bool lost = false;
    // The converted bytes are thrown away; only the lost flag is used.
    ToAnsi(QStringView(checked), &lost);
    return !lost;
}

QString EditorLineForm(const QString& text)
{
    // One pass: QString::replace of a pair by one character moves the rest of a long text again
    // and again.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // Output never grows, since CR LF shrinks to one unit and a lone CR stays one, so a buffer of
    // the input's size is enough and is cut to the written length below.
    QString out(text.size(), Qt::Uninitialized);
    const QChar* from = text.constData();
    const QChar* const end = from + text.size();
    QChar* to = out.data();
    while (from < end) {
        const QChar c = *from++;
        if (c == u'\r') {
            *to++ = u'\n';
            // A CR followed by LF consumes both and gives one LF; a CR at the very end is still
            // turned into LF.
            if (from < end && *from == u'\n')
                ++from;
        } else {
            *to++ = c;
        }
    }
    out.truncate(qsizetype(to - out.constData()));
    return out;
}

QString EditorTextOfAnsi(const QByteArray& ansi, qsizetype* byteCount)
{
    constexpr qsizetype kPieceBytes = 1024 * 1024;
    // hardware_concurrency may return 0, hence the floor of one.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One piece per full megabyte, at most one per core: 3 MB on 8 cores gives 3, and anything
    // under 2 MB is done on this thread alone.
    const qsizetype pieces = std::min<qsizetype>(cores, ansi.size() / kPieceBytes);
    if (pieces <= 1) {
        QString text = EditorLineForm(FromAnsi(ansi));
        if (byteCount)
            *byteCount = AnsiByteCount(text);
        return text;
    }
    // Cut just after a line feed: a byte 0x0A is never the trail of a GBK pair, so each piece
    // starts where a character does, and no CR LF is split.
    std::vector<qsizetype> cuts { 0 };
    for (qsizetype k = 1; k < pieces; ++k) {
        // Each cut is the first LF at or after its even share of the bytes, and never before the
        // previous cut; when no LF is left the rest becomes the last piece.
        const qsizetype at = ansi.indexOf('\n', std::max(cuts.back(), k * ansi.size() / pieces));
        if (at < 0)
            break;
        cuts.push_back(at + 1);
    }
    cuts.push_back(ansi.size());
    // count can fall below pieces when the line feeds ran out.
    const size_t count = cuts.size() - 1;
    std::vector<QString> parts(count);
    std::vector<qsizetype> bytes(count, 0);
    // Each call writes only its own index of parts and bytes, so the threads change nothing in
    // common.
    const auto convert = [&](size_t i) {
        parts[i] = EditorLineForm(FromAnsi(ansi.constData() + cuts[i], cuts[i + 1] - cuts[i]));
        bytes[i] = AnsiByteCount(parts[i]);
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < count; ++i)
        threads.emplace_back(convert, i);
    // This thread converts the first piece while the others run.
    convert(0);
    for (std::thread& thread : threads)
        thread.join();
    qsizetype total = 0;
    qsizetype chars = 0;
    // The byte counts add up because each piece counts its own line feeds, and cutting after an LF
    // splits no line break.
    for (size_t i = 0; i < count; ++i) {
        total += bytes[i];
        chars += parts[i].size();
    }
    QString text;
    text.reserve(chars);
    for (QString& part : parts) {
        text += part;
        // Each piece is released once appended, so the pieces and the joined text are not all held
        // at full size at the end.
        part = QString();
    }
    if (byteCount)
        *byteCount = total;
    return text;
}
