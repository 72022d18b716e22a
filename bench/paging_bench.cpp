/*
 * Times BreakLinesWithPunctuation on a generated novel-like text of 10 MB, cut into pages of 21
 * lines of 46 characters. The text is built once from a fixed seed, so every run and both
 * benchmarks break the same bytes. The second benchmark gives the breaker the same text with LF
 * line ends and no final line break.
 */
#include "ansistring.h"
#include "benchmain.h"
#include "paging.h"

#include <QList>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The maker's default grid: 13 pt 宋体 on its default page.
constexpr int kLinesPerPage = 21;
constexpr int kCharsPerLine = 46;

// Converts each QChar of the UTF-8 text on its own with ToAnsi, so every entry is one character in
// the ANSI encoding, ready to be appended whole.
std::vector<AnsiString> Characters(const char* utf8)
{
    std::vector<AnsiString> out;
    const QString text = QString::fromUtf8(utf8);
    for (QChar ch : text)
        out.push_back(ToAnsi(QString(ch)));
    return out;
}

// A novel-like text: paragraphs indented by two full-width blanks, sentences of Chinese
// characters (simplified and traditional, several with trail bytes that look like letters) with
// full-width punctuation, quotations and titles, now and then a Latin word or a number.
AnsiString MakeNovel(qsizetype bytes)
{
    const std::vector<AnsiString> hanzi
        = Characters("的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出"
                     "也得里后自以会家可下而过天去能对小多然于心学么之都好看起发当没成只如事"
                     "說時學發與現們這會來對點話從還進書讀聽門風雲龍竅納");
    const std::vector<AnsiString> inner = Characters("，，，、；：");
    const std::vector<AnsiString> ends = Characters("。。。！？…");
    const char* const words[] = { "Tavio", "OK", "CPU", "Linux", "iPhone", "e-mail", "Beijing" };
    const AnsiString indent = Utf8ToAnsi("\u3000\u3000");
    const AnsiString quoteOpen = Utf8ToAnsi("“"), quoteClose = Utf8ToAnsi("”");
    const AnsiString titleOpen = Utf8ToAnsi("《"), titleClose = Utf8ToAnsi("》");

    // A fixed seed makes the same text on every run, so timings compare across runs.
    std::mt19937 rng(104);
    // Draws uniformly from 0 to bound − 1; every call here passes a bound of at least 3.
    auto pick
        = [&rng](size_t bound) { return size_t(std::uniform_int_distribution<size_t>(0, bound - 1)(rng)); };

    AnsiString text;
    text.reserve(bytes + 1024);
    // Size is checked only at paragraph ends, so the text overshoots bytes by up to one paragraph,
    // which the spare 1024 reserved bytes partly cover.
    while (text.size() < bytes) {
        text += indent;
        for (size_t sentence = pick(6) + 1; sentence > 0; --sentence) {
            // One sentence in five is quoted.
            const bool quoted = pick(5) == 0;
            if (quoted)
                text += quoteOpen;
            for (size_t clause = pick(3) + 1; clause > 0; --clause) {
                for (size_t k = pick(14) + 3; k > 0; --k) {
                    // Of 40 outcomes: 0 gives a Latin word between blanks, 1 a number below
                    // 100000, 2 a two-character title, and the other 37 a plain character, so
                    // about 92% of tokens are Chinese characters.
                    const size_t what = pick(40);
                    if (what == 0) {
                        text += ' ';
                        text += words[pick(std::size(words))];
                        text += ' ';
                    } else if (what == 1) {
                        text += QByteArray::number(qulonglong(pick(100000)));
                    } else if (what == 2) {
                        text += titleOpen;
                        text += hanzi[pick(hanzi.size())];
                        text += hanzi[pick(hanzi.size())];
                        text += titleClose;
                    } else {
                        text += hanzi[pick(hanzi.size())];
                    }
                }
                // Inner punctuation goes only between clauses; the last clause is closed by the
                // sentence end below.
                if (clause > 1)
                    text += inner[pick(inner.size())];
            }
            text += ends[pick(ends.size())];
            if (quoted)
                text += quoteClose;
        }
        text += "\r\n";
    }
    return text;
}

const AnsiString& Novel()
{
    // Built on the first call and shared, so its making stays outside every timed loop.
    static const AnsiString text = MakeNovel(10 * 1024 * 1024);
    return text;
}

void BM_BreakLinesWithPunctuation_Novel10MB(benchmark::State& state)
{
    const AnsiString& text = Novel();
    qsizetype pageCount = 0;
    for (auto _ : state) {
        QList<AnsiString> pages;
        BreakLinesWithPunctuation(text, pages, kLinesPerPage, kCharsPerLine);
        // The last iteration's page count is kept for the pages counter.
        pageCount = pages.size();
        benchmark::DoNotOptimize(pages.constData());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
    state.counters["pages"] = double(pageCount);
}
BENCHMARK(BM_BreakLinesWithPunctuation_Novel10MB)->Unit(benchmark::kMillisecond);

// Text without a final line break and with LF line ends, as a Linux text editor saves it: the
// breaker normalises the line ends first.
void BM_BreakLinesWithPunctuation_NovelLfOnly(benchmark::State& state)
{
    AnsiString text = Novel();
    text.replace("\r\n", "\n");
    // The text last ended in "\r\n", now "\n", so chop(1) drops that final line break.
    text.chop(1);
    for (auto _ : state) {
        QList<AnsiString> pages;
        BreakLinesWithPunctuation(text, pages, kLinesPerPage, kCharsPerLine);
        benchmark::DoNotOptimize(pages.constData());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_BreakLinesWithPunctuation_NovelLfOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
