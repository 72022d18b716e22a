#include "combinetext.h"
#include "textertools.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
    AnsiByteCount(Novel()); // the novel and the width table are made outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiByteCount(Novel()));
}
BENCHMARK(BM_StatusByteCount)->Unit(benchmark::kMillisecond);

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
