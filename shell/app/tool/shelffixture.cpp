/*
 * Builds sample bookshelves on disk for trying the shell by hand and for benchmarks.
 * MakeSampleShelf writes one sample book to a hidden file in the shelf and copies it once per
 * table entry. Through BookDatabase it rewrites each copy's title, writer and cover in one
 * transaction, then deletes the hidden file. It then adds a plain text file, a .pfq that is not a
 * book, and a link to a folder beside the shelf. MakeFlatShelf byte-copies one sample book count
 * times into one folder. Every failure ends in Fail, which fills *error.
 */
#include "shelffixture.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "samplebook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// Sets the text only when the caller passed an error pointer, and always returns false so callers
// can write "return Fail(...)".
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Paints a 120×160 cover in the given colour with a lighter 100×40 band at (10, 20), writes the
// title centred in it in 16-pixel black text, and returns the image as PNG bytes encoded in
// memory.
QByteArray Cover(const QColor& color, const QString& title)
{
    QImage cover(120, 160, QImage::Format_RGB32);
    cover.fill(color);
    QPainter painter(&cover);
    painter.fillRect(QRect(10, 20, 100, 40), color.lighter(160));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(QRect(10, 20, 100, 40), Qt::AlignCenter, title);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    return bytes;
}

// A copy of the sample book with its own title, author and cover.
bool WriteBook(const QString& sample, const QString& path, const QString& title, const QString& writer,
    const QColor& color, QString* error)
{
    // QFile::copy refuses an existing destination, so an older copy is removed first; this lets
    // the tool run again over the same folder.
    QFile::remove(path);
    if (!QFile::copy(sample, path))
        return Fail(error, QStringLiteral("cannot copy the sample book to ") + path);
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        return Fail(error, QStringLiteral("cannot open ") + path);
    BookTransaction transaction(db);
    // No where clause: every row of the books table takes the new title and writer, stored as ANSI
    // text.
    db.execute("update books set title = :t, Writer = :w",
        { { "t", BookValue::fromText(ToAnsi(title)) }, { "w", BookValue::fromText(ToAnsi(writer)) } });
    // The page row numbered -1 takes the cover: the PNG bytes from Cover, wrapped by
    // EncodePicturePage.
    db.execute("update pages set image = :i where pagenumber = -1",
        { { "i", BookValue::fromBytes(EncodePicturePage(Cover(color, title))) } });
    transaction.commit();
    return true;
}

} // namespace

bool MakeSampleShelf(const QString& folder, QString* error)
{
    QDir shelf(folder);
    // mkpath makes each missing level ("小说" and then "武侠") and succeeds when the folder already
    // exists. No entry below writes into the third folder, so it stays empty.
    for (const char* sub : { "小说/武侠", "历史", "空书柜" })
        if (!shelf.mkpath(QString::fromUtf8(sub)))
            return Fail(error, QStringLiteral("cannot make the sub-folders of ") + folder);
    // The hidden name does not keep it out of a scan, because ShelfEntries lists hidden entries
    // too. That is why the file is removed once every copy is written.
    const QString sample = shelf.filePath(QStringLiteral(".sample.pfq"));
    if (!WriteSampleBook(sample))
        return Fail(error, QStringLiteral("cannot write the sample book"));
    // Paths are relative to the shelf and written as UTF-8 literals. One entry uses .lhh so both
    // book extensions appear, and the others reach one and two levels of sub-folders.
    struct Entry
    {
        const char* path;
        const char* title;
        const char* writer;
        QColor color;
    } entries[] = {
        { "道德经.pfq", "道德经", "老子", QColor(150, 40, 30) },
        { "论语.pfq", "论语", "孔子弟子", QColor(40, 90, 150) },
        { "诗经选.lhh", "诗经选", "佚名", QColor(60, 130, 70) },
        { "唐诗三百首.pfq", "唐诗三百首", "蘅塘退士", QColor(180, 120, 30) },
        { "小说/西游记.pfq", "西游记", "吴承恩", QColor(120, 50, 140) },
        { "小说/红楼梦.pfq", "红楼梦", "曹雪芹", QColor(170, 40, 90) },
        { "小说/武侠/射雕.pfq", "射雕", "无名氏", QColor(30, 110, 120) },
        { "历史/史记.pfq", "史记", "司马迁", QColor(90, 70, 40) },
    };
    // Stops at the first book that cannot be written; WriteBook has already filled *error.
    for (const Entry& entry : entries)
        if (!WriteBook(sample, shelf.filePath(QString::fromUtf8(entry.path)), QString::fromUtf8(entry.title),
                QString::fromUtf8(entry.writer), entry.color, error))
            return false;
    QFile::remove(sample);

    QFile note(shelf.filePath(QStringLiteral("说明.txt")));
    if (!note.open(QIODevice::WriteOnly) || note.write("not a book\n") < 0)
        return Fail(error, QStringLiteral("cannot write the non-book file"));
    note.close();
    QFile broken(shelf.filePath(QStringLiteral("坏书.pfq")));
    // 4096 copies of one byte under a .pfq name: IsBookFileName accepts the name, but the contents
    // are not a book.
    if (!broken.open(QIODevice::WriteOnly) || broken.write(QByteArray(4096, '\x5a')) < 0)
        return Fail(error, QStringLiteral("cannot write the unreadable book"));
    broken.close();

    // The target sits beside the shelf, not inside it: for a folder "/tmp/shelf" it is
    // "/tmp/shelf-linked".
    const QString target = folder + QStringLiteral("-linked");
    if (!QDir().mkpath(target))
        return Fail(error, QStringLiteral("cannot make ") + target);
    // The canary stays in place only if nothing removes files through the link.
    QFile canary(target + QStringLiteral("/canary.txt"));
    if (!canary.open(QIODevice::WriteOnly) || canary.write("keep me\n") < 0)
        return Fail(error, QStringLiteral("cannot write the canary"));
    canary.close();
    const QString link = shelf.filePath(QStringLiteral("链接"));
    // An existing link is kept, so a second run succeeds. QFile::link makes a link named link that
    // points at target.
    if (!QFileInfo(link).isSymLink() && !QFile::link(target, link))
        return Fail(error, QStringLiteral("cannot link ") + link);
    return true;
}

// Names are padded to at least four digits: i = 7 gives book0007.pfq and i = 12345 gives
// book12345.pfq. A count of one or less still leaves book0000.pfq. Because QFile::copy refuses an
// existing file, a folder that already holds book0001.pfq makes this return false.
bool MakeFlatShelf(const QString& folder, int count, QString* error)
{
    if (!QDir().mkpath(folder))
        return Fail(error, QStringLiteral("cannot make ") + folder);
    const QString first = folder + QStringLiteral("/book0000.pfq");
    if (!WriteSampleBook(first))
        return Fail(error, QStringLiteral("cannot write the sample book"));
    for (int i = 1; i < count; ++i) {
        const QString path = folder + QStringLiteral("/book%1.pfq").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(first, path))
            return Fail(error, QStringLiteral("cannot copy to ") + path);
    }
    return true;
}
