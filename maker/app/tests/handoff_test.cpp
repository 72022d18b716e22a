/*
 * Checks how the maker decides what to do with a hand-off request, and covers three other maker
 * helpers. A table drives DecideHandOff with a request code, a path, an existence flag and a fresh
 * HandOffContext per row. Each context has fixed material text and picture-folder paths, plus
 * per-row flags for a modal window, busy work and an empty list. The other tests cover the book
 * title a batch run takes from a file name, the page-format checker naming the setting at fault,
 * and opening a made book with the Tavio program in the app folder.
 */
#include "makerbatch.h"
#include "settings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One table row. The name is printed when the row fails. The exists flag is handed to
// DecideHandOff as given, so no file is checked on disk.
struct HandOffCase
{
    const char* name;
    int code;
    const char* path;
    bool exists;
    bool modal;
    bool busy;
    bool listEmpty;
    HandOffAction expected;
};

} // namespace

TEST(MakerHandOff, DecisionTable)
{
    const char* own = "/books/novel.txt";
    // Taken together, the rows expect these outcomes. Code 1 opens only a path that is given and
    // exists, and only with no modal window and no busy work. Code 2 acts only on a path equal,
    // ignoring case, to the material text or the picture folder. It asks first when the list has
    // pages and reloads directly when it is empty. Busy work, and any other code, only raises the
    // window.
    const HandOffCase cases[] = {
        { "code 1 opens an existing path", 1, "/books/other.txt", true, false, false, false,
            HandOffAction::OpenMaterial },
        { "code 1 without a path only raises", 1, "", false, false, false, true, HandOffAction::RaiseOnly },
        { "code 1 for a missing path only raises", 1, "/books/gone.txt", false, false, false, true,
            HandOffAction::RaiseOnly },
        { "a modal window blocks code 1", 1, "/books/other.txt", true, true, false, true,
            HandOffAction::RaiseOnly },
        { "paging or writing blocks code 1", 1, "/books/other.txt", true, false, true, false,
            HandOffAction::RaiseOnly },
        { "code 2 for a foreign file changes nothing", 2, "/books/other.txt", true, false, false, false,
            HandOffAction::RaiseOnly },
        { "code 2 for the own text with pages asks", 2, own, true, false, false, false,
            HandOffAction::AskThenReload },
        { "code 2 compares case-blind", 2, "/BOOKS/Novel.TXT", true, false, false, false,
            HandOffAction::AskThenReload },
        { "code 2 for the own text without pages reloads", 2, own, true, false, false, true,
            HandOffAction::Reload },
        { "code 2 for the own picture folder", 2, "/books/pictures", true, false, false, false,
            HandOffAction::AskThenReload },
        { "code 2 while busy only raises", 2, own, true, false, true, false, HandOffAction::RaiseOnly },
        { "other codes only raise", 7, own, true, false, false, false, HandOffAction::RaiseOnly },
    };
    for (const HandOffCase& c : cases) {
        HandOffContext context;
        context.modalOpen = c.modal;
        context.busy = c.busy;
        // Every row shares the same material paths, so each row's own path alone decides a match.
        context.materialText = QString::fromUtf8(own);
        context.materialFolder = QStringLiteral("/books/pictures");
        context.listEmpty = c.listEmpty;
        EXPECT_EQ(DecideHandOff(c.code, QString::fromUtf8(c.path), c.exists, context), c.expected) << c.name;
    }
}

TEST(MakerHandOff, EmptyMaterialNeverMatchesAnEmptyPath)
{
    HandOffContext context;
    context.listEmpty = false;
    // The context's material paths are left unset, so an empty path must not count as a match.
    // Otherwise code 2 would ask to reload with the list not empty.
    EXPECT_EQ(DecideHandOff(2, QString(), false, context), HandOffAction::RaiseOnly);
}

TEST(BatchTitle, UnsafeCharactersBecomeUnderscores)
{
    // The colon and the question mark each become an underscore, and the extension is dropped.
    EXPECT_EQ(BatchBookTitle(QStringLiteral("/tmp/a:b?.txt")), A("a_b_"));
    // The title stops at the first dot, so the volume part after it is dropped along with the
    // extension.
    EXPECT_EQ(BatchBookTitle(QStringLiteral("/tmp/红楼梦.第一卷.txt")), A("红楼梦"));
}

TEST(BatchTitle, LongNamesAreCutAt80BytesWhereACharacterStarts)
{
    // Each character of the title takes two bytes, as the 78-character case shows by fitting
    // exactly. With 79 ASCII letters, the first character would take bytes 80 and 81. The cut at
    // 80 would split it, so it is dropped whole and 79 bytes remain.
    const QString odd = QString(79, u'a') + QStringLiteral("红楼梦");
    EXPECT_EQ(BatchBookTitle(QStringLiteral("/tmp/") + odd + QStringLiteral(".txt")), QByteArray(79, 'a'))
        << "the lead byte of 红 at byte 80 goes with its character";
    // With 78 letters, that character takes bytes 79 and 80 and fits, so exactly 80 bytes remain.
    const QString even = QString(78, u'a') + QStringLiteral("红楼梦");
    EXPECT_EQ(BatchBookTitle(QStringLiteral("/tmp/") + even + QStringLiteral(".txt")),
        QByteArray(78, 'a') + A("红"));
}

TEST(MakerPageFormat, ImpossibleSettingsNameTheSettingThatIsWrong)
{
    struct Case
    {
        const char* setting;
        // The lambda breaks one field of a copy of the default settings. The problem text must
        // then contain that setting's name.
        std::function<void(TTavioSet&)> change;
    };
    const Case cases[] = {
        { "字号", [](TTavioSet& s) { s.Makerfontsize = 0; } },
        { "书本宽度", [](TTavioSet& s) { s.MakerPW = 0; } },
        { "书本高度", [](TTavioSet& s) { s.MakerPH = -5; } },
        { "水平边距", [](TTavioSet& s) { s.MakerPW = 300, s.MakerPx = 200; } },
        { "垂直边距", [](TTavioSet& s) { s.MakerPH = 300, s.MakerPy = 160; } },
        { "文本中缝", [](TTavioSet& s) { s.MakerPW = 200, s.MakerPx = 99, s.MakerPr = 255; } },
        { "字号", [](TTavioSet& s) { s.Makerfontsize = 255, s.MakerPH = 430; } }, // no line fits
    };
    // SetDefaultSettings fills the global TavioSet, whose defaults must report no problem, i.e. an
    // empty string.
    SetDefaultSettings();
    EXPECT_EQ(MakerPageFormatProblem(TavioSet), AnsiString()) << "the default format holds text";
    for (const Case& c : cases) {
        // Each case changes a copy, so the global defaults stay the same for every case.
        TTavioSet settings = TavioSet;
        c.change(settings);
        const QString problem = FromAnsi(MakerPageFormatProblem(settings));
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.setting))) << problem.toStdString();
    }
}

TEST(MakerOpensABook, TheReaderOfTheProgramTableWhateverTheDesktopAssociates)
{
    const QString app = MakeTestFolder(QStringLiteral("open-app"));
    SetAppFolder(app);
    // A recording program named Tavio is placed in the app folder so the test can read what it was
    // started with.
    WriteRecordingProgram(app, QStringLiteral("Tavio"));
    // The desktop sends books to another program: no opener of the desktop is asked.
    WriteTestFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\napplication/x-tavio-book=other.desktop\n");
    // TAVIO_MAKER_OPEN_LOG is saved and unset for the call, then restored only if it held
    // something.
    const QByteArray log = qgetenv("TAVIO_MAKER_OPEN_LOG");
    qunsetenv("TAVIO_MAKER_OPEN_LOG");
    const QString book = MakeTestFolder(QStringLiteral("open-books")) + QStringLiteral("/山居.pfq");
    WriteTestFile(book, "a book");
    EXPECT_TRUE(OpenMadeBook(book));
    // WaitForArguments reports what the recording program received. It must be exactly the book
    // path, even though mimeapps.list assigns books to another program.
    EXPECT_EQ(WaitForArguments(app + QStringLiteral("/Tavio")), book);
    if (!log.isEmpty())
        qputenv("TAVIO_MAKER_OPEN_LOG", log);
    // Clearing the app folder keeps later tests from starting this recording program.
    SetAppFolder(QString());
}
