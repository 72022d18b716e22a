#pragma once

#include "ansistring.h"
#include "bookfixtures.h"
#include "booksessionui.h"

#include <QString>
#include <QStringList>

#include <deque>

// The reader's tests: the book test kit, and a window stand-in that records what the session shows.

// Answers questions from a queue (No when empty) and records every text shown, as UTF-8.
class RecordingUi : public BookSessionUi
{
public:
    void ShowMessage(const AnsiString& text) override { messages << FromAnsi(text); }
    void ShowError(const AnsiString& text) override { errors << FromAnsi(text); }
    bool Confirm(const AnsiString& text) override
    {
        questions << FromAnsi(text);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowInfoText(const AnsiString& text) override { infoTexts << FromAnsi(text); }
    void SaveAnnotations() override { ++annotationSaves; }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QStringList infoTexts;
    std::deque<bool> answers;
    int annotationSaves = 0;
};
