#pragma once

// What the reader window's open book asks of the window: message boxes, the info pop-up of long
// work, the spread back from the single page, and the annotations of the page being left.

#include "booksessionui.h"

#include <functional>

class TReaderAnnotations;
class TReaderLayout;

class TReaderSessionUi : public BookSessionUi
{
public:
    // Neither is owned; both outlive the book's session use of this.
    TReaderSessionUi(TReaderLayout& layout, TReaderAnnotations& annotations);

    void ShowMessage(const AnsiString& text) override;
    void ShowError(const AnsiString& text) override;
    bool Confirm(const AnsiString& text) override;
    void ShowInfoText(const AnsiString& text) override;
    void HideInfoText() override;
    void ProcessEvents() override;
    void SwitchToDoublePage() override;
    void CommitAnnotationEditor() override;
    void SaveAnnotations() override;
    void FreeAnnotationControls() override;
    void ResetAnnotationTool() override;

private:
    TReaderLayout& m_layout;
    TReaderAnnotations& m_annotations;
};
