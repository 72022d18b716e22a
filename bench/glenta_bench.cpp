#include "benchmain.h"
#include "combinetext.h"
#include "gbktable.h"
#include "pairedruns.h"
#include "textertools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr qsizetype kNovelChars = 5 * 1024 * 1024; // about 10 MB of GBK text

// Paragraphs of common characters with CR LF line ends and a chapter heading now and then.
// Deterministic, so runs compare.
QString MakeNovel()
{
    const QString characters = QStringLiteral(
        "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天");
    const QString punctuation = QStringLiteral("，，，。！？");
    std::mt19937 random(7);
    QString text;
    text.reserve(kNovelChars + 1024);
    int chapter = 1;
    while (text.size() < kNovelChars) {
        if (random() % 40 == 0)
            text += QStringLiteral("第%1章 Chapter\n\n").arg(chapter++);
        text += QStringLiteral("　　");
        const int length = 40 + int(random() % 200);
        for (int k = 0; k < length; ++k)
            text += k % 17 == 16 ? punctuation[int(random() % punctuation.size())]
                                 : characters[int(random() % characters.size())];
        text += QStringLiteral("\n\n");
    }
    return text;
}

const QString& Novel()
{
    static const QString novel = MakeNovel();
    return novel;
}

void BM_StatusByteCount(benchmark::State& state)
{
    AnsiByteCount(Novel()); // the novel and the table are made outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiByteCount(Novel()));
}
BENCHMARK(BM_StatusByteCount)->Unit(benchmark::kMillisecond);

// The table the count reads (and every conversion to GBK), built as each process builds it at
// its first conversion: the text tool counts before its window shows.
void BM_ByteCountTable(benchmark::State& state)
{
    for (auto _ : state) {
        const auto table = std::make_unique<GbkTable>();
        benchmark::DoNotOptimize(table->code(u'中'));
    }
}
BENCHMARK(BM_ByteCountTable)->Unit(benchmark::kMillisecond);

// The novel with one character in every 40 that GBK lacks (a Korean syllable).
const QString& NovelLackingOneIn40()
{
    static const QString novel = [] {
        QString text = Novel();
        for (qsizetype i = 39; i < text.size(); i += 40) {
            if (text[i] != QLatin1Char('\n'))
                text[i] = QChar(char16_t(0xAC00 + i % 1000));
        }
        return text;
    }();
    return novel;
}

template <typename Convert> double MsToConvert(Convert convert)
{
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(convert().size());
    return clock.nsecsElapsed() / 1e6;
}

// The conversion to GBK of the same novel without and with characters GBK lacks, by turns:
// linear whatever the share, lacking_to_plain at most 1.5 wanted. From the editor's text, and
// from UTF-8 bytes as a text file brings them.
void BM_ConvertLackingOneIn40(benchmark::State& state)
{
    const QString& plain = Novel();
    const QString& lacking = NovelLackingOneIn40();
    RunPaired(
        state, "plain", [&] { return MsToConvert([&] { return ToAnsi(plain); }); }, "lacking",
        [&] { return MsToConvert([&] { return ToAnsi(lacking); }); }, "");
}
BENCHMARK(BM_ConvertLackingOneIn40)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConvertUtf8LackingOneIn40(benchmark::State& state)
{
    const QByteArray plain = Novel().toUtf8();
    const QByteArray lacking = NovelLackingOneIn40().toUtf8();
    RunPaired(
        state, "plain", [&] { return MsToConvert([&] { return Utf8ToAnsi(plain); }); }, "lacking",
        [&] { return MsToConvert([&] { return Utf8ToAnsi(lacking); }); }, "");
}
BENCHMARK(BM_ConvertUtf8LackingOneIn40)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the count costs by converting the whole text, for comparison.
void BM_StatusByteCountByConversion(benchmark::State& state)
{
    Novel();
    for (auto _ : state)
        benchmark::DoNotOptimize(ToAnsi(Novel()).size());
}
BENCHMARK(BM_StatusByteCountByConversion)->Unit(benchmark::kMillisecond);

void BM_FindMissingCaseBlind(benchmark::State& state)
{
    Novel();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindInText(Novel(), QStringLiteral("Zzz"), 0, 0, true, false));
}
BENCHMARK(BM_FindMissingCaseBlind)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state)
{
    Novel();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceAllText(Novel(), QStringLiteral("的"), QStringLiteral("之"), true));
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

void BM_DeleteEmptyLines(benchmark::State& state)
{
    Novel();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLineTools::DeleteEmptyLines(Novel(), QStringLiteral("\n")));
}
BENCHMARK(BM_DeleteEmptyLines)->Unit(benchmark::kMillisecond);

void BM_DeleteLinesContaining(benchmark::State& state)
{
    Novel();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLineTools::DeleteLinesWithPhrase(
            Novel(), QStringLiteral("Chapter"), TextLineTools::PhraseMode::Contains, QStringLiteral("\n")));
}
BENCHMARK(BM_DeleteLinesContaining)->Unit(benchmark::kMillisecond);

void BM_MergeChapterFiles(benchmark::State& state)
{
    QTemporaryDir folder;
    QStringList files;
    const QString& novel = Novel();
    const qsizetype part = novel.size() / 20;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder.path() + QStringLiteral("/%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write the chapter files");
        file.write(ToAnsi(novel.mid(i * part, part)));
        files.append(path);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MergeTextFiles(files).text.size());
}
BENCHMARK(BM_MergeChapterFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
