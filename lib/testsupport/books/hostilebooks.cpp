#include "hostilebooks.h"

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "bookstatement.h"
#include "encodings.h"
#include "exebook.h"
#include "samplebook.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Raw SQLite statements on the book: the crafted schemas are what the layer's own statements
// would never write.
void RunOnBook(const QString& path, std::initializer_list<const char*> statements)
{
    BookDatabase db;
    const BookOpenResult opened = db.open(path, BookKey::Book, BookOpenMode::Exclusive);
    EXPECT_EQ(opened, BookOpenResult::Ok) << path.toStdString();
    if (opened != BookOpenResult::Ok)
        return;
    for (const char* sql : statements)
        db.cachedStatement(QByteArray(sql)).run();
}

// A page whose content needs a long chain of overflow pages, all at the end of the file.
QByteArray BigPageContent()
{
    QByteArray bytes(64 * 1024, '\0');
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

void FlipOneBit(const QString& path, qint64 offset)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_EQ(file.read(&byte, 1), 1);
    byte = char(byte ^ 0x10);
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(&byte, 1), 1);
}

} // namespace

const std::vector<HostileBookCase>& HostileBookCases()
{
    static const std::vector<HostileBookCase> cases = {
        { HostileBook::DamagedPage, "damaged-page.pfq" },
        { HostileBook::MissingPagesTable, "no-pages-table.pfq" },
        { HostileBook::MissingCommentsTable, "no-comments-table.pfq" },
        { HostileBook::MissingPageNumberColumn, "no-pagenumber.pfq" },
        { HostileBook::PagesView, "pages-view.pfq" },
        { HostileBook::Trigger, "trigger.pfq" },
        { HostileBook::EndlessRecursiveView, "endless-view.pfq" },
        { HostileBook::VirtualTable, "virtual-table.pfq" },
        { HostileBook::OneByteFile, "one-byte.pfq" },
    };
    return cases;
}

QString MakeHostileBook(const QString& folder, HostileBook kind)
{
    QString path;
    for (const HostileBookCase& c : HostileBookCases()) {
        if (c.kind == kind)
            path = folder + u'/' + QString::fromLatin1(c.name);
    }
    QFile::remove(path);
    if (kind == HostileBook::OneByteFile) {
        WriteTestFile(path, "x");
        return path;
    }
    EXPECT_TRUE(WriteSampleBook(path));
    switch (kind) {
    case HostileBook::DamagedPage: {
        AddPages(path, { PageSpec(2, 4, false, "", "", 1, BigPageContent()) });
        // Inside the new page's overflow chain, past the header bytes of its page.
        FlipOneBit(path, QFileInfo(path).size() - 32 * kBookCipherPageSize + 500);
        break;
    }
    case HostileBook::MissingPagesTable:
        RunOnBook(path, { "DROP TABLE pages" });
        break;
    case HostileBook::MissingCommentsTable:
        RunOnBook(path, { "DROP TABLE Comments" });
        break;
    case HostileBook::MissingPageNumberColumn:
        RunOnBook(path,
            { "DROP INDEX pages_pagenumber", "DROP INDEX pages_list",
                "ALTER TABLE pages DROP COLUMN pagenumber" });
        break;
    case HostileBook::PagesView:
        RunOnBook(path,
            { "CREATE TABLE pages_rows AS SELECT * FROM pages", "DROP TABLE pages",
                "CREATE VIEW pages AS SELECT * FROM pages_rows" });
        break;
    case HostileBook::Trigger:
        RunOnBook(
            path, { "CREATE TRIGGER books_written AFTER UPDATE ON books BEGIN DELETE FROM pages; END" });
        break;
    case HostileBook::EndlessRecursiveView:
        RunOnBook(path,
            { "DROP TABLE pages",
                "CREATE VIEW pages AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                "SELECT i AS id, 1 AS book_id, i AS pagenumber, 2 AS PageType, 0 AS isindex, "
                "'' AS indextitle, 0 AS imagetype, zeroblob(4096) AS image, '' AS BkMarkCaption, "
                "'' AS BkMarkStyleFile, 0 AS BkMarkLeft, 0 AS BkMarkTop, 0 AS Pagenumbertype, "
                "0 AS IndexFeatureLineNum, 0 AS PicShowStyle, 0 AS PicShowTurn FROM n" });
        break;
    case HostileBook::VirtualTable:
        RunOnBook(path, { "CREATE /* a table */ VIRTUAL TABLE marks USING rtree(id, x0, x1)" });
        break;
    case HostileBook::OneByteFile:
        break;
    }
    return path;
}

QString MakeForgedExeBook(const QString& folder, const QString& runtime, const QString& name)
{
    const QString book = folder + QStringLiteral("/forged-inner.pfq");
    QFile::remove(book);
    EXPECT_TRUE(WriteSampleBook(book));
    QByteArray inner = ReadTestFile(book);
    QFile::remove(book);
    constexpr qint64 kClaimed = qint64(64) << 20;
    inner.append(QByteArray(kClaimed - inner.size(), '\0'));
    QByteArray packed; // the 4-byte size, then the zlib stream
    EXPECT_TRUE(CompressStream(inner, packed));

    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.FileName = "forged.pfq";
    trailer.CompressedSize = qint32(packed.size() - 4);
    trailer.BookSize = qint32(kClaimed);
    const QString path = folder + u'/' + (name.isEmpty() ? QStringLiteral("Forged") : name);
    WriteTestFile(path, ReadTestFile(runtime) + packed + SerializeExeBookTrailer(trailer));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
