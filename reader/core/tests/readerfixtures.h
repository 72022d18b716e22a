#pragma once

#include "ansistring.h"
#include "bookfixtures.h"
#include "booksessionui.h"

#include <QPointF>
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
    bool BookmarkRibbonShown() const override { return ribbonShown; }
    QPointF BookmarkRibbonPosition() const override { return ribbonPosition; }
    void HideBookmarkRibbon(bool) override { ribbonShown = false; }
    double ZoomFactor() const override { return zoom; }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QStringList infoTexts;
    std::deque<bool> answers;
    int annotationSaves = 0;
    bool ribbonShown = false;
    QPointF ribbonPosition;
    double zoom = 1.0;
};
