#pragma once

#include <QChar>
#include <QString>

// File types and shell verbs, per user. Each routine keeps the entries, with the key paths and
// default values the programs read back, in our key store, and writes what the freedesktop
// desktop needs to act on them under $XDG_DATA_HOME (and mimeapps.list under $XDG_CONFIG_HOME):
//   a file type  -> a shared-mime-info package for the class's MIME type with one glob per
//                   extension, its icon, and an "Open" desktop entry made the default application;
//   a shell verb -> a hidden desktop entry for the class's MIME type, offered under "Open With".
// Nothing is shown; failures come back as false and the callers tell the user.

// The class of the book file types, its MIME type and the description the programs register.
inline constexpr char kBookFileClass[] = "Tavio file";
inline constexpr char kBookMimeType[] = "application/x-tavio-book";
inline constexpr char16_t kBookFileDescription[] = u"Tavio书籍文件";
// Icon index of the reader's book-file icon.
inline constexpr int kBookFileIconIndex = 1;

// Writes ext -> className, className -> description, className\DefaultIcon = "exe,iconIndex",
// className\Shell\Open = "&Open" and its command "\"exe\" \"%1\"", existing values overwritten,
// then the MIME package, icon and default "Open" entry, and refreshes the desktop's caches.
// False when ext is not "." plus letters, digits, "_", "+" or "-", the class or exePath is not
// usable (exePath must be absolute), or any file cannot be written.
bool RegisterFileType(const QString& ext, const QString& className, const QString& description, int iconIndex,
    const QString& exePath);

// Writes className\shell\verb = caption (with an accelerator: caption + "(&x)", x lower-cased) and
// its command "\"exe\" \"%1\"" plus " " + args when args is given; then the verb's desktop entry
// (Exec: the program, %f, args split by the Windows rules). False when the verb, the class or
// exePath is not usable or a file cannot be written. Classes without a MIME type ("*") keep the
// keys only.
bool AddShellVerb(const QString& className, const QString& verb, const QString& caption, const QString& args,
    const QString& exePath, QChar accelerator = QChar());

// Removes className\shell\verb with everything below it, and its desktop entry unless another
// class of the same MIME type still has the verb. False, changing nothing, when className\shell
// or the verb does not exist, or when the store cannot be written.
bool DeleteShellVerb(const QString& className, const QString& verb);

// True when className\shell\verb exists (nothing is created).
bool ShellVerbExists(const QString& className, const QString& verb);

// The class's default value (its description, or the class an extension maps to); empty when missing.
QString FileTypeValue(const QString& key);

// Stands in for the administrator test: true when the user's own data and configuration folders
// exist or can be made, and are writable. Per-user registration needs nothing more.
bool CanRegisterFileTypes();

// The book file types ".lhh", then ".pfq", of class kBookFileClass for the reader at readerPath.
// True when both were registered; ".pfq" is tried only after ".lhh" succeeded.
bool RegisterBookFileTypes(const QString& readerPath);

// True when ".pfq" and ".lhh" belong to kBookFileClass and its "Open" entry is in place: opening a
// book through the desktop then starts the registered reader.
bool IsBookFileTypeRegistered();

// Where the entries live (for tests and for the report of a registration).
QString ShellKeyStoreFileName(); // $XDG_DATA_HOME/Tavio/shellkeys.txt
QString DesktopApplicationsFolder(); // $XDG_DATA_HOME/applications
QString MimePackagesFolder(); // $XDG_DATA_HOME/mime/packages
QString MimeAppsListFileName(); // $XDG_CONFIG_HOME/mimeapps.list

// The MIME type a class stands for: kBookMimeType for kBookFileClass, "text/plain" for "txtfile"
// and ".txt", the class an extension maps to for other extensions, "" for "*", and
// "application/x-tavio-" + the class's letters and digits for any other class.
QString MimeTypeForClass(const QString& className);
// File names (desktop ids) of the entries written for a class's "Open" and for a verb: fixed ASCII.
QString OpenDesktopId(const QString& mimeType);
QString VerbDesktopId(const QString& mimeType, const QString& verb);
