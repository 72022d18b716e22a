// A book opened BulkWrite gathers its file's writes, one opened WorkCopy also encrypts them: what
// a later connection reads must be what was committed, with the cache spilling and re-reading
// pages mid-transaction, and a write that never reached the file must make the commit fail.
#include "bookdatabase.h"

#include "bookprepared.h"
#include "bookquery.h"
#include "bookstatement.h"
#include "booktestutil.h"
#include "testsupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace {

// Captions of many sizes, so that rows overflow their pages now and then.
QByteArray Caption(int row)
{
    return QByteArray::number(row) + ':' + QByteArray((row * 37) % 1500, char('a' + row % 26));
}

std::vector<QByteArray> ReadCaptions(const QString& path)
{
    std::vector<QByteArray> captions;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::ReadOnly) != BookOpenResult::Ok)
        return captions;
    BookStatement rows(db.handle(), "select media from Medias order by id");
    while (rows.step())
        captions.push_back(rows.value(0).asBytes());
    BookStatement check(db.handle(), "PRAGMA integrity_check");
    if (!check.step() || check.value(0).asBytes() != "ok")
        captions.push_back("integrity check failed");
    return captions;
}

// Keeps the process from growing any file past its size for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of a killed process
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_oldSignal)(int) = SIG_DFL;
};

} // namespace

TEST(BulkWrite, CommittedRowsReadBackWhateverTheCacheAndJournal)
{
    struct Case
    {
        const char* why;
        int cachePages; // 0: SQLite's default
        bool asTheMakerWrites; // no journal, no syncs
    };
    const Case cases[] = {
        { "large cache, as the maker writes", 65536, true },
        { "tiny cache: pages spill and are read back mid-transaction", 8, true },
        { "tiny cache with a journal and syncs", 8, false },
        { "default cache with a journal", 0, false },
    };
    const QString folder = MakeTestFolder(QStringLiteral("bulkwrite"));
    for (const Case& c : cases) {
        const QString path = MakeEmptyBook(
            folder, QStringLiteral("b%1%2.pfq").arg(c.cachePages).arg(c.asTheMakerWrites ? u'm' : u'j'));
        std::vector<QByteArray> expected;
        {
            BookDatabase db;
            ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::BulkWrite), BookOpenResult::Ok) << c.why;
            EXPECT_EQ(db.mode(), BookOpenMode::Exclusive) << c.why;
            if (c.cachePages > 0)
                db.execute("PRAGMA cache_size = " + QByteArray::number(c.cachePages));
            if (c.asTheMakerWrites) {
                db.execute("PRAGMA journal_mode = OFF");
                db.execute("PRAGMA synchronous = OFF");
            }
            BookTransaction transaction(db);
            auto insert = db.prepare("insert into Medias (caption, media) values ('x', :media)");
            for (int row = 0; row < 3000; ++row) {
                insert->bind("media", BookValue::fromBytes(Caption(row)));
                insert->execute();
                expected.push_back(Caption(row));
            }
            // Pages written earlier in the transaction change again, and are read to do so.
            db.execute("update Medias set media = 'changed' || id where id % 7 = 0");
            for (size_t row = 0; row < expected.size(); ++row) {
                if ((row + 1) % 7 == 0)
                    expected[row] = "changed" + QByteArray::number(qint64(row + 1));
            }
            EXPECT_EQ(db.scalar("select count(*) from Medias where media like 'changed%'").asInt(), 3000 / 7)
                << c.why;
            transaction.commit();
            // Autocommitted after the transaction: written when the statement ends.
            db.execute("insert into Medias (caption, media) values ('x', 'last')");
            expected.push_back("last");
        }
        EXPECT_EQ(ReadCaptions(path), expected) << c.why;
    }
}

TEST(BulkWrite, AWriteThatNeverReachedTheFileFailsTheCommit)
{
    const QString folder = MakeTestFolder(QStringLiteral("bulkwrite-full"));
    const QString path = MakeEmptyBook(folder, QStringLiteral("b.pfq"));
    const qint64 before = QFileInfo(path).size();
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::BulkWrite), BookOpenResult::Ok);
    db.execute("PRAGMA journal_mode = OFF");
    db.execute("PRAGMA synchronous = OFF");
    bool threw = false;
    {
        // The file cannot grow: the new pages, all in one gathered run, fail only when the
        // commit lets go of the file.
        const FileSizeLimit limit { rlim_t(before) };
        try {
            BookTransaction transaction(db);
            for (int row = 0; row < 20; ++row)
                db.execute("insert into Medias (caption, media) values ('x', :m)",
                    { { "m", BookValue::fromBytes(QByteArray(1000, 'm')) } });
            transaction.commit();
        } catch (const BookDbError&) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw) << "a commit whose pages were not written must not succeed";
    EXPECT_FALSE(db.inTransaction());
}

// A work copy is encrypted by the book layer itself: what it writes must open as every book
// opens, checksums and all, whatever the cache spills and reads back mid-transaction, and with as
// many pages as a novel has.
TEST(WorkCopy, CommittedRowsOpenAsAnyBookWhateverTheCache)
{
    const struct
    {
        const char* why;
        int cachePages;
        int rows;
    } cases[] = {
        { "large cache, as the maker writes", 65536, 3000 },
        { "tiny cache: pages spill and are read back mid-transaction", 8, 3000 },
        { "many runs of pages", 65536, 12000 },
    };
    const QString folder = MakeTestFolder(QStringLiteral("workcopy"));
    for (const auto& c : cases) {
        const QString path
            = MakeEmptyBook(folder, QStringLiteral("w%1-%2.pfq").arg(c.cachePages).arg(c.rows));
        std::vector<QByteArray> expected;
        {
            BookDatabase db;
            ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::WorkCopy), BookOpenResult::Ok) << c.why;
            EXPECT_EQ(db.mode(), BookOpenMode::Exclusive) << c.why;
            db.execute("PRAGMA cache_size = " + QByteArray::number(c.cachePages));
            BookTransaction transaction(db);
            auto insert = db.prepare("insert into Medias (caption, media) values ('x', :media)");
            for (int row = 0; row < c.rows; ++row) {
                insert->bind("media", BookValue::fromBytes(Caption(row)));
                insert->execute();
                expected.push_back(Caption(row));
                // No journal file beside it: its pages would be plain text.
                if (row == c.rows / 2) {
                    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal"))) << c.why;
                }
            }
            db.execute("update Medias set media = 'changed' || id where id % 7 = 0");
            for (size_t row = 0; row < expected.size(); ++row) {
                if ((row + 1) % 7 == 0)
                    expected[row] = "changed" + QByteArray::number(qint64(row + 1));
            }
            transaction.commit();
            db.execute("insert into Medias (caption, media) values ('x', 'last')");
            expected.push_back("last");
        }
        EXPECT_EQ(ReadCaptions(path), expected) << c.why;
        BookDatabase check;
        ASSERT_EQ(check.open(path, BookKey::Book, BookOpenMode::ReadOnly), BookOpenResult::Ok) << c.why;
        // Every page's checksum, as SQLCipher checks it.
        BookStatement pages(check.handle(), "PRAGMA cipher_integrity_check");
        EXPECT_FALSE(pages.step()) << c.why << ": " << pages.value(0).asUtf8().constData();
        // Nothing of the rows lies in the file as written.
        EXPECT_FALSE(ReadTestFile(path).contains(Caption(2999))) << c.why;
    }
}

TEST(WorkCopy, RefusesAJournalFileAndAnotherKey)
{
    const QString folder = MakeTestFolder(QStringLiteral("workcopy-refusals"));
    const QString path = MakeEmptyBook(folder, QStringLiteral("w.pfq"));
    {
        BookDatabase db;
        EXPECT_NE(db.open(path, BookKey::Album, BookOpenMode::WorkCopy), BookOpenResult::Ok);
    }
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::WorkCopy), BookOpenResult::Ok);
    db.execute("insert into Medias (caption, media) values ('x', 'kept')");
    db.execute("PRAGMA journal_mode = DELETE");
    EXPECT_THROW(db.execute("insert into Medias (caption, media) values ('x', 'plain')"), BookDbError);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    db.close();
    EXPECT_EQ(ReadCaptions(path), std::vector<QByteArray> { "kept" });
}

TEST(WorkCopy, AWriteThatNeverReachedTheFileFailsTheCommit)
{
    const QString folder = MakeTestFolder(QStringLiteral("workcopy-full"));
    const QString path = MakeEmptyBook(folder, QStringLiteral("w.pfq"));
    const qint64 before = QFileInfo(path).size();
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book, BookOpenMode::WorkCopy), BookOpenResult::Ok);
    bool threw = false;
    {
        const FileSizeLimit limit { rlim_t(before) };
        try {
            BookTransaction transaction(db);
            for (int row = 0; row < 20; ++row)
                db.execute("insert into Medias (caption, media) values ('x', :m)",
                    { { "m", BookValue::fromBytes(QByteArray(1000, 'm')) } });
            transaction.commit();
        } catch (const BookDbError& e) {
            threw = true;
            // The file system's own error (here the file may not grow), as the maker tells it.
            EXPECT_NE(std::string(e.what()).find("disk"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(threw) << "a commit whose pages were not written must not succeed";
    EXPECT_FALSE(db.inTransaction());
}
