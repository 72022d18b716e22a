// Leaving a page that holds many changed annotations, in the reader's real main window
// (offscreen) on a book the maker made:
//   BM_LeaveAnnotatedPage  a turn from a spread whose 500 annotations were all changed (each is
//                          written back as the page is left) and a plain turn between two
//                          spreads without annotations, by turns, the turns without their
//                          cross-fade; annotated_to_plain is what the annotations cost the turn.
//                          Against the floor: the same 500 updates and deletes of points in one
//                          transaction, as SQL texts on a bare SQLCipher connection to a copy of
//                          the book (barebook.h), as SQLCipher's own shell runs them: added_ms is
//                          the annotated turn less the plain one, added_to_floor its ratio to the
//                          floor's time (at most 1.5 wanted).
#include "annotationpage.h"
#include "barebook.h"
#include "benchmain.h"
#include "bookdatabase.h"
#include "commentstore.h"
#include "frmmain.h"
#include "guiinit.h"
#include "makerbooks.h"
#include "novel.h"
#include "pageview.h"
#include "pairedruns.h"
#include "programtable.h"
#include "readerannotations.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kAnnotations = 500;

QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

// The spreads of the book the turns go over: the annotated one, and the two plain ones after it.
constexpr int kAnnotatedTurns = 2; // from the cover: Right twice
struct Book
{
    QString path;
    QString error;
    qint64 annotatedPageId = 0;
};

// The book opens at its cover, whatever page a window before left it at.
bool ForgetLastRead(const QString& path)
{
    BookDatabase db;
    if (db.open(path, BookKey::Book) != BookOpenResult::Ok)
        return false;
    db.execute("update books set LastReadPage = -20000");
    return true;
}

// The reader's window on path, shown, turned from the cover to the annotated spread; null when
// the book did not open.
std::unique_ptr<TFrm_main> OpenAtAnnotatedSpread(const QString& path)
{
    if (!ForgetLastRead(path))
        return nullptr;
    SetDefaultSettings();
    TavioSet.QueryClose = false;
    TavioSet.PageturnEffect = 0; // the turn's own work, not its frames
    TavioSet.PageTurnGradually = false; // nor the cross-fade that ends a turn
    TavioSet.PromptCheckSpeech = false;
    auto window = std::make_unique<TFrm_main>(path, false);
    if (!window->FormCreate())
        return nullptr;
    window->ShowAsSet();
    QCoreApplication::processEvents();
    for (int k = 0; k < kAnnotatedTurns; ++k)
        window->findChild<QAction*>(QStringLiteral("ANextPage"))->trigger();
    return window;
}

// A novel the maker made, with 500 highlights on the spread two turns from the cover.
const Book& TheBook()
{
    static const Book book = [] {
        Book made;
        const QString app = Home().filePath(QStringLiteral("maker-app"));
        if (!SetUpMakerAppFolder(app, &made.error))
            return made;
        made.path = MakeMakerBook(Home().path(), QStringLiteral("批注之书"), 12, &made.error);
        SetAppFolder(QStringLiteral(TAVIO_APP_DIR "/"));
        if (made.path.isEmpty())
            return made;
        qint64 pageId = 0;
        {
            const std::unique_ptr<TFrm_main> window = OpenAtAnnotatedSpread(made.path);
            if (!window) {
                made.error = QStringLiteral("the reader did not open the book");
                made.path.clear();
                return made;
            }
            pageId = window->Session().GetPageId();
            window->close();
        }
        BookDatabase db;
        if (db.open(made.path, BookKey::Book) != BookOpenResult::Ok) {
            made.error = QStringLiteral("cannot open the made book");
            made.path.clear();
            return made;
        }
        BookTransaction transaction(db);
        for (int n = 0; n < kAnnotations; ++n) {
            TCommentRecord r;
            r.pageId = pageId;
            r.kind = ckHighlight;
            r.left = 20 + (n % 25) * 30;
            r.top = 40 + (n / 25) * 25;
            r.width = 28;
            r.height = 18;
            r.alpha = 60;
            r.context = ToAnsi(QStringLiteral("批注%1").arg(n));
            WriteCommentRecord(db, r);
        }
        transaction.commit();
        made.annotatedPageId = pageId;
        return made;
    }();
    return book;
}

// SQL text of a column's value as the file holds it.
QByteArray SqlLiteral(sqlite3_stmt* row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        return QByteArray::number(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT:
        return QByteArray::number(sqlite3_column_double(row, column), 'g', 17);
    case SQLITE_TEXT: {
        QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
            sqlite3_column_bytes(row, column));
        return '\'' + text.replace('\'', "''") + '\'';
    }
    case SQLITE_BLOB:
        return "x'"
            + QByteArray(
                static_cast<const char*>(sqlite3_column_blob(row, column)), sqlite3_column_bytes(row, column))
                  .toHex()
            + '\'';
    default:
        return "NULL";
    }
}

// The update of every column of each annotation of the page as stored, and the deletion of its
// points: what leaving the page writes, as SQL texts.
std::vector<QByteArray> FloorStatements(sqlite3* db, qint64 pageId)
{
    std::vector<QByteArray> statements;
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, "select * from Comments where Page_id = ?1 order by id", -1, &rows, nullptr)
        != SQLITE_OK)
        return statements;
    sqlite3_bind_int64(rows, 1, pageId);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        QByteArray sets;
        QByteArray id;
        for (int c = 0; c < sqlite3_column_count(rows); ++c) {
            const QByteArray name = sqlite3_column_name(rows, c);
            if (name.compare("id", Qt::CaseInsensitive) == 0) {
                id = SqlLiteral(rows, c);
                continue;
            }
            sets += (sets.isEmpty() ? "" : ", ") + ('[' + name + "] = ") + SqlLiteral(rows, c);
        }
        statements.push_back("UPDATE Comments SET " + sets + " WHERE id = " + id);
        statements.push_back("DELETE FROM points WHERE Comment_id = " + id);
    }
    sqlite3_finalize(rows);
    return statements;
}

// Milliseconds of the statements in one transaction on a bare connection to the copy; < 0 when
// one failed.
double FloorMs(const QString& copy, const std::vector<QByteArray>& statements)
{
    sqlite3* db = OpenBareBook(copy, false);
    if (!db)
        return -1;
    QElapsedTimer clock;
    clock.start();
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QByteArray& statement : statements)
        ok = ok && sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double ms = clock.nsecsElapsed() / 1e6;
    sqlite3_close_v2(db);
    return ok ? ms : -1;
}

// Milliseconds of one turn forward.
double TimedTurn(QAction* next)
{
    QElapsedTimer clock;
    clock.start();
    next->trigger();
    return clock.nsecsElapsed() / 1e6;
}

void BM_LeaveAnnotatedPage(benchmark::State& state)
{
    const Book& book = TheBook();
    if (book.path.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no book: ") + book.error));
        return;
    }
    const std::unique_ptr<TFrm_main> window = OpenAtAnnotatedSpread(book.path);
    if (!window) {
        state.SkipWithError("the reader did not open the book");
        return;
    }
    QAction* next = window->findChild<QAction*>(QStringLiteral("ANextPage"));
    QAction* prior = window->findChild<QAction*>(QStringLiteral("APriorpage"));
    TAnnotationPage& page = window->Annotations()->Page();
    if (page.Controls().Count() != kAnnotations) {
        state.SkipWithError("the annotated spread does not show its annotations");
        return;
    }
    const QString copy = Home().filePath(QStringLiteral("floor-copy.pfq"));
    QFile::remove(copy);
    std::vector<QByteArray> statements;
    if (QFile::copy(book.path, copy)) {
        if (sqlite3* db = OpenBareBook(copy, true)) {
            statements = FloorStatements(db, book.annotatedPageId);
            sqlite3_close_v2(db);
        }
    }
    if (statements.size() != 2 * size_t(kAnnotations)) {
        state.SkipWithError("the floor's copy of the book does not hold the annotations");
        return;
    }
    std::vector<double> annotated, plain, floor;
    for (auto _ : state) {
        // All of them changed, as a restyle or a move leaves them: each is written as the page goes.
        for (TCommentControl* c : page.Controls().Snapshot())
            c->SetModified(true);
        const double leave = TimedTurn(next);
        const double turn = TimedTurn(next);
        prior->trigger();
        prior->trigger();
        QCoreApplication::processEvents();
        if (page.Controls().Count() != kAnnotations) {
            state.SkipWithError("the annotations did not come back");
            return;
        }
        const double bare = FloorMs(copy, statements);
        if (bare < 0) {
            state.SkipWithError("the floor's statements failed");
            return;
        }
        annotated.push_back(leave);
        plain.push_back(turn);
        floor.push_back(bare);
        state.SetIterationTime((leave + turn) / 1000);
    }
    const double a = Median(annotated);
    const double p = Median(plain);
    const double f = Median(floor);
    state.counters["annotated_ms"] = a;
    state.counters["plain_ms"] = p;
    state.counters["annotated_to_plain"] = p > 0 ? a / p : 0;
    state.counters["floor_ms"] = f;
    state.counters["added_ms"] = a - p;
    state.counters["added_to_floor"] = f > 0 ? (a - p) / f : 0;
    window->close();
}
BENCHMARK(BM_LeaveAnnotatedPage)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    UseHomeFolder(Home().path());
    QApplication app(argc, argv);
    SetAppFolder(QStringLiteral(TAVIO_APP_DIR "/"));
    LibInit(kProgramReader);
    GuiLibInit();
    SetDefaultSettings();
    TavioSet.PromptCheckSpeech = false;
    return RunBenchmarks(argc, argv);
}
