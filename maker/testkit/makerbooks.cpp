/*
 * Makes real maker books for tests and benchmarks. A folder laid out with the maker's data folders
 * and template becomes the application folder, a generated chaptered text is written, and the
 * maker's batch road turns it into a book. SetUpMakerAppFolder must run before MakeMakerBook or
 * MakeMakerBookFrom. Each making works on the global TavioSet, which is reset to the defaults plus
 * the caller's change and then put back. MakeMakerShelf makes one book and copies it into numbered
 * files, retitling each copy, and every failure passes through Fail, which fills the optional
 * error text.
 */
#include "makerbooks.h"

#include "bookdatabase.h"
#include "makerbatch.h"
#include "settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Stores text only when a target was given and always returns false, so a failing step can be a
// single return statement.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Copies recursively and leaves files that already exist in the target untouched; false when the
// source is not a folder, a folder cannot be made or any copy fails.
bool CopyTree(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString target = to + u'/' + it.fileName();
        if (it.fileInfo().isDir()) {
            if (!CopyTree(it.filePath(), target))
                return false;
        } else if (!QFileInfo::exists(target) && !QFile::copy(it.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// The maker's questions, answered as a person making books for a test would: replace.
class KitPrompt : public TMakerPrompt
{
public:
    // Messages are kept so that a failed making can report them in its error; every question gets
    // the accepting answer.
    void message(const AnsiString& text) override { messages << FromAnsi(text); }
    Answer askYesNoCancel(const AnsiString&) override { return Yes; }
    Answer askYesNo(const AnsiString&) override { return Yes; }
    Answer warnOkCancel(const AnsiString&) override { return Ok; }
    QStringList messages;
};

} // namespace

bool SetUpMakerAppFolder(const QString& folder, QString* error)
{
    const QString built = QStringLiteral(TAVIO_APP_DIR);
    for (const char* data : { "Cover", "Cover2", "paper", "Wallpaper" })
        if (!CopyTree(built + u'/' + QLatin1String(data), folder + u'/' + QLatin1String(data)))
            return Fail(error,
                QStringLiteral("cannot copy %1 of the built application folder %2")
                    .arg(QLatin1String(data), built));
    const QString templateFile = folder + QStringLiteral("/Corvane.dll");
    // Copied only when absent, so a folder laid out before keeps its template.
    if (!QFileInfo::exists(templateFile)
        && !QFile::copy(built + QStringLiteral("/Corvane.dll"), templateFile))
        return Fail(error, QStringLiteral("cannot copy the book template of ") + built);
    if (!QDir().mkpath(folder + QStringLiteral("/temp")))
        return Fail(error, QStringLiteral("cannot make ") + folder + QStringLiteral("/temp"));
    // The application folder is switched only after every piece is in place.
    SetAppFolder(folder);
    return true;
}

QString MakerBookText(const QString& title, int chapters)
{
    static const char* const kSentences[] = {
        "天下皆知美之为美，斯恶已；皆知善之为善，斯不善已。",
        "故有无相生，难易相成，长短相形，高下相倾，音声相和，前后相随。",
        "是以圣人处无为之事，行不言之教；万物作焉而不辞，生而不有，为而不恃，功成而弗居。",
        "夫唯弗居，是以不去。不尚贤，使民不争；不贵难得之货，使民不为盗。",
        "江南好，风景旧曾谙。日出江花红胜火，春来江水绿如蓝。能不忆江南？",
    };
    QString text = title + QStringLiteral("\r\n\r\n");
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        text += QStringLiteral("第%1章　").arg(chapter) + QString::fromUtf8(kSentences[chapter % 5]).left(6)
            + QStringLiteral("\r\n");
        // Twelve paragraphs, each indented with two full-width spaces and made of three rotating
        // sentences: chapter 1, paragraph 0 uses sentences 1, 2 and 3.
        for (int paragraph = 0; paragraph < 12; ++paragraph) {
            text += QStringLiteral("　　");
            for (int sentence = 0; sentence < 3; ++sentence)
                text += QString::fromUtf8(kSentences[(chapter + paragraph + sentence) % 5]);
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString MakeMakerBookFrom(
    const QString& folder, const QString& materialPath, QString* error, const MakerSettingsChange& change)
{
    // The settings in force are copied here and put back at the end, on success and on failure
    // alike.
    const TTavioSet saved = TavioSet;
    SetDefaultSettings();
    // Applied after the defaults, so the change overrides them; the two folders set below override
    // the change in turn.
    if (change)
        change(TavioSet);
    TavioSet.MyBookFolder = ToAnsi(folder + u'/');
    TavioSet.MakerSaveBookPath = ToAnsi(folder + u'/');
    QString made;
    if (!CreateMakerWorkFolder()) {
        Fail(error, QStringLiteral("cannot make the maker's work folder in ") + GetAppFolder());
    } else {
        KitPrompt prompt;
        const BatchResult result = MakeBookInBatch(materialPath, prompt, BookOpener());
        if (result.ok)
            made = result.bookPath;
        else
            Fail(error,
                QStringLiteral("the maker made no book of %1: %2")
                    .arg(materialPath, prompt.messages.join(u' ')));
        // Removed whether or not a book was made.
        RemoveMakerWorkFolder();
    }
    TavioSet = saved;
    return made;
}

QString MakeMakerBook(const QString& folder, const QString& title, int chapters, QString* error,
    const MakerSettingsChange& change)
{
    // The material folder is deleted when this function returns, which is only after the making
    // has read the text.
    QTemporaryDir material;
    if (!material.isValid()) {
        Fail(error, QStringLiteral("cannot make a folder for the material"));
        return QString();
    }
    const QString textPath = material.filePath(title + QStringLiteral(".txt"));
    QFile text(textPath);
    if (!text.open(QIODevice::WriteOnly) || text.write(MakerBookText(title, chapters).toUtf8()) < 0) {
        Fail(error, QStringLiteral("cannot write ") + textPath);
        return QString();
    }
    text.close();
    return MakeMakerBookFrom(folder, textPath, error, change);
}

bool MakeMakerShelf(const QString& folder, int count, QString* error)
{
    if (!QDir().mkpath(folder))
        return Fail(error, QStringLiteral("cannot make ") + folder);
    QTemporaryDir source;
    const QString title = QStringLiteral("江南");
    const QString made = source.isValid() ? MakeMakerBook(source.path(), title, 3, error) : QString();
    if (made.isEmpty())
        return false;
    for (int i = 0; i < count; ++i) {
        // Four digits, zero-padded: i = 7 gives "book0007.pfq".
        const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = folder + QStringLiteral("/book") + number + QStringLiteral(".pfq");
        // QFile::copy does not overwrite, so an earlier file of that name is removed first.
        QFile::remove(path);
        if (!QFile::copy(made, path))
            return Fail(error, QStringLiteral("cannot copy to ") + path);
        BookDatabase db;
        if (db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
            return Fail(error, QStringLiteral("cannot open ") + path);
        // Each copy gets the title plus its number, such as 江南0007.
        db.execute("update books set title = :t", { { "t", BookValue::fromText(ToAnsi(title + number)) } });
    }
    return true;
}
