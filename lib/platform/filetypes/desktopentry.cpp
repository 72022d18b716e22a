/*
 * Writes freedesktop desktop entries and edits mimeapps.list. An Exec value is built in two
 * layers: DesktopExecArgument quotes and escapes each argument and DesktopExecLine joins them,
 * then WriteDesktopEntry applies DesktopStringValue on top when it writes the file. The three
 * mimeapps editors share EditMimeApps, which reads the file as lines, finds the group and key,
 * lets a callback compute the new value list and writes the whole file back through WriteTextFile.
 * MimeAppsEntries reads the same layout without writing.
 */
#include "desktopentry.h"

#include "safereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Characters that force quoting in an Exec argument.
constexpr char16_t kReserved[] = u" \t\n\"'\\><~|&;$*?#()`";

// The parent folder is created first; only a Placed result from ReplaceFileContents counts as
// success.
bool WriteTextFile(const QString& fileName, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    const QByteArray bytes = text.toUtf8();
    return ReplaceFileContents(fileName, bytes) == PlaceResult::Placed;
}

// mimeapps.list is small; read a bounded amount.
constexpr qint64 kMaxMimeAppsBytes = 1024 * 1024;

// A missing file leaves *ok true and yields no lines, so callers treat it as empty; a file over 1
// MiB or one that cannot be opened sets *ok false. Lines split on '\n' keep any '\r'.
QStringList ReadLines(const QString& fileName, bool* ok)
{
    *ok = true;
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (file.size() > kMaxMimeAppsBytes || !file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // A final newline yields an empty last element; dropping it stops each rewrite from adding a
    // blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsGroupLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

// Applies edit to the value list of key mimeType in group; edit returns the new list.
bool EditMimeApps(const QString& fileName, const QString& group, const QString& mimeType,
    const std::function<QStringList(QStringList)>& edit)
{
    bool ok = false;
    QStringList lines = ReadLines(fileName, &ok);
    if (!ok)
        return false;
    const QString header = u'[' + group + u']';
    qsizetype groupLine = -1;
    qsizetype groupEnd = lines.size();
    // The first matching header sets groupLine and the next header after it ends the group; when
    // the group is last, groupEnd stays at lines.size(). Later duplicates of the group are
    // ignored.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!IsGroupLine(lines[i]))
            continue;
        if (groupLine >= 0) {
            groupEnd = i;
            break;
        }
        if (lines[i].trimmed() == header)
            groupLine = i;
    }
    // When the group is missing, the callback gets an empty list; an empty result writes nothing,
    // and otherwise a blank separator line and the new group with its key are appended at the end.
    if (groupLine < 0) {
        const QStringList values = edit({});
        if (values.isEmpty())
            return true;
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        // Values are joined with ';' plus a trailing ';', so {"a.desktop", "b.desktop"} becomes
        // "text/plain=a.desktop;b.desktop;".
        lines << header << mimeType + u'=' + values.join(u';') + u';';
        return WriteTextFile(fileName, lines.join(u'\n') + u'\n');
    }
    qsizetype keyLine = -1;
    QStringList current;
    // Only the first occurrence of the key inside the group is edited; eq > 0 skips lines that
    // begin with '='.
    for (qsizetype i = groupLine + 1; i < groupEnd; ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq > 0 && lines[i].left(eq).trimmed() == mimeType) {
            keyLine = i;
            // Empty items are dropped, so "a;;b;" reads as {a, b}.
            current = lines[i].mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
            break;
        }
    }
    const QStringList values = edit(current);
    // An existing key whose list is unchanged is not rewritten, so repeated adds leave the file
    // untouched.
    if (values == current && keyLine >= 0)
        return true;
    if (values.isEmpty()) {
        if (keyLine < 0)
            return true;
        // An emptied list removes the whole key line rather than leaving "key=;".
        lines.removeAt(keyLine);
    } else {
        // An existing key line is replaced in place, which drops its original spacing; a new key
        // goes directly below the group header.
        const QString line = mimeType + u'=' + values.join(u';') + u';';
        if (keyLine >= 0)
            lines[keyLine] = line;
        else
            lines.insert(groupLine + 1, line);
    }
    return WriteTextFile(fileName, lines.join(u'\n') + u'\n');
}

} // namespace

bool IsDesktopSafeText(const QString& text)
{
    // Empty text is refused; only C0 control characters and DEL fail, while non-ASCII text passes.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString DesktopExecArgument(const QString& argument)
{
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        // The length excludes the terminating null, so a NUL character never counts as reserved.
        if (std::char_traits<char16_t>::find(kReserved, sizeof(kReserved) / 2 - 1, c.unicode()))
            needsQuotes = true;
    }
    QString out;
    for (const QChar c : argument) {
        // '%' is doubled whether or not the argument is quoted, e.g. "50%" becomes "50%%".
        if (c == u'%') {
            out += QStringLiteral("%%");
            continue;
        }
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
    }
    return needsQuotes ? u'"' + out + u'"' : out;
}

QString DesktopExecLine(const QString& program, const QStringList& arguments)
{
    // %f comes right after the program, so the extra arguments follow the file path.
    QStringList parts { DesktopExecArgument(program), QStringLiteral("%f") };
    for (const QString& argument : arguments)
        parts << DesktopExecArgument(argument);
    return parts.join(u' ');
}

QString DesktopStringValue(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Backslashes are doubled here as well, so the escapes DesktopExecArgument put into an
        // Exec value are doubled again when WriteDesktopEntry writes it.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

bool WriteDesktopEntry(const QString& fileName, const DesktopEntry& entry)
{
    // Type=Application and Terminal=false are always written; Comment and Icon are omitted when
    // empty, and Name and Exec are written even when empty.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + DesktopStringValue(entry.name) + u'\n';
    if (!entry.comment.isEmpty())
        text += QStringLiteral("Comment=") + DesktopStringValue(entry.comment) + u'\n';
    text += QStringLiteral("Exec=") + DesktopStringValue(entry.exec) + u'\n';
    if (!entry.icon.isEmpty())
        text += QStringLiteral("Icon=") + DesktopStringValue(entry.icon) + u'\n';
    if (!entry.mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + entry.mimeTypes.join(u';') + QStringLiteral(";\n");
    text += QStringLiteral("Terminal=false\n");
    if (entry.noDisplay)
        text += QStringLiteral("NoDisplay=true\n");
    return WriteTextFile(fileName, text);
}

bool SetMimeAppsDefault(const QString& fileName, const QString& mimeType, const QString& desktopId)
{
    return EditMimeApps(fileName, QStringLiteral("Default Applications"), mimeType,
        [&](const QStringList&) { return QStringList { desktopId }; });
}

bool AddMimeAppsEntry(
    const QString& fileName, const QString& group, const QString& mimeType, const QString& desktopId)
{
    return EditMimeApps(fileName, group, mimeType, [&](QStringList values) {
        if (!values.contains(desktopId))
            values << desktopId;
        return values;
    });
}

bool RemoveMimeAppsEntry(
    const QString& fileName, const QString& group, const QString& mimeType, const QString& desktopId)
{
    return EditMimeApps(fileName, group, mimeType, [&](QStringList values) {
        values.removeAll(desktopId);
        return values;
    });
}

QStringList MimeAppsEntries(const QString& fileName, const QString& group, const QString& mimeType)
{
    bool ok = false;
    // When the file is unreadable, lines is empty and the result is empty; ok is not checked.
    const QStringList lines = ReadLines(fileName, &ok);
    bool inGroup = false;
    for (const QString& line : lines) {
        if (IsGroupLine(line)) {
            // Each header switches the group state, so the key is found in any occurrence of the
            // group, and the first match wins.
            inGroup = line.trimmed() == u'[' + group + u']';
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0 && line.left(eq).trimmed() == mimeType)
            return line.mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
    }
    return {};
}
