#include "textlines.h"

#include "safereplace.h"

namespace {

// Calls onLine(begin, end) for every line of a text of n units read through at(i).
template <typename At, typename Emit> void ForEachLine(qsizetype n, At at, Emit onLine)
{
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const auto c = at(i);
        if (c == '\r' || c == '\n') {
            onLine(start, i);
            if (c == '\r' && i + 1 < n && at(i + 1) == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        onLine(start, n);
}

} // namespace

QList<AnsiString> SplitTextLines(const AnsiString& text)
{
    QList<AnsiString> lines;
    // CR and LF are never trail bytes of GBK, so a byte split cannot cut a character.
    ForEachLine(
        text.size(), [&](qsizetype i) { return text.at(i); },
        [&](qsizetype from, qsizetype to) { lines.append(text.mid(from, to - from)); });
    return lines;
}

AnsiString JoinTextLines(const QList<AnsiString>& lines)
{
    AnsiString out;
    qsizetype size = 0;
    for (const AnsiString& line : lines)
        size += line.size() + 2;
    out.reserve(size);
    for (const AnsiString& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    ForEachLine(
        text.size(), [&](qsizetype i) { return text.at(i).unicode(); },
        [&](qsizetype from, qsizetype to) { lines.append(text.mid(from, to - from)); });
    return lines;
}

QString JoinTextLines(const QStringList& lines, const QString& lineEnd)
{
    QString out;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + lineEnd.size();
    out.reserve(size);
    for (const QString& line : lines) {
        out += line;
        out += lineEnd;
    }
    return out;
}

AnsiString RejoinTextLines(const AnsiString& text)
{
    // Straight into the result: a list of lines would cost far more than the text itself for a
    // large file of short lines.
    AnsiString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    ForEachLine(
        text.size(), [&](qsizetype i) { return text.at(i); },
        [&](qsizetype from, qsizetype to) {
            out.append(text.constData() + from, to - from);
            out.append("\r\n", 2);
        });
    return out;
}

bool SaveTextLines(const QString& path, const AnsiString& text)
{
    if (path.isEmpty())
        return false;
    const AnsiString bytes = RejoinTextLines(text);
    return ReplaceFileContents(path, bytes) == PlaceResult::Placed;
}
