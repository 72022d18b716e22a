#pragma once

#include "ansistring.h"

struct TBookRecord;

// What the book session asks of the window around it. The core shows no widget: the reader's
// window installs an implementation with message boxes and its page view; tests install one that
// records the texts and answers the questions. Texts are GBK, exactly as the user sees them.
class BookSessionUi
{
public:
    virtual ~BookSessionUi() = default;

    // Message boxes. The base class only logs them and answers every question with No.
    virtual void ShowMessage(const AnsiString& text);
    virtual void ShowError(const AnsiString& text);
    virtual bool Confirm(const AnsiString& text);

    // The info pop-up of long work, and a pass through the event loop while it shows.
    virtual void ShowInfoText(const AnsiString& /*text*/) { }
    virtual void HideInfoText() { }
    virtual void ProcessEvents() { }

    // The page view and annotation layer, which live in the window.
    virtual void SwitchToDoublePage() { }
    virtual void CommitAnnotationEditor() { }
    virtual void SaveAnnotations() { }
    virtual void FreeAnnotationControls() { }
    virtual void ResetAnnotationTool() { }

    // A new book's record is read: music, speech, page keys and tray hint follow it.
    virtual void BookRecordRead(const TBookRecord& /*record*/) { }
    // Around building a page list: drop the magnifier and the search dialog before, make the
    // page bitmaps, load the paper and lay out the view after.
    virtual void PageListLoading() { }
    virtual void PageListLoaded() { }
};

// The instance used when nobody installed one.
BookSessionUi& HeadlessBookSessionUi();
