/*
 * Runs a book build without a main window and answers the build's questions. Every prompt text
 * goes to stderr first. A message box follows only when MessageBoxesAnswered() says someone can
 * answer it, and the progress pop-up is closed before that box opens. RunBatch clears what earlier
 * makers left and needs the work folder before anything else; after the build it removes that
 * folder and saves the maker settings, whatever the result.
 */
#include "batchrun.h"

#include "frminfo.h"
#include "messagebox.h"
#include "settings.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

TBatchPrompt::TBatchPrompt()
    : m_onScreen(QGuiApplication::platformName() != QStringLiteral("offscreen"))
{
}

void TBatchPrompt::message(const AnsiString& text)
{
    // Written before the box check, so the text reaches stderr even when no box can be shown.
    std::fprintf(stderr, "Bindra: %s\n", FromAnsi(text).toUtf8().constData());
    if (!MessageBoxesAnswered())
        return;
    // The progress pop-up is closed before the modal box opens, so it does not stay over it.
    closeProgress();
    ShowMessage(FromAnsi(text));
}

void TBatchPrompt::error(const AnsiString& text)
{
    std::fprintf(stderr, "Bindra: %s\n", FromAnsi(text).toUtf8().constData());
    if (!MessageBoxesAnswered())
        return;
    closeProgress();
    AppMessageBox(FromAnsi(text), kMbOk | kMbIconError);
}

TMakerPrompt::Answer TBatchPrompt::askYesNoCancel(const AnsiString& text)
{
    // Answered as a yes/no question, so this prompt never returns Cancel.
    return askYesNo(text);
}

TMakerPrompt::Answer TBatchPrompt::askYesNo(const AnsiString& text)
{
    std::fprintf(stderr, "Bindra: %s\n", FromAnsi(text).toUtf8().constData());
    if (!MessageBoxesAnswered()) {
        // With no one to answer, No keeps an existing book rather than replacing it.
        std::fprintf(stderr, "Bindra: no one can answer on this display: no\n");
        return No;
    }
    closeProgress();
    return AppMessageBox(FromAnsi(text), kMbYesNo | kMbIconQuestion) == kIdYes ? Yes : No;
}

TMakerPrompt::Answer TBatchPrompt::warnOkCancel(const AnsiString& text)
{
    std::fprintf(stderr, "Bindra: %s\n", FromAnsi(text).toUtf8().constData());
    if (!MessageBoxesAnswered())
        return Cancel;
    closeProgress();
    return AppMessageBox(FromAnsi(text), kMbOkCancel | kMbIconWarning) == kIdOk ? Ok : Cancel;
}

void TBatchPrompt::progress(const AnsiString& text)
{
    if (!m_onScreen)
        return;
    ShowInfoWindow(text);
    // Lets the pop-up paint while the build keeps the thread busy; user input is held back, so no
    // click reaches the application mid-build.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TBatchPrompt::closeProgress()
{
    if (m_onScreen)
        CloseInfoWindow();
}

int RunBatch(
    const QString& materialPath, const BookOpener& opener, std::shared_future<PreparedText> readAhead)
{
    RemoveWhatDeadMakersLeft();
    TBatchPrompt prompt;
    // Without the work folder nothing is built: the exit status is 1, and the folder removal and
    // settings save below are skipped.
    if (!CreateMakerWorkFolder()) {
        prompt.message(MaterialMessage(kMsgNoWorkFolder, MakerWorkFolder()));
        return 1;
    }
    CreateDataFolders();
    const BatchResult result = MakeBookInBatch(materialPath, prompt, opener, std::move(readAhead));
    // Closes any pop-up the last progress() call left open.
    prompt.closeProgress();
    RemoveMakerWorkFolder();
    SaveSettings(kGroupMaker);
    return result.ok ? 0 : 1;
}
