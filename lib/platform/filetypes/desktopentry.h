#pragma once

#include <QString>
#include <QStringList>

// Writing freedesktop desktop entries and editing mimeapps.list.

// One argument of an Exec line, before the file's own string escaping: quoted when it holds a
// reserved character (or is empty), with " ` $ \ escaped inside the quotes; every "%" doubled so
// that no field code can be smuggled in through a path.
QString DesktopExecArgument(const QString& argument);
// The whole Exec value for the program, the file field code %f and the extra arguments.
QString DesktopExecLine(const QString& program, const QStringList& arguments);
// A string value of a desktop entry: "\" "\n" "\t" "\r" escaped, a leading blank as "\s".
QString DesktopStringValue(const QString& text);

// True when the text holds no character a desktop entry or an Exec line cannot carry
// (control characters, and nothing at all).
bool IsDesktopSafeText(const QString& text);

// Keys of one desktop entry, written in this order under [Desktop Entry].
struct DesktopEntry
{
    QString name;
    QString comment;
    QString exec; // already in Exec form (DesktopExecLine)
    QString icon;
    QStringList mimeTypes;
    bool noDisplay = true;
};
// Writes the entry atomically. False when the file cannot be written.
bool WriteDesktopEntry(const QString& fileName, const DesktopEntry& entry);

// mimeapps.list: in group ("Default Applications", "Added Associations"), key mimeType.
// SetMimeAppsDefault replaces the list with desktopId alone; AddMimeAppsEntry appends desktopId
// when absent; RemoveMimeAppsEntry drops it and the key when nothing is left. Other groups, keys
// and lines stay as they were. A missing file counts as empty. False when it cannot be written.
bool SetMimeAppsDefault(const QString& fileName, const QString& mimeType, const QString& desktopId);
bool AddMimeAppsEntry(
    const QString& fileName, const QString& group, const QString& mimeType, const QString& desktopId);
bool RemoveMimeAppsEntry(
    const QString& fileName, const QString& group, const QString& mimeType, const QString& desktopId);
// The desktop ids listed for the key; empty when there is none.
QStringList MimeAppsEntries(const QString& fileName, const QString& group, const QString& mimeType);
