#pragma once

// The "noshowapp" run with the questions a person answers: message boxes and the info pop-up,
// without a main window.

#include "makerbatch.h"

// Answers for a run without a main window. Messages and questions are shown in a message box,
// which needs no main window, and written to stderr as well: a refusal says why no book came, and
// the questions that protect work (replacing an existing book of the same name, which may hold
// the reader's bookmarks and notes; waiting for a book in use) wait for the user. Where no one can
// answer a box (the offscreen platform, no test answering), stderr alone says it and a question is
// answered No or Cancel: the existing book stays. The info pop-up shows where there is a screen.
class TBatchPrompt : public TMakerPrompt
{
public:
    TBatchPrompt();
    void message(const AnsiString& text) override;
    void error(const AnsiString& text) override;
    Answer askYesNoCancel(const AnsiString& text) override;
    Answer askYesNo(const AnsiString& text) override;
    Answer warnOkCancel(const AnsiString& text) override;
    void progress(const AnsiString& text) override;
    void closeProgress() override;

private:
    bool m_onScreen;
};

// The whole "noshowapp" run: the work folder, MakeBookInBatch with a TBatchPrompt, the clean-up
// and the settings. The exit status: 0 when the book was made, 1 otherwise (also when the user
// kept an existing book of the same name); why is told in a message box. readAhead: as for
// MakeBookInBatch.
int RunBatch(
    const QString& materialPath, const BookOpener& opener, std::shared_future<PreparedText> readAhead = {});
