// Leaving a page that holds many changed annotations, in the reader's real main window
// (offscreen) on a book the maker made:
//   BM_LeaveAnnotatedPage  a turn from a spread whose 500 annotations were all changed (each is
//                          written back as the page is left) and a plain turn between two
//                          spreads without annotations, by turns; annotated_to_plain is what the
//                          annotations cost the turn.
#include "annotationpage.h"
#include "benchmain.h"
#include "bookdatabase.h"
#include "commentstore.h"
#include "frmmain.h"
#include "guiinit.h"
#include "makerbooks.h"
#include "novel.h"
#include "pageview.h"
#include "programtable.h"
#include "readerannotations.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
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
};

// The reader's window on path, shown, turned from the cover to the annotated spread; null when
// the book did not open.
std::unique_ptr<TFrm_main> OpenAtAnnotatedSpread(const QString& path)
{
    SetDefaultSettings();
    TavioSet.QueryClose = false;
    TavioSet.PageturnEffect = 0; // the turn's own work, not its frames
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
        db.execute("update books set LastReadPage = -20000");
        return made;
    }();
    return book;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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
    std::vector<double> annotated, plain;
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
        annotated.push_back(leave);
        plain.push_back(turn);
        state.SetIterationTime((leave + turn) / 1000);
    }
    const double a = Median(annotated);
    const double p = Median(plain);
    state.counters["annotated_ms"] = a;
    state.counters["plain_ms"] = p;
    state.counters["annotated_to_plain"] = p > 0 ? a / p : 0;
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
