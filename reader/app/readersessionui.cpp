/*
 * Answers the book session's requests to the reader window by passing each one on: texts go to the
 * message box and info window helpers, event pumping goes to PumpBusyEvents, and page-mode and
 * annotation requests go to the layout and annotations objects held by reference.
 */
#include "readersessionui.h"

#include "frminfo.h"
#include "messagebox.h"
#include "readerannotations.h"
#include "readerlayout.h"

TReaderSessionUi::TReaderSessionUi(TReaderLayout& layout, TReaderAnnotations& annotations)
    : m_layout(layout)
    , m_annotations(annotations)
{
}

void TReaderSessionUi::ShowMessage(const AnsiString& text)
{
    ::ShowMessage(FromAnsi(text));
}

void TReaderSessionUi::ShowError(const AnsiString& text)
{
    AppMessageBox(FromAnsi(text), kMbIconError);
}

bool TReaderSessionUi::Confirm(const AnsiString& text)
{
    return AppMessageBox(FromAnsi(text), kMbYesNo | kMbIconQuestion) == kIdYes;
}

void TReaderSessionUi::ShowInfoText(const AnsiString& text)
{
    ShowInfoWindow(text);
}

void TReaderSessionUi::HideInfoText()
{
    CloseInfoWindow();
}

void TReaderSessionUi::ProcessEvents()
{
    PumpBusyEvents();
}

void TReaderSessionUi::SwitchToDoublePage()
{
    m_layout.LeaveSinglePageMode();
}

void TReaderSessionUi::CommitAnnotationEditor()
{
    m_annotations.CommitAnnotationEditor();
}

void TReaderSessionUi::SaveAnnotations()
{
    m_annotations.SaveAnnotations();
}

void TReaderSessionUi::FreeAnnotationControls()
{
    m_annotations.FreeAnnotationControls();
}

void TReaderSessionUi::ResetAnnotationTool()
{
    m_annotations.ResetAnnotationTool();
}
