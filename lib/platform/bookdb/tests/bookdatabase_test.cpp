/*
 * Tests BookDatabase against real files in a folder of their own per test. The tests cover open
 * results, encryption on disk, locks between connections and processes, transactions, Jet DDL and
 * table rebuilds, compaction, tracing, schema reads, and books at paths Qt or SQLite alone cannot
 * name. Books come from MakeEmptyBook and MakeSampleBook. Many checks rely on the sample book's
 * known title and its five pages.
 */
#include "bookdatabase.h"

#include "bookquery.h"
#include "bookschema.h"
#include "booksummary.h"
#include "booktestutil.h"
#include "nativepath.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Sixteen bytes, the magic text with its terminating zero, then zeros up to 4,096. This gives an
// unencrypted-looking SQLite file, which a book-key open must report as NotADatabase.
QString PlainSqliteFile(const QString& folder)
{
    // The 100-byte header of an unencrypted SQLite file, then one page of zeros.
    QByteArray bytes("SQLite format 3", 16);
    bytes.append(4096 - 16, '\0');
    const QString path = folder + u"/plain.db";
    WriteTestFile(path, bytes);
    return path;
}

} // namespace

TEST(BookDatabase, Open_reportsEachKindOfFailureApart)
{
    const QString folder = MakeTestFolder(QStringLiteral("open-results"));
    const QString book = MakeEmptyBook(folder, QStringLiteral("book.pfq"));
    const QString empty = folder + u"/empty.pfq";
    WriteTestFile(empty, {});
    const QString text = folder + u"/text.pfq";
    WriteTestFile(text, Gbk("这不是一本书\r\n"));
    QDir(folder).mkdir(QStringLiteral("folder.pfq"));

    // Each row gets its own BookDatabase, so a failure leaves no state for the next. An empty
    // file, text, a folder and a good book under the album key each get a result of their own.
    const struct
    {
        QString path;
        BookKey key;
        BookOpenResult expected;
    } cases[] = {
        { book, BookKey::Book, BookOpenResult::Ok },
        { folder + u"/missing.pfq", BookKey::Book, BookOpenResult::Missing },
        { empty, BookKey::Book, BookOpenResult::EmptyFile },
        { text, BookKey::Book, BookOpenResult::NotADatabase },
        { PlainSqliteFile(folder), BookKey::Book, BookOpenResult::NotADatabase },
        { folder + u"/folder.pfq", BookKey::Book, BookOpenResult::NotADatabase },
        { book, BookKey::Album, BookOpenResult::WrongKey },
    };
    for (const auto& c : cases) {
        BookDatabase db;
        EXPECT_EQ(db.open(c.path, c.key), c.expected) << c.path.toStdString();
        // isOpen() must be true after Ok and false after every other result.
        EXPECT_EQ(db.isOpen(), c.expected == BookOpenResult::Ok);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + u"/missing.pfq")) << "a missing path must never be created";
}

TEST(BookDatabase, BookFile_isEncryptedOnDisk)
{
    const QString folder = MakeTestFolder(QStringLiteral("encrypted"));
    const QString book = MakeSampleBook(folder, QStringLiteral("book.pfq"));
    const QByteArray bytes = ReadTestFile(book);
    // Three signs of encryption: no SQLite magic at the start, a size that is a whole number of
    // cipher pages, and the title absent as UTF-8 bytes.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_EQ(bytes.size() % kBookCipherPageSize, 0);
    EXPECT_EQ(bytes.indexOf(QStringLiteral("四季诗选").toUtf8()), -1)
        << "texts must not be readable in the file";
}

TEST(BookDatabase, OpenBookOrAlbum_fallsBackToTheAlbumKey)
{
    const QString folder = MakeTestFolder(QStringLiteral("album"));
    const QString album = folder + u"/old.pfq";
    {
        BookDatabase db;
        ASSERT_EQ(db.create(album, BookKey::Album), BookOpenResult::Ok);
        CreateAlbumTables(db);
    }
    BookDatabase db;
    BookKey used = BookKey::Book;
    // The album-keyed file opens through the fallback, and used reports the key that opened it.
    EXPECT_EQ(OpenBookOrAlbum(db, album, BookOpenMode::Shared, &used), BookOpenResult::Ok);
    EXPECT_EQ(used, BookKey::Album);
    EXPECT_TRUE(db.hasTable("albums"));

    BookDatabase other;
    EXPECT_EQ(
        OpenBookOrAlbum(other, folder + u"/none.pfq", BookOpenMode::Shared, &used), BookOpenResult::Missing);
}

TEST(BookDatabase, Create_refusesAnExistingFile)
{
    const QString folder = MakeTestFolder(QStringLiteral("create"));
    const QString path = folder + u"/keep.pfq";
    WriteTestFile(path, "precious");
    BookDatabase db;
    // An existing file gives InUse and keeps its bytes; a path under a missing folder gives
    // Missing.
    EXPECT_EQ(db.create(path, BookKey::Book), BookOpenResult::InUse);
    EXPECT_EQ(ReadTestFile(path), QByteArray("precious"));
    EXPECT_EQ(db.create(folder + u"/no/such/folder.pfq", BookKey::Book), BookOpenResult::Missing);
}

// Within one process, shared and read-only opens coexist, and an exclusive open is refused while
// either is open. Once the exclusive one holds the book, a shared open is refused. The same
// objects are reused after a failed open and after close.
TEST(BookDatabase, Locks_sharedOpensCoexist_exclusiveExcludesInThisProcess)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("locks")), QStringLiteral("b.pfq"));
    BookDatabase reader;
    ASSERT_EQ(reader.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    BookDatabase shell;
    EXPECT_EQ(shell.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    BookDatabase maker;
    EXPECT_EQ(maker.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::InUse);
    reader.close();
    shell.close();
    EXPECT_EQ(maker.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    EXPECT_EQ(reader.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::InUse);
}

TEST(BookDatabase, Locks_holdAcrossProcesses)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("locks2")), QStringLiteral("b.pfq"));
    {
        // BookHolderProcess holds the book in another process in the given mode and reports its
        // status; each block ends with that process gone.
        BookHolderProcess other(book, "shared");
        ASSERT_EQ(other.status(), QStringLiteral("open"));
        BookDatabase db;
        EXPECT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::InUse);
        EXPECT_EQ(db.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    }
    {
        BookHolderProcess other(book, "exclusive");
        ASSERT_EQ(other.status(), QStringLiteral("open"));
        BookDatabase db;
        EXPECT_EQ(db.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::InUse);
    }
    BookDatabase db;
    EXPECT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok)
        << "the lock dies with its process";
    // The other direction: while this process holds the book exclusively, the other process's
    // shared open reports it in use.
    BookHolderProcess blocked(book, "shared");
    EXPECT_EQ(blocked.status(), QStringLiteral("fail in use"));
}

TEST(BookDatabase, Transaction_rollsBackWhenNotCommitted)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("tx")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // The second insert throws before commit(). The transaction is then destroyed during unwinding
    // without a commit, so the first insert is undone as well. Medias stays empty.
    try {
        BookTransaction transaction(db);
        db.execute("insert into Medias (caption) values ('a')");
        db.execute("insert into NoSuchTable (caption) values ('b')"); // fails: the step is undone
        transaction.commit();
        FAIL() << "the failing statement must throw";
    } catch (const BookDbError& e) {
        EXPECT_EQ(e.code(), BookDbError::Sql);
    }
    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 0);
    EXPECT_FALSE(db.inTransaction());
}

TEST(BookDatabase, NestedTransactions_innerRollbackKeepsOuterWork)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("tx2")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // The inner transaction ends without commit and undoes only its own row. The outer commit
    // keeps the earlier row, leaving one row.
    BookTransaction outer(db);
    db.execute("insert into Medias (caption) values ('kept')");
    {
        BookTransaction inner(db);
        db.execute("insert into Medias (caption) values ('dropped')");
    }
    outer.commit();
    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 1);
}

TEST(BookDatabase, Execute_runsOneStatementOnly)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("one")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // Two statements in one text are refused as a whole: the insert before the semicolon leaves no
    // row, and pages remains.
    EXPECT_THROW(db.execute("insert into Medias (caption) values ('a'); drop table pages"), BookDbError);
    EXPECT_TRUE(db.hasTable("pages"));
    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 0);
}

TEST(BookDatabase, Parameters_carryUserTextAsValues)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("params")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // User text shaped like SQL is bound as a named parameter. It is stored and read back byte for
    // byte, and pages survives.
    const AnsiString typed = Gbk("'); drop table pages; --说");
    db.execute(
        "insert into Medias (caption) values (:caption)", { { "caption", BookValue::fromText(typed) } });
    EXPECT_TRUE(db.hasTable("pages"));
    EXPECT_EQ(db.scalar("select caption from Medias").asText(), typed);
}

TEST(BookDatabase, Autoincrement_neverReusesAnId)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("autoinc")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // With ids 1 and 2, and then 2 deleted, the next row gets 3, not 2. After a reopen and
    // deleting every row, the next id is 4, so the counter is kept in the file and not taken from
    // the rows.
    db.execute("insert into Comments (Cmtype) values (1)");
    db.execute("insert into Comments (Cmtype) values (2)");
    db.execute("delete from Comments where id = 2");
    db.execute("insert into Comments (Cmtype) values (3)");
    EXPECT_EQ(db.scalar("select max(id) from Comments").asInt(), 3);
    db.close();
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    db.execute("delete from Comments");
    db.execute("insert into Comments (Cmtype) values (4)");
    EXPECT_EQ(db.scalar("select id from Comments").asInt(), 4);
}

TEST(BookDatabase, AlterColumn_rebuildKeepsRowsIndexesAndCounter)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("rebuild")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // The table is made again from Jet DDL, so its layout is known: id counter becomes an
    // autoincrement key, and the index book_id is stored as pages_book_id. Four rows, less id 4,
    // leave three rows and the counter at 4.
    db.execute("drop table pages");
    db.execute("create table pages (id counter, book_id integer, pagenumber integer, BkMarkLeft integer, "
               "BkMarkTop integer, image longbinary)");
    db.execute("create index book_id on pages (book_id)");
    for (int i = 1; i <= 4; ++i)
        db.execute("insert into pages (book_id, pagenumber, BkMarkLeft, image) values (1, :n, :n, :blob)",
            { { "n", BookValue::fromInt(i) }, { "blob", BookValue::fromBytes(QByteArray(3, char(i))) } });
    db.execute("delete from pages where id = 4"); // the counter stands at 4 now
    ASSERT_EQ(db.columnType("pages", "BkMarkLeft"), dbLong);

    // A query stays open over pages while the columns change, and the rebuild must succeed under
    // it.
    BookQuery open(db, "select * from pages order by id");
    open.open();
    db.execute("alter table pages alter column BkMarkLeft single");
    // The column is written in another case, and the change still finds it.
    db.execute("alter table pages alter column BkMarktop single");

    EXPECT_EQ(db.columnType("pages", "bkmarkleft"), dbSingle);
    EXPECT_EQ(db.columnType("pages", "BkMarkTop"), dbSingle);
    EXPECT_EQ(db.canonicalTableName("PAGES"), QByteArray("pages"));
    EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 3);
    EXPECT_EQ(db.scalar("select image from pages where id = 2").asBytes(), QByteArray(3, char(2)));
    // The copied integers now sit in a column with REAL affinity, so typeof reports real.
    EXPECT_EQ(db.scalar("select typeof(BkMarkLeft) from pages where id = 3").asUtf8(), QByteArray("real"));
    EXPECT_EQ(db.scalar("select count(*) from sqlite_master where type = 'index' and name = 'pages_book_id'")
                  .asInt(),
        1);
    db.execute("insert into pages (book_id) values (1)");
    EXPECT_EQ(db.scalar("select max(id) from pages").asInt(), 5) << "the rebuild must keep the counter";
}

TEST(BookDatabase, AlterColumn_failureLeavesTableAsItWas)
{
    const QString book
        = MakeEmptyBook(MakeTestFolder(QStringLiteral("rebuild-fail")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // A missing column and a missing table both throw, no transaction stays open, and BkMarkLeft
    // keeps the type the empty book gives it.
    EXPECT_THROW(db.execute("alter table pages alter column NoSuchColumn single"), BookDbError);
    EXPECT_THROW(db.execute("alter table NoSuchTable alter column x single"), BookDbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.columnType("pages", "BkMarkLeft"), dbSingle);
}

TEST(BookDatabase, Compact_keepsKeyAndDataAndLeavesNoStrayFile)
{
    const QString folder = MakeTestFolder(QStringLiteral("compact"));
    const QString book = MakeSampleBook(folder, QStringLiteral("book.pfq"));
    BookDatabase db;
    // Twenty blobs of 20,000 bytes, later deleted, leave some 400,000 bytes of free pages. That is
    // why the compacted file must fall below a quarter of the grown size.
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    // Grow the file, then free most of it.
    for (int i = 0; i < 20; ++i)
        db.execute("insert into Medias (caption, media) values ('x', :m)",
            { { "m", BookValue::fromBytes(QByteArray(20000, char('a' + i))) } });
    db.execute("delete from Medias where caption = 'x'");
    const qint64 before = QFileInfo(book).size();
    db.compact();
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.mode(), BookOpenMode::Exclusive);
    const qint64 after = QFileInfo(book).size();
    EXPECT_LT(after, before / 4);
    // Only the book is left in its folder, hidden files included: no journal and no compaction
    // copy.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("book.pfq") });
    db.execute("insert into Medias (caption) values ('after')");
    EXPECT_EQ(db.scalar("select max(id) from Medias").asInt(), 22) << "counters survive compaction";
    db.close();

    BookDatabase again;
    // A fresh read-only connection with the book key still reads the title, the five pages and the
    // column type, and the file is still encrypted.
    ASSERT_EQ(again.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
    EXPECT_EQ(again.scalar("select title from books").asText(), A("四季诗选"));
    EXPECT_EQ(again.scalar("select count(*) from pages").asInt(), 5);
    EXPECT_EQ(again.columnType("pages", "BkMarkLeft"), dbSingle);
    EXPECT_FALSE(ReadTestFile(book).startsWith("SQLite format 3"));
}

TEST(BookDatabase, CompactBookFile_refusesABookInUse)
{
    const QString book = MakeSampleBook(MakeTestFolder(QStringLiteral("compact3")), QStringLiteral("b.pfq"));
    {
        BookDatabase reader;
        ASSERT_EQ(reader.open(book, BookKey::Book), BookOpenResult::Ok);
        // CompactBookFile returns false while another connection has the book open. Once the
        // reader has closed, it succeeds and the rows survive.
        EXPECT_FALSE(CompactBookFile(book));
    }
    EXPECT_TRUE(CompactBookFile(book));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 5);
}

TEST(BookDatabase, Key_neverAppearsInSqlText)
{
    const QString book = MakeSampleBook(MakeTestFolder(QStringLiteral("trace")), QStringLiteral("b.pfq"));
    QList<QByteArray> statements;
    BookDatabase db;
    // The hook records each statement text the connection runs, from the open onward. The texts
    // are searched for the raw key's hex (lowered like them) and for a key assignment. An ATTACH
    // shows compaction's statements were seen, and more than ten shows the hook recorded at all.
    db.setTraceHook([&](const QByteArray& sql) { statements.append(sql); });
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    BookQuery books(db, "select * from books");
    books.open();
    db.execute("alter table pages alter column BkMarkLeft single");
    db.compact();
    const QByteArray hex = BookRawKey(BookKey::Book).toHex();
    bool sawAttach = false;
    for (const QByteArray& sql : statements) {
        EXPECT_FALSE(sql.toLower().contains(hex)) << sql.constData();
        EXPECT_FALSE(sql.toLower().contains("key =")) << sql.constData();
        sawAttach = sawAttach || sql.startsWith("ATTACH");
    }
    EXPECT_TRUE(sawAttach) << "compaction attaches its new file";
    EXPECT_GT(statements.size(), 10);
}

TEST(BookDatabase, Compact_needsAnExclusiveConnection)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("compact2")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    // A shared connection may not compact: the call throws.
    EXPECT_THROW(db.compact(), BookDbError);
}

TEST(BookDatabase, ColumnTests_areCaseBlind)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("columns")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    EXPECT_TRUE(db.columnExists("Books", "FontCOlor"));
    EXPECT_TRUE(db.columnExists("books", "Fontantialias"));
    EXPECT_FALSE(db.columnExists("books", "NoSuchColumn"));
    EXPECT_FALSE(db.columnExists("NoSuchTable", "id"));
    EXPECT_TRUE(db.hasTable("MEDIAS"));
}

TEST(BookDatabase, RepeatedStatements_followSchemaChanges_andHoldNoTable)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("repeat")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    const QByteArray create = "create table Extra (id counter, note text(20))";
    const QByteArray insert = "insert into Extra (note) values (:n)";
    const QByteArray count = "select count(*) from Extra";
    // Three rounds with the same texts: each round creates, fills, rebuilds and drops Extra. A
    // statement kept from an earlier run must follow every schema change and must throw once the
    // table is gone.
    for (int round = 0; round < 3; ++round) {
        db.execute(create);
        db.execute(insert, { { "n", BookValue::fromText("a") } });
        db.execute(insert); // nothing bound: the last run's value must not stay
        EXPECT_EQ(db.scalar(count).asInt(), 2);
        // One row has a null note: the one from the insert whose parameter was left unbound.
        EXPECT_EQ(db.scalar("select count(*) from Extra where note is null").asInt(), 1);
        // A column change rebuilds the table under the statements that name it.
        db.execute("alter table Extra alter column note memo");
        db.execute(insert, { { "n", BookValue::fromText("b") } });
        EXPECT_EQ(db.scalar(count).asInt(), 3);
        db.execute("drop table Extra");
        EXPECT_THROW(db.scalar(count), BookDbError);
        EXPECT_THROW(db.execute(insert), BookDbError);
    }
    // More texts than stay prepared, twice over, each still running as written.
    for (int pass = 0; pass < 2; ++pass) {
        // Forty texts with forty different answers, so a statement run for the wrong text would
        // give a wrong sum.
        for (int n = 0; n < 40; ++n)
            EXPECT_EQ(db.scalar("select " + QByteArray::number(n) + " + 1").asInt(), n + 1);
    }
    db.execute("insert into Medias (caption) values ('kept')");
    // Compaction still succeeds after all these statements and keeps the one row.
    db.compact();
    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 1);
}

namespace {

// A book where SQLite alone could not reach it, made by renaming a sample book there (Qt's file
// classes could not name it).
QString SampleBookAt(const QString& path)
{
    const QString made
        = MakeSampleBook(MakeTestFolder(QStringLiteral("made-sample")), QStringLiteral("s.pfq"));
    const QByteArray native = NativePath(path);
    const QByteArray folder = native.left(native.lastIndexOf('/'));
    // If the folder cannot be made at once, for a reason other than already existing, each parent
    // is made from the root down, with failures ignored, and then the folder itself.
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST) {
        // Deep folders one level at a time.
        for (qsizetype slash = folder.indexOf('/', 1); slash > 0; slash = folder.indexOf('/', slash + 1))
            ::mkdir(folder.left(slash).constData(), 0755);
        ::mkdir(folder.constData(), 0755);
    }
    EXPECT_EQ(::rename(QFile::encodeName(made).constData(), native.constData()), 0) << strerror(errno);
    return path;
}

// Names are read through NativeFolderEntries and sorted, so they can be compared with an exact
// list.
QStringList FolderNames(const QString& folder)
{
    QStringList names;
    for (const NativeEntry& entry : NativeFolderEntries(folder))
        names << entry.name;
    names.sort();
    return names;
}

} // namespace

TEST(BookDatabase, BooksNamedInGbkOrDeepInFolders_openWriteCompactAndAreMadeLikeAnyOther)
{
    const QString root = MakeTestFolder(QStringLiteral("out-of-reach"));
    // 旧书 in GBK, as an archive of Chinese Windows unpacks; four folders of 50 characters.
    const QString gbkName = PathFromNative(QByteArray("\xBE\xC9\xCA\xE9.pfq"));
    // Four levels of 50 CJK characters, 150 bytes each in UTF-8, make 604 bytes of folders. That
    // is past the 512 bytes SQLite's unix layer takes.
    const auto deep = [&root](const char* first) {
        QString path = root + u'/' + QLatin1String(first);
        for (const char16_t c : { u'书', u'卷', u'页', u'册' })
            path += u'/' + QString(50, QChar(c));
        return path;
    };
    const struct
    {
        const char* what;
        QString book;
    } cases[] = {
        { "a name in GBK", root + u'/' + gbkName },
        { "a path of 600 bytes", deep("a") + QStringLiteral("/long.pfq") },
        { "a name in GBK at the end of such a path", deep("b") + u'/' + gbkName },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes the same road by path alone. It opens the book and reads it with a
        // second connection, then writes and deletes. After close it compacts, reopens, reads the
        // book info, and makes a new book written in bulk.
        const QString book = SampleBookAt(c.book);
        const QString folder = book.left(book.lastIndexOf(u'/'));
        ASSERT_TRUE(NativeIsFile(book));
        {
            BookDatabase db;
            ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
            EXPECT_EQ(db.path(), book);
            // The lock can be seen by path while the book is open, and is gone once the block has
            // closed it.
            EXPECT_TRUE(IsBookFileLocked(book));
            BookDatabase reading;
            ASSERT_EQ(reading.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
            EXPECT_EQ(reading.scalar("select title from books").asText(), A("四季诗选"));
            reading.close();
            // A write goes through the journal beside the book, which goes when it is done.
            BookTransaction transaction(db);
            db.execute("update books set title = 'changed'");
            for (int i = 0; i < 10; ++i)
                db.execute("insert into Medias (caption, media) values ('x', :m)",
                    { { "m", BookValue::fromBytes(QByteArray(20000, 'm')) } });
            transaction.commit();
            db.execute("delete from Medias where caption = 'x'");
        }
        EXPECT_FALSE(IsBookFileLocked(book));
        const qint64 grown = NativeFileSize(book);
        EXPECT_TRUE(CompactBookFile(book));
        // About 200,000 bytes of deleted blobs are freed, so compaction must bring the file below
        // half its grown size.
        EXPECT_LT(NativeFileSize(book), grown / 2);
        EXPECT_EQ(FolderNames(folder), QStringList { book.mid(folder.size() + 1) }) << "no journal, no copy";
        {
            BookDatabase again;
            ASSERT_EQ(again.open(book, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok);
            EXPECT_EQ(again.scalar("select title from books").asText(), QByteArray("changed"));
            EXPECT_EQ(again.scalar("select count(*) from pages").asInt(), 5);
        }
        TDBReco reco;
        reco.Path = book;
        // ReadBookInfo finds the changed title from the path alone.
        EXPECT_TRUE(ReadBookInfo(reco));
        EXPECT_EQ(reco.Title, QByteArray("changed"));
        EXPECT_FALSE(IsBookInUse(book));

        // The maker's road: a new file there, written in bulk.
        const QString made = folder + QStringLiteral("/new.pfq");
        BookDatabase created;
        ASSERT_EQ(created.create(made, BookKey::Book), BookOpenResult::Ok);
        created.execute("create table t (x)");
        created.close();
        BookDatabase bulk;
        // The new book is reopened in BulkWrite mode. All 200 rows of 1,000 bytes written in one
        // transaction must read back after commit.
        ASSERT_EQ(bulk.open(made, BookKey::Book, BookOpenMode::BulkWrite), BookOpenResult::Ok);
        {
            BookTransaction transaction(bulk);
            for (int i = 0; i < 200; ++i)
                bulk.execute("insert into t (x) values (:x)",
                    { { "x", BookValue::fromBytes(QByteArray(1000, 'x')) } });
            transaction.commit();
        }
        EXPECT_EQ(bulk.scalar("select count(*) from t").asInt(), 200);
    }
}

TEST(BookDump, ReadsABookAtAPathOf600Bytes)
{
    QString deep = MakeTestFolder(QStringLiteral("dump-deep"));
    for (const char16_t c : { u'书', u'卷', u'页', u'册' })
        deep += u'/' + QString(50, QChar(c));
    const QString book = SampleBookAt(deep + QStringLiteral("/long.pfq"));
    // Makes sure the path really is long, so the run checks what its name says.
    ASSERT_GE(NativePath(book).size(), 600);
    for (const bool album : { false, true }) {
        QProcess dump;
        dump.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        QList<QByteArray> arguments;
        if (album)
            arguments << "--album";
        arguments << NativePath(book);
        // The path is passed to the tool as raw bytes, as it stands on disk.
        StartWithArgumentBytes(dump, QStringLiteral(BOOKDUMP_PATH), arguments);
        ASSERT_TRUE(dump.waitForFinished(30000));
        // The album key does not open a book: the path is not the trouble.
        EXPECT_EQ(dump.exitCode(), album ? 1 : 0) << dump.readAllStandardError().toStdString();
        if (!album)
            EXPECT_TRUE(dump.readAllStandardOutput().contains(QByteArray("四季诗选")));
        else
            EXPECT_TRUE(dump.readAllStandardError().contains("wrong password"));
    }
}

TEST(BookDatabase, EveryConnection_runsWithoutSqlitesPerCallMutex)
{
    const QString book = MakeEmptyBook(MakeTestFolder(QStringLiteral("nomutex")), QStringLiteral("b.pfq"));
    for (const BookOpenMode mode :
        { BookOpenMode::Shared, BookOpenMode::ReadOnly, BookOpenMode::Exclusive, BookOpenMode::BulkWrite }) {
        BookDatabase db;
        ASSERT_EQ(db.open(book, BookKey::Book, mode), BookOpenResult::Ok);
        // sqlite3_db_mutex returns null when the connection has no mutex of its own; this must
        // hold in each of the four modes.
        EXPECT_EQ(sqlite3_db_mutex(db.handle()), nullptr) << int(mode);
    }
}

TEST(BookDatabase, AnOpen_readsTheSchemaOnce_andOnlyAWriterSetsWhatOnlyWritingNeeds)
{
    const QString book
        = MakeSampleBook(MakeTestFolder(QStringLiteral("openstatements")), QStringLiteral("b.pfq"));
    const struct
    {
        BookOpenMode mode;
        bool writer;
    } cases[] = { { BookOpenMode::ReadOnly, false }, { BookOpenMode::Shared, true } };
    for (const auto& c : cases) {
        QList<QByteArray> statements;
        BookDatabase db;
        // Texts are lowered before they are recorded, so the fragments below match whatever case
        // was used.
        db.setTraceHook([&](const QByteArray& sql) { statements.append(sql.toLower()); });
        ASSERT_EQ(db.open(book, BookKey::Book, c.mode), BookOpenResult::Ok);
        const auto count = [&](const char* fragment) {
            return std::count_if(statements.begin(), statements.end(),
                [&](const QByteArray& sql) { return sql.contains(fragment); });
        };
        EXPECT_EQ(count("sqlite_master"), 1) << "the key's test and the schema's check are one read";
        EXPECT_EQ(count("kdf_iter"), 0) << "a raw key derives nothing";
        // Every connection keeps temporary data in memory, while only a writer sets the journal
        // mode and foreign keys.
        EXPECT_EQ(count("temp_store = memory"), 1);
        EXPECT_EQ(count("journal_mode = delete"), c.writer ? 1 : 0);
        EXPECT_EQ(count("foreign_keys"), c.writer ? 1 : 0);
        EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 5);
    }
}

TEST(BookDatabase, ChangeStamp_movesWithAWriteOfEitherConnection_notWithARead)
{
    const QString book = MakeSampleBook(MakeTestFolder(QStringLiteral("stamp")), QStringLiteral("b.pfq"));
    BookDatabase db;
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    // The stamp stays the same after a read and moves after this connection's own write. It moves
    // again after another connection writes and closes, with no write from this one.
    const BookDatabase::ChangeStamp first = db.changeStamp();
    EXPECT_EQ(db.scalar("select count(*) from pages").asInt(), 5);
    EXPECT_EQ(db.changeStamp(), first);
    db.execute("update books set title = 'own'");
    const BookDatabase::ChangeStamp own = db.changeStamp();
    EXPECT_NE(own, first);
    {
        BookDatabase other;
        ASSERT_EQ(other.open(book, BookKey::Book), BookOpenResult::Ok);
        other.execute("update books set title = 'other'");
    }
    EXPECT_NE(db.changeStamp(), own);
}

TEST(BookDatabase, OpenSerial_isNewForEveryOpen_compactionsToo)
{
    const QString book = MakeSampleBook(MakeTestFolder(QStringLiteral("serial")), QStringLiteral("b.pfq"));
    BookDatabase db;
    // 0 means not open, before the first open and after close. An open, a compaction and a reopen
    // each give a value unlike the earlier ones.
    EXPECT_EQ(db.openSerial(), 0u);
    ASSERT_EQ(db.open(book, BookKey::Book, BookOpenMode::Exclusive), BookOpenResult::Ok);
    const quint64 first = db.openSerial();
    EXPECT_NE(first, 0u);
    db.compact();
    const quint64 compacted = db.openSerial();
    EXPECT_NE(compacted, first);
    db.close();
    EXPECT_EQ(db.openSerial(), 0u);
    ASSERT_EQ(db.open(book, BookKey::Book), BookOpenResult::Ok);
    EXPECT_NE(db.openSerial(), compacted);
    EXPECT_NE(db.openSerial(), first);
}

TEST(BookDatabase, EveryConnection_hasThePinnedCipherSettings)
{
    const QString folder = MakeTestFolder(QStringLiteral("cipher-pins"));
    const QString path = folder + QStringLiteral("/书.pfq");
    const auto settingsOf = [](BookDatabase& db) {
        QStringList values;
        for (const char* name :
            { "cipher_page_size", "cipher_use_hmac", "cipher_hmac_algorithm", "cipher_kdf_algorithm" })
            values << QString::fromUtf8(db.scalar(QByteArray("PRAGMA ") + name).asText());
        return values.join(u' ');
    };
    const QString pinned = QStringLiteral("1024 1 HMAC_SHA1 PBKDF2_HMAC_SHA1");
    {
        BookDatabase made;
        ASSERT_EQ(made.create(path, BookKey::Book), BookOpenResult::Ok);
        made.execute("create table t (a integer)");
        EXPECT_EQ(settingsOf(made), pinned);
    }
    // The file size is a whole number of 1,024-byte pages, the pinned page size.
    EXPECT_EQ(QFileInfo(path).size() % 1024, 0);
    for (const BookOpenMode mode :
        { BookOpenMode::Shared, BookOpenMode::ReadOnly, BookOpenMode::Exclusive }) {
        BookDatabase db;
        ASSERT_EQ(db.open(path, BookKey::Book, mode), BookOpenResult::Ok);
        EXPECT_EQ(settingsOf(db), pinned);
    }
    // A bare connection that sets the same four itself, as another program would, reads it.
    sqlite3* bare = nullptr;
    // No layer is named, so SQLite's default one opens the file, by its encoded non-ASCII name.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &bare, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    const QByteArray key = BookRawKeySpec(BookKey::Book);
    int rc = sqlite3_key(bare, key.constData(), int(key.size()));
    for (const char* pin : kBookCipherPins)
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                bare, QByteArray(QByteArray("PRAGMA ") + pin).constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(bare, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_OK);
    sqlite3_close_v2(bare);
}
