#pragma once

// Compacting the reader's book when it closes: small books silently, large ones only with
// AutoCompact and, with PromptCompact, after asking.

#include <QString>

class CompactUi
{
public:
    virtual ~CompactUi() = default;
    // The question; dontAskAgain receives the state of "以后不再提示我". True for "是".
    virtual bool AskCompact(bool& dontAskAgain) = 0;
    virtual void ShowNotice() = 0; // "正在关闭，稍候..."
    virtual void CloseNotice() = 0;
};

// The question's text.
QString CompactPromptText();
QString CompactNoticeText(); // "正在关闭，稍候..."

// The closed book at path, by the rules above; the answer to the question changes the settings
// AutoCompact and PromptCompact and saves the reader's groups (mask 97). True when the file was
// compacted; errors are silent and leave the book as it was.
bool CompactReaderBook(const QString& path, CompactUi& ui);
