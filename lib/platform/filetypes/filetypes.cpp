/*
 * Registers file types on a freedesktop desktop. Each change is first recorded as shell-style keys
 * (extension, class, DefaultIcon, Shell\Open\Command, shell verbs) in a ShellKeyStore held under a
 * lock by StoreSession. It is then mirrored into desktop files: a shared-mime-info package and
 * icon for the program's own MIME types, a desktop entry per open command or verb, and
 * mimeapps.list defaults or added associations, after which the desktop caches are rebuilt.
 * MimeTypeIn maps a class or extension to the MIME type all of these use. The store is committed
 * before anything is mirrored, and read-only queries load it without the lock.
 */
#include "filetypes.h"

#include "desktopentry.h"
#include "programtable.h"
#include "safereplace.h"
#include "shellkeystore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool IsExtension(const QString& ext)
{
    // Accepts "." plus 1 to 31 ASCII letters, digits, '_', '+' or '-'; ".pfq" passes and ".tar.gz"
    // fails on its second dot.
    if (ext.size() < 2 || ext.size() > 32 || ext[0] != u'.')
        return false;
    for (qsizetype i = 1; i < ext.size(); ++i) {
        const QChar c = ext[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'+' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// One part of a key path.
bool IsKeyPart(const QString& name)
{
    // A backslash is refused because it separates the parts of a key path, as in VerbKey.
    return IsDesktopSafeText(name) && !name.contains(u'\\') && name.size() <= 255;
}

bool IsUsableExecutablePath(const QString& path)
{
    return IsDesktopSafeText(path) && QDir::isAbsolutePath(path);
}

QString AsciiLower(QString text)
{
    // Only ASCII letters fold, so class and extension comparisons do not depend on the locale.
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

QString QuotedCommand(const QString& exePath)
{
    // e.g. /usr/bin/reader gives "/usr/bin/reader" "%1", the open-command form kept in the store.
    return u'"' + exePath + QStringLiteral("\" \"%1\"");
}

// MIME types whose package and icon we own; standard types (text/plain) are only associated.
bool IsOwnMimeType(const QString& mimeType)
{
    return mimeType.startsWith(QLatin1String("application/x-tavio-"));
}

QString IconName(const QString& mimeType)
{
    return QString(mimeType).replace(u'/', u'-');
}

QString MimeTypeIn(const ShellKeyStore& store, const QString& className, int depth = 0)
{
    // Empty and "*" map to no type; txtfile and .txt map to text/plain; the book class maps to
    // kBookMimeType; an extension follows its stored class; any other class becomes an
    // application/x-tavio- slug.
    const QString folded = AsciiLower(className);
    if (folded.isEmpty() || folded == QLatin1String("*"))
        return {};
    if (folded == QLatin1String("txtfile") || folded == QLatin1String(".txt"))
        return QStringLiteral("text/plain");
    if (folded == AsciiLower(QLatin1String(kBookFileClass)))
        return QLatin1String(kBookMimeType);
    if (folded.startsWith(u'.')) {
        const QString mapped = store.Value(className);
        // The depth check follows only one level, so an extension mapped to another extension
        // yields no type instead of recursing.
        return mapped.isEmpty() || depth > 0 ? QString() : MimeTypeIn(store, mapped, depth + 1);
    }
    // Runs of other characters collapse to one '-', leading ones are dropped and trailing ones
    // trimmed; "My_File Class" gives "my-file-class", and "___" falls back to "class".
    QString slug;
    for (const QChar c : folded) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            slug += c;
        else if (!slug.isEmpty() && !slug.endsWith(u'-'))
            slug += u'-';
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return QStringLiteral("application/x-tavio-") + (slug.isEmpty() ? QStringLiteral("class") : slug);
}

// The store, loaded under a lock that two programs registering at once both respect; written
// back by Commit.
class StoreSession
{
public:
    StoreSession()
        : m_lock(ShellKeyStoreFileName() + QStringLiteral(".lock"))
        , m_store(ShellKeyStoreFileName())
    {
        // The folder is created so the store can be loaded and saved there. tryLock waits up to 10
        // seconds, and Ok is false when the lock is not obtained or Load fails.
        QDir().mkpath(QFileInfo(ShellKeyStoreFileName()).absolutePath());
        m_ok = m_lock.tryLock(10000) && m_store.Load();
    }
    bool Ok() const { return m_ok; }
    ShellKeyStore& Store() { return m_store; }
    // Saving does not release the lock, which is held until the session is destroyed; callers
    // therefore keep sessions in an inner block that ends before the desktop files are written.
    bool Commit() { return m_store.Save(); }

private:
    QLockFile m_lock;
    ShellKeyStore m_store;
    bool m_ok = false;
};

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    return ReplaceFileContents(fileName, bytes) == PlaceResult::Placed;
}

QString MimePackageFileName(const QString& mimeType)
{
    return MimePackagesFolder() + u'/' + IconName(mimeType) + QStringLiteral(".xml");
}

// The package of the class's MIME type, with a glob for every extension that maps to the class;
// removed when none does.
bool WriteMimePackage(const ShellKeyStore& store, const QString& className)
{
    // text/plain and empty types get no package, and that counts as success without touching
    // files.
    const QString mimeType = MimeTypeIn(store, className);
    if (!IsOwnMimeType(mimeType))
        return true;
    QStringList globs;
    const QString foldedClass = AsciiLower(className);
    // Every extension key whose stored class matches case-insensitively becomes a lower-case glob
    // such as "*.pfq".
    for (const QString& key : store.TopLevelKeys()) {
        if (IsExtension(key) && AsciiLower(store.Value(key)) == foldedClass)
            globs << u'*' + AsciiLower(key);
    }
    const QString fileName = MimePackageFileName(mimeType);
    // When no extension is left, the package is removed; a package that is already missing counts
    // as success.
    if (globs.isEmpty())
        return !QFileInfo::exists(fileName) || QFile::remove(fileName);
    globs.sort();
    globs.removeDuplicates();

    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    // The comment element holds the class key's stored description.
    const QString description = store.Value(className);
    if (!description.isEmpty())
        writer.writeTextElement(QStringLiteral("comment"), description);
    writer.writeEmptyElement(QStringLiteral("icon"));
    writer.writeAttribute(QStringLiteral("name"), IconName(mimeType));
    for (const QString& glob : globs) {
        writer.writeEmptyElement(QStringLiteral("glob"));
        writer.writeAttribute(QStringLiteral("pattern"), glob);
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return WriteFileAtomically(fileName, xml);
}

// The book-file icon: a closed book with a bookmark ribbon. Scalable, so one file serves every size.
bool WriteTypeIcon(const QString& mimeType)
{
    static const char svg[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <rect x="9" y="4" width="31" height="40" rx="3" fill="#8c2f1b"/>
  <rect x="12" y="4" width="28" height="36" rx="2" fill="#b5452a"/>
  <rect x="12" y="40" width="27" height="3" fill="#f4ead2"/>
  <rect x="17" y="11" width="18" height="3" fill="#f4ead2"/>
  <rect x="17" y="17" width="12" height="2" fill="#f4ead2"/>
  <path d="M31 4 h5 v14 l-2.5 -2.5 l-2.5 2.5 z" fill="#e8c23a"/>
</svg>
)";
    // The same SVG is written for every own MIME type, named after that type under the user's
    // hicolor scalable mimetypes folder.
    const QString fileName = DataHome() + QStringLiteral("/icons/hicolor/scalable/mimetypes/")
        + IconName(mimeType) + QStringLiteral(".svg");
    return WriteFileAtomically(fileName, QByteArray(svg));
}

void RunCacheTool(const char* tool, const QString& folder)
{
    // The tool is looked up on PATH; a missing tool or folder skips the refresh silently.
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    if (program.isEmpty() || !QFileInfo::exists(folder))
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, { folder });
    // Waits up to 30 seconds, then kills the tool and waits one more second; the exit status is
    // never checked.
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(1000);
}

// What SHChangeNotify did for Explorer: the desktop reads its caches, so rebuild ours.
void RefreshDesktopCaches(bool mimeChanged)
{
    // The MIME database is rebuilt only when a package may have changed; the desktop database is
    // rebuilt every time.
    if (mimeChanged)
        RunCacheTool("update-mime-database", DataHome() + QStringLiteral("/mime"));
    RunCacheTool("update-desktop-database", DesktopApplicationsFolder());
}

QString VerbKey(const QString& className, const QString& verb)
{
    return className + QStringLiteral("\\shell\\") + verb;
}

} // namespace

QString ShellKeyStoreFileName()
{
    return DataHome() + QStringLiteral("/Tavio/shellkeys.txt");
}

QString DesktopApplicationsFolder()
{
    return DataHome() + QStringLiteral("/applications");
}

QString MimePackagesFolder()
{
    return DataHome() + QStringLiteral("/mime/packages");
}

QString MimeAppsListFileName()
{
    return ConfigHome() + QStringLiteral("/mimeapps.list");
}

QString MimeTypeForClass(const QString& className)
{
    ShellKeyStore store(ShellKeyStoreFileName());
    store.Load();
    return MimeTypeIn(store, className);
}

QString OpenDesktopId(const QString& mimeType)
{
    return QStringLiteral("tavio-open-") + IconName(mimeType) + QStringLiteral(".desktop");
}

QString VerbDesktopId(const QString& mimeType, const QString& verb)
{
    // The id is the first 16 hex digits of a SHA-1 over the type and the lower-cased verb, so
    // AddShellVerb and DeleteShellVerb derive the same file name whatever the verb's case.
    const QByteArray digest
        = QCryptographicHash::hash((mimeType + u'\n' + AsciiLower(verb)).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("tavio-verb-") + QString::fromLatin1(digest.toHex().left(16))
        + QStringLiteral(".desktop");
}

bool RegisterFileType(const QString& ext, const QString& className, const QString& description, int iconIndex,
    const QString& exePath)
{
    // Inputs are validated before the lock is taken, so a bad call never touches the store.
    if (!IsExtension(ext) || !IsKeyPart(className) || !IsUsableExecutablePath(exePath)
        || (!description.isEmpty() && !IsDesktopSafeText(description)))
        return false;
    QString mimeType;
    {
        StoreSession session;
        if (!session.Ok())
            return false;
        ShellKeyStore& store = session.Store();
        // The old class is read before it is overwritten so that its package can drop this
        // extension's glob below.
        const QString previousClass = store.Value(ext);
        store.SetValue(ext, className);
        store.SetValue(className, description);
        store.SetValue(
            className + QStringLiteral("\\DefaultIcon"), exePath + u',' + QString::number(iconIndex));
        store.SetValue(className + QStringLiteral("\\Shell\\Open"), QStringLiteral("&Open"));
        store.SetValue(className + QStringLiteral("\\Shell\\Open\\Command"), QuotedCommand(exePath));
        // When the store cannot be saved, no package or desktop file is written.
        if (!session.Commit())
            return false;
        if (!WriteMimePackage(store, className))
            return false;
        // The extension moved from another class, so that class's package is rewritten without it,
        // or removed when it has no extensions left.
        if (!previousClass.isEmpty() && AsciiLower(previousClass) != AsciiLower(className)
            && !WriteMimePackage(store, previousClass))
            return false;
        mimeType = MimeTypeIn(store, className);
    }
    // A class with no MIME type, such as "*", is kept in the store only and counts as success.
    if (mimeType.isEmpty())
        return true;
    bool ok = true;
    if (IsOwnMimeType(mimeType))
        ok = WriteTypeIcon(mimeType);
    DesktopEntry entry;
    entry.name = QFileInfo(exePath).fileName();
    entry.comment = description;
    entry.exec = DesktopExecLine(exePath, {});
    entry.icon = IsOwnMimeType(mimeType) ? IconName(mimeType) : QString();
    entry.mimeTypes = QStringList { mimeType };
    // A failed icon skips the desktop entry and the default, since ok short-circuits; the caches
    // are refreshed either way.
    ok = ok && WriteDesktopEntry(DesktopApplicationsFolder() + u'/' + OpenDesktopId(mimeType), entry);
    ok = ok && SetMimeAppsDefault(MimeAppsListFileName(), mimeType, OpenDesktopId(mimeType));
    RefreshDesktopCaches(IsOwnMimeType(mimeType));
    return ok;
}

bool AddShellVerb(const QString& className, const QString& verb, const QString& caption, const QString& args,
    const QString& exePath, QChar accelerator)
{
    if (!IsKeyPart(className) || !IsKeyPart(verb) || !IsUsableExecutablePath(exePath)
        || (!caption.isEmpty() && !IsDesktopSafeText(caption))
        || (!args.isEmpty() && !IsDesktopSafeText(args)))
        return false;
    QString shown = caption;
    // e.g. caption "Print" with accelerator 'P' is stored as "Print(&p)".
    if (!accelerator.isNull())
        shown += QStringLiteral("(&") + accelerator.toLower() + u')';
    // The stored command keeps the %1 form; the desktop entry's Exec is built separately from
    // SplitCommandLine(args).
    QString command = QuotedCommand(exePath);
    if (!args.isEmpty())
        command += u' ' + args;
    QString mimeType;
    {
        StoreSession session;
        if (!session.Ok())
            return false;
        session.Store().SetValue(VerbKey(className, verb), shown);
        session.Store().SetValue(VerbKey(className, verb) + QStringLiteral("\\command"), command);
        if (!session.Commit())
            return false;
        mimeType = MimeTypeIn(session.Store(), className);
    }
    if (mimeType.isEmpty())
        return true;
    DesktopEntry entry;
    // The entry's name falls back to the verb; it has no icon or comment, and noDisplay keeps its
    // default of true.
    entry.name = caption.isEmpty() ? verb : caption;
    entry.exec = DesktopExecLine(exePath, SplitCommandLine(args));
    entry.mimeTypes = QStringList { mimeType };
    const QString id = VerbDesktopId(mimeType, verb);
    bool ok = WriteDesktopEntry(DesktopApplicationsFolder() + u'/' + id, entry);
    // A verb is only added as an association and never becomes the default.
    ok = ok && AddMimeAppsEntry(MimeAppsListFileName(), QStringLiteral("Added Associations"), mimeType, id);
    RefreshDesktopCaches(false);
    return ok;
}

bool DeleteShellVerb(const QString& className, const QString& verb)
{
    if (!IsKeyPart(className) || !IsKeyPart(verb))
        return false;
    QString mimeType;
    bool stillOffered = false;
    {
        StoreSession session;
        if (!session.Ok())
            return false;
        ShellKeyStore& store = session.Store();
        if (!store.Contains(className + QStringLiteral("\\shell")))
            return false;
        // When the verb tree cannot be removed, nothing is committed and no desktop file is
        // touched.
        if (!store.RemoveTree(VerbKey(className, verb)))
            return false;
        if (!session.Commit())
            return false;
        mimeType = MimeTypeIn(store, className);
        // "txtfile" and ".txt" share text/plain: the entry stays while either has the verb.
        for (const QString& other : store.TopLevelKeys()) {
            // The loop covers every top-level key, the class itself included, whose verb has
            // already been removed.
            if (!mimeType.isEmpty() && MimeTypeIn(store, other) == mimeType
                && store.Contains(VerbKey(other, verb)))
                stillOffered = true;
        }
    }
    if (mimeType.isEmpty() || stillOffered)
        return true;
    const QString id = VerbDesktopId(mimeType, verb);
    const QString fileName = DesktopApplicationsFolder() + u'/' + id;
    bool ok = !QFileInfo::exists(fileName) || QFile::remove(fileName);
    // The mimeapps edit comes first in the expression, so it runs even when removing the file
    // failed; ok is false if either step failed.
    ok = RemoveMimeAppsEntry(MimeAppsListFileName(), QStringLiteral("Added Associations"), mimeType, id)
        && ok;
    RefreshDesktopCaches(false);
    return ok;
}

bool ShellVerbExists(const QString& className, const QString& verb)
{
    if (!IsKeyPart(className) || !IsKeyPart(verb))
        return false;
    ShellKeyStore store(ShellKeyStoreFileName());
    // Read without the lock, so a registration running at the same time may not be visible yet.
    return store.Load() && store.Contains(VerbKey(className, verb));
}

QString FileTypeValue(const QString& key)
{
    ShellKeyStore store(ShellKeyStoreFileName());
    return store.Load() ? store.Value(key) : QString();
}

bool CanRegisterFileTypes()
{
    // Both the data and config homes must be non-empty, creatable and writable directories.
    for (const QString& folder : { DataHome(), ConfigHome() }) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return false;
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isWritable())
            return false;
    }
    return true;
}

bool IsBookFileTypeRegistered()
{
    ShellKeyStore store(ShellKeyStoreFileName());
    if (!store.Load())
        return false;
    const QString className = AsciiLower(QLatin1String(kBookFileClass));
    // Both book extensions must map to the book class, and the open entry must exist, before the
    // type counts as registered.
    for (const char* ext : { ".pfq", ".lhh" }) {
        if (AsciiLower(store.Value(QLatin1String(ext))) != className)
            return false;
    }
    return QFileInfo::exists(
        DesktopApplicationsFolder() + u'/' + OpenDesktopId(QLatin1String(kBookMimeType)));
}

bool RegisterBookFileTypes(const QString& readerPath)
{
    const QString className = QLatin1String(kBookFileClass);
    const QString description = QString::fromUtf16(kBookFileDescription);
    // .lhh is registered first; when it fails, && skips .pfq.
    return RegisterFileType(QStringLiteral(".lhh"), className, description, kBookFileIconIndex, readerPath)
        && RegisterFileType(QStringLiteral(".pfq"), className, description, kBookFileIconIndex, readerPath);
}
