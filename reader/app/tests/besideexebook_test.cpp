// An EXE book started beside a running reader: the reader is asked to close, and the EXE book's
// reader goes on only once that close is done, from what the closing reader saved.
#include "clicks.h"
#include "exebook.h"
#include "frmset.h"
#include "handoff.h"
#include "inifile.h"
#include "makerbooks.h"
#include "programtable.h"
#include "windowtestsupport.h"

#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly

QStringList LogLines(const QString& log)
{
    return QString::fromUtf8(ReadTestFile(log)).split(u'\n', Qt::SkipEmptyParts);
}

// In the settings dialog: 阅读环境, the automatic page-turn time typed in, 关闭.
void SetAutoPageTime(TFrm_Set* dialog, int seconds)
{
    QTabBar* tabs = dialog->PageControl1->tabBar();
    int read = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QStringLiteral("阅读环境"))
            read = i;
    }
    ASSERT_GE(read, 0);
    ASSERT_TRUE(ClickControlAt(tabs, tabs->tabRect(read).center()));
    ASSERT_TRUE(ClickControl(dialog->SpinEdt_auto));
    QTest::keyClick(dialog->SpinEdt_auto, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->SpinEdt_auto, QString::number(seconds));
    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("关闭") && button->isVisible())
            close = button;
    }
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(ClickControl(close));
}

} // namespace

TEST(ReaderBesideExeBook, ASettingChangedInTheRunningReaderHoldsAfterAnExeBookClosedIt)
{
    SetQuietReaderSettings();
    SaveSettings(kGroupAll);
    QString error;
    ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app")), &error))
        << error.toStdString();
    const QString folder = MakeTestFolder(QStringLiteral("books"));
    const QString book = MakeMakerBook(folder, QStringLiteral("正在读的书"), 2, &error);
    ASSERT_FALSE(book.isEmpty()) << error.toStdString();
    const QString inner = MakeMakerBook(folder, QStringLiteral("电子书"), 2, &error);
    ASSERT_FALSE(inner.isEmpty()) << error.toStdString();
    SetUpAppFolder();
    const QString exe = MakeTestFolder(QStringLiteral("exebook")) + QStringLiteral("/电子书");
    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.ShowStart = 0;
    ASSERT_TRUE(WriteExeBook(trailer, inner, exe, true, QStringLiteral(TAVIO_READER_EXE), nullptr));

    ClearPendingQuit();
    TFrm_main window(book, false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    ASSERT_TRUE(RunEventsUntil([] { return !FindProgramWindow(kProgramReader).isEmpty(); }));
    WithModal<TFrm_Set>(window, Qt::Key_S, [](TFrm_Set& dialog) { SetAutoPageTime(&dialog, 7); });
    ASSERT_EQ(TavioSet.autopagetime, 7);

    // The EXE book closes this reader, then opens its own book.
    const QString openLog = folder + QStringLiteral("/opened.log");
    QProcessEnvironment env = ChildProgramEnvironment();
    env.insert(QStringLiteral("TAVIO_READER_OPEN_LOG"), openLog);
    QProcess exeBook;
    exeBook.setProcessEnvironment(env);
    exeBook.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    exeBook.start(exe, {});
    ASSERT_TRUE(exeBook.waitForStarted(kStartMs));
    ASSERT_TRUE(RunEventsUntil([&] { return window.isHidden(); }, kStartMs)) << "the running reader closed";
    EXPECT_EQ(IniFile(GetSettingsFileName()).readInteger("inTavio", "autopagetime", 0), 7);
    ASSERT_TRUE(RunEventsUntil([&] { return LogLines(openLog).size() == 1; }, kStartMs));

    // The EXE book's reader is closed in turn: its save keeps the change.
    ASSERT_TRUE(RunEventsUntil([] { return !FindProgramWindow(kProgramReader).isEmpty(); }, kStartMs));
    EXPECT_EQ(SendCloseMessage(kProgramReader, kHandOffTimeoutMs, kStartMs), HandOffResult::Sent);
    ASSERT_TRUE(exeBook.waitForFinished(kStartMs));
    EXPECT_EQ(exeBook.exitCode(), 0);
    const IniFile settings(GetSettingsFileName());
    EXPECT_EQ(settings.readInteger("inTavio", "autopagetime", 0), 7);
    EXPECT_FALSE(settings.readBool("inTavio", "PromptCheckSpeech", true));
}
