/*
 * Writes one generated novel in three encodings (GBK, UTF-8, and UTF-16LE with a byte order mark)
 * to a temporary folder once. It then times LoadTextFile on each file, and NormalizeLineEnds on
 * text whose line ends are all lone line feeds. Throughput is the file's bytes per pass, so the
 * three encodings report different rates for the same text.
 */
#include "benchmain.h"
#include "textfile.h"

#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qsizetype kNovelBytes = 10 * 1024 * 1024; // of GBK text

// A novel-like text: chapters of indented paragraphs of common characters and punctuation,
// CR LF line ends, a little ASCII. Deterministic, so runs compare.
QString MakeNovel()
{
    const QString characters = QStringLiteral(
        "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过天"
        "去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又"
        "行意动");
    const QString punctuation = QStringLiteral("，，，。！？；：");
    std::mt19937 random(42);
    QString text;
    // Reserves about one character per two GBK bytes, plus room for the paragraph that crosses the
    // limit.
    text.reserve(kNovelBytes / 2 + 1024);
    int chapter = 1;
    // This is an estimate at two bytes per UTF-16 unit, so it counts the ASCII of headings and
    // line ends double. A paragraph of two six-character sentences is 2 + 14 + 2 = 18 units,
    // counted as 36 bytes, so the GBK file comes out somewhat under 10 MiB.
    qsizetype gbkBytes = 0;
    while (gbkBytes < kNovelBytes) {
        if (random() % 40 == 0) {
            const QString heading = QStringLiteral("第%1章 Chapter\r\n").arg(chapter++);
            text += heading;
            gbkBytes += heading.size() * 2;
        }
        QString paragraph = QStringLiteral("　　");
        const int sentences = 2 + int(random() % 6);
        for (int s = 0; s < sentences; ++s) {
            const int length = 6 + int(random() % 20);
            for (int k = 0; k < length; ++k)
                paragraph += characters[int(random() % characters.size())];
            paragraph += punctuation[int(random() % punctuation.size())];
        }
        paragraph += QStringLiteral("\r\n");
        text += paragraph;
        gbkBytes += paragraph.size() * 2;
    }
    return text;
}

struct Fixtures
{
    QTemporaryDir folder;
    QString gbk;
    QString utf8;
    QString utf16;

    Fixtures()
    {
        const QString novel = MakeNovel();
        gbk = Write(QStringLiteral("gbk.txt"), ToAnsi(novel));
        utf8 = Write(QStringLiteral("utf8.txt"), novel.toUtf8());
        QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        utf16 = Write(QStringLiteral("utf16.txt"), toUtf16.encode(novel));
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark text");
        return path;
    }
};

const Fixtures& TheFixtures()
{
    // Made on the first call, inside a benchmark but before its timed loop, and shared by all four
    // benchmarks; the folder and its files go at exit.
    static const Fixtures fixtures;
    return fixtures;
}

void RunLoad(benchmark::State& state, const QString& path)
{
    // The size is read once, and the reported rate is this size per iteration.
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        TextFileError error = TextFileError::None;
        AnsiString text = LoadTextFile(path, &error);
        // A load counts as failed on an error code or on empty text.
        if (error != TextFileError::None || text.isEmpty())
            state.SkipWithError("loading failed");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_LoadTextFile_Gbk(benchmark::State& state)
{
    RunLoad(state, TheFixtures().gbk);
}

void BM_LoadTextFile_Utf8(benchmark::State& state)
{
    RunLoad(state, TheFixtures().utf8);
}

void BM_LoadTextFile_Utf16(benchmark::State& state)
{
    RunLoad(state, TheFixtures().utf16);
}

void BM_NormalizeLineEnds_LoneLineFeeds(benchmark::State& state)
{
    AnsiString text = LoadTextFile(TheFixtures().gbk);
    // Every CR LF becomes a lone LF, which is the case this benchmark measures.
    text.replace("\r\n", "\n");
    for (auto _ : state) {
        AnsiString normalised = NormalizeLineEnds(text);
        benchmark::DoNotOptimize(normalised.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_LoadTextFile_Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_Utf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeLineEnds_LoneLineFeeds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
