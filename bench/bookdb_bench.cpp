// Book database benchmarks.
//   BM_BookshelfScan        ReadBookInfo + ReadBookCover over 500 books: books per second. /0 books
//                           the maker made (covers, paper and wallpaper in the books row), /1
//                           small generated books.
//   BM_PassphraseOpen       one open of a passphrase-keyed file (64,000 PBKDF2 rounds), for scale:
//                           what every bookshelf entry would cost with key stretching.
//   BM_WriteTenThousandPages a 10,000-page text book written in one transaction: pages per second.
//   BM_InsertPages/0        the book writer's page insert, 10,000 times through execute():
//                           translated and prepared on every row.
//   BM_InsertPages/1        the same through one prepared statement: the parsing cost is the
//                           difference between the two.
#include "benchmain.h"
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookprepared.h"
#include "bookquery.h"
#include "bookschema.h"
#include "booksummary.h"
#include "makerbooks.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Each iteration reads every one of these 500 files, and the items and books/s figures are this
// count multiplied by the iterations.
constexpr int kShelfBooks = 500;

// A flat 120 by 160 cover as PNG bytes in memory, which WriteSmallBook stores as the picture page
// 0 of each small book.
QByteArray CoverPng()
{
    QImage cover(120, 160, QImage::Format_RGB32);
    cover.fill(qRgb(0x30, 0x60, 0x90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    return bytes;
}

// A heading with the page number, then whole poem lines until the size reaches 1500; the last line
// may take it past 1500. Page 0 serves as the book's summary.
AnsiString PageText(int page)
{
    AnsiString text = A("第") + AnsiString::number(page) + A("页\r\n");
    while (text.size() < 1500)
        text += A("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\r\n");
    return text;
}

// Builds a book on the template inside one exclusive transaction: the books row, the cover as page
// 0 (PageType 0, imagetype 0), then 20 text pages (PageType 2, imagetype 2). False only when the
// template cannot be made or the file does not open.
bool WriteSmallBook(const QString& path, const QByteArray& cover)
{
    if (!MakeBookTemplate(path))
        return false;
    BookDatabase db;
    if (db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        return false;
    BookTransaction transaction(db);
    db.execute(
        "insert into books (BookVersion, title, Writer, category, Summary) values (2.795, :t, :w, 1, :s)",
        { { "t", BookValue::fromText(A("书架上的书")) }, { "w", BookValue::fromText(A("作者")) },
            { "s", BookValue::fromText(PageText(0)) } });
    db.execute("insert into pages (book_id, pagenumber, PageType, imagetype, image) values (1, 0, 0, 0, :i)",
        { { "i", BookValue::fromBytes(EncodePicturePage(cover)) } });
    for (int n = 1; n <= 20; ++n)
        db.execute(
            "insert into pages (book_id, pagenumber, PageType, imagetype, image) values (1, :n, 2, 2, :i)",
            { { "n", BookValue::fromInt(n) },
                { "i", BookValue::fromBytes(EncodeTextPage(PageText(n), true)) } });
    transaction.commit();
    return true;
}

// /0 sets up the maker's application folder, makes one of its books in the temporary folder and
// renames it to book0.pfq; /1 writes a small book there. Either one is then copied to fill the
// shelf, so each entry costs the same.
void BM_BookshelfScan(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("book0.pfq"));
    if (state.range(0) == 0) {
        QString error;
        const QString made = SetUpMakerAppFolder(folder.filePath(QStringLiteral("app")), &error)
            ? MakeMakerBook(folder.path(), QStringLiteral("江南"), 3, &error)
            : QString();
        if (made.isEmpty() || !QFile::rename(made, first)) {
            // The maker's own message explains a failure in its set-up or its making.
            state.SkipWithError(qPrintable(error));
            return;
        }
    } else if (!WriteSmallBook(first, CoverPng())) {
        state.SkipWithError("cannot write a book");
        return;
    }
    QStringList books { first };
    // Starts at 1 because book0.pfq is already the first entry.
    for (int i = 1; i < kShelfBooks; ++i) {
        const QString path = folder.filePath(QStringLiteral("book%1.pfq").arg(i));
        QFile::copy(first, path);
        books.append(path);
    }
    for (auto _ : state) {
        // A book whose info does not read, or whose cover reads as 0, ends the whole benchmark
        // rather than being skipped, so the rate always covers a full shelf.
        for (const QString& path : books) {
            TDBReco reco;
            reco.Path = path;
            QImage cover;
            if (!ReadBookInfo(reco) || ReadBookCover(path, &cover) == 0) {
                state.SkipWithError("a book did not read");
                return;
            }
            benchmark::DoNotOptimize(reco.PageCount);
        }
    }
    state.SetItemsProcessed(state.iterations() * kShelfBooks);
    state.counters["books/s"]
        = benchmark::Counter(double(state.iterations() * kShelfBooks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BookshelfScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keys the file with a passphrase rather than a raw key, so SQLCipher derives the key through
// PBKDF2 on every open. This gives the scale that raw-keyed books avoid.
void BM_PassphraseOpen(benchmark::State& state)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("stretched.db")));
    const char passphrase[] = "a passphrase, stretched";
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        // sizeof minus one leaves the terminating NUL out of the passphrase.
        sqlite3_key(db, passphrase, int(sizeof passphrase - 1));
        sqlite3_exec(db, "create table t (x integer)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(db, passphrase, int(sizeof passphrase - 1));
        // SQLCipher derives and checks the key only at the first read, so this query is what makes
        // each open pay for the key stretching.
        const int rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            state.SkipWithError("open failed");
            return;
        }
    }
    state.counters["opens/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PassphraseOpen)->Unit(benchmark::kMillisecond);

void BM_WriteTenThousandPages(benchmark::State& state)
{
    constexpr int pageCount = 10000;
    std::vector<QByteArray> contents;
    contents.reserve(pageCount);
    // All 10,000 pages are encoded before timing starts, so each iteration weighs only the
    // writing.
    for (int n = 1; n <= pageCount; ++n)
        contents.push_back(EncodeTextPage(PageText(n), true));
    QTemporaryDir folder;
    int round = 0;
    for (auto _ : state) {
        // A new file name for each round, and the file is removed at the end of the round, so no
        // iteration writes into an earlier book.
        const QString path = folder.filePath(QStringLiteral("big%1.pfq").arg(round++));
        if (!MakeBookTemplate(path)) {
            state.SkipWithError("no template");
            return;
        }
        BookDatabase db;
        db.open(path, BookKey::Book, BookOpenMode::Exclusive);
        BookTransaction transaction(db);
        BookQuery books(db, "select * from books");
        books.open();
        books.append();
        books.setDouble("BookVersion", kBookWriterVersion);
        books.setText("title", A("一万页"));
        books.post();
        // The id the books row got when posted; every page row points to it through book_id.
        const qint64 bookId = books.asInt64("id");
        BookQuery pages(db, "select * from pages");
        pages.open();
        for (int n = 1; n <= pageCount; ++n) {
            pages.append();
            pages.setInt("book_id", bookId);
            pages.setInt("pagenumber", n);
            pages.setInt("PageType", 2);
            pages.setInt("imagetype", 2);
            pages.setBytes("image", contents[size_t(n - 1)]);
            pages.post();
        }
        transaction.commit();
        db.close();
        QFile::remove(path);
    }
    state.SetItemsProcessed(state.iterations() * pageCount);
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations() * pageCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteTenThousandPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// /0 and /1 differ only in whether the statement is prepared once or passed to execute() on each
// row. Both build the same parameter set for each page, so the parsing cost is their difference.
void BM_InsertPages(benchmark::State& state)
{
    constexpr int pageCount = 10000;
    const bool prepared = state.range(0) != 0;
    // Small contents, so that the statement work is not hidden behind encryption of the pages.
    const QByteArray content = EncodeTextPage(A("春眠不觉晓，处处闻啼鸟。"), true);
    // Static, so both variants use the very same text, and it is not rebuilt on each pass.
    static const char insertSql[]
        = "insert into pages (book_id, PageType, isindex, indextitle, pagenumber, Pagenumbertype, "
          "IndexFeatureLineNum, imagetype, PicShowStyle, PicShowTurn, image) values (:book, :type, "
          ":isindex, :title, :number, :numbertype, :line, :imagetype, :style, :turn, :image)";
    QTemporaryDir folder;
    int round = 0;
    for (auto _ : state) {
        // Making the template and opening it are kept out of the timed part; only the transaction,
        // the inserts and the commit are measured.
        state.PauseTiming();
        const QString path = folder.filePath(QStringLiteral("insert%1.pfq").arg(round++));
        BookDatabase db;
        if (!MakeBookTemplate(path)
            || db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok) {
            state.SkipWithError("no template");
            return;
        }
        state.ResumeTiming();
        BookTransaction transaction(db);
        std::unique_ptr<BookPreparedStatement> insert;
        if (prepared)
            insert = db.prepare(insertSql);
        for (int n = 1; n <= pageCount; ++n) {
            const BookParams params = {
                { "book", BookValue::fromInt(1) },
                { "type", BookValue::fromInt(2) },
                { "isindex", BookValue::fromBool(n % 50 == 0) },
                { "title", BookValue::fromText(A("第一章")) },
                { "number", BookValue::fromInt(n) },
                { "numbertype", BookValue::fromInt(0) },
                { "line", BookValue::fromInt(0) },
                { "imagetype", BookValue::fromInt(2) },
                { "style", BookValue::fromInt(0) },
                { "turn", BookValue::fromInt(0) },
                { "image", BookValue::fromBytes(content) },
            };
            if (prepared)
                insert->execute(params);
            else
                db.execute(insertSql, params);
        }
        transaction.commit();
        // Closing the file and removing it are untimed, like the set-up at the top of the loop.
        state.PauseTiming();
        db.close();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["pages/s"]
        = benchmark::Counter(double(state.iterations() * pageCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// An offscreen platform is set only when the caller has none, so a platform chosen outside is
// kept. It must be set before the QGuiApplication is built, because the platform is read then.
int main(int argc, char** argv)
{
    // The maker draws the covers of its books with fonts: a GUI application, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
