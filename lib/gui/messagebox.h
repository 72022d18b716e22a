#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// Message boxes, file dialogs and the default browser. Every program asks through these functions
// so that a test can answer them: while a ScopedDialogAnswers lives, nothing is shown or opened;
// the requests are recorded and the preset answers returned.

// Button and icon flags and the results of AppMessageBox, with the values the programs pass.
enum MessageBoxFlag : int {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbButtonMask = 0xF,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbIconMask = 0xF0,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
    kMbDefButtonMask = 0xF00,
};

enum MessageBoxResult : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

// The buttons the flags give, in the order shown, and the one Enter presses.
QList<int> MessageBoxButtons(int flags);
int MessageBoxDefaultButton(int flags);
// Cancel where there is one; else No for Yes/No, Abort for Abort/Retry/Ignore, OK for OK.
int MessageBoxCloseResult(int flags);

// A modal message box over the active window (with none active, over the program's window on the
// screen), captioned with the application's display name, the text shown as plain text. Returns
// the button pressed; closing the box without a button (Esc, the window's close button) gives
// MessageBoxCloseResult.
int AppMessageBox(const QString& text, int flags = kMbOk);
// An information box with an OK button.
void ShowMessage(const QString& text);
// Whether a message box asked now gets an answer: there is a screen to show it on, or a test
// answers it (a ScopedDialogAnswers, or the message log of a process test, TAVIO_MESSAGE_LOG, with
// the buttons TAVIO_MESSAGE_ANSWERS lists). A box on the offscreen platform would wait for ever.
bool MessageBoxesAnswered();

// File dialogs; empty (or an empty list) when cancelled. filter as QFileDialog takes it.
QString AskOpenFileName(
    QWidget* parent, const QString& caption, const QString& folder = {}, const QString& filter = {});
QStringList AskOpenFileNames(
    QWidget* parent, const QString& caption, const QString& folder = {}, const QString& filter = {});
// confirmOverwrite false: the caller asks its own question about a file that exists.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder = {},
    const QString& filter = {}, bool confirmOverwrite = true);
// A folder dialog (a folder chosen in the dialog's file list); empty when cancelled. Answered
// like TBrowseFolder::Execute by the test seam below.
QString AskExistingFolder(QWidget* parent, const QString& caption, const QString& folder = {});

// Opens the address in the user's default browser: http and https only, anything else is refused
// (false) without contacting anything. OpenMailAddress takes mailto addresses only.
bool OpenInBrowser(const QUrl& url);
bool OpenMailAddress(const QUrl& url);

// The test seam. Installing one makes every function above, ShowInputDialog and
// TBrowseFolder::Execute answer from it; they nest (the innermost answers) and must be destroyed
// in reverse order on the GUI thread. An exhausted queue answers as a user who closes the window
// would: the message box's close result (see AppMessageBox), no file, no folder, no input.
class ScopedDialogAnswers
{
public:
    struct MessageRecord
    {
        QString caption;
        QString text;
        int flags = 0;
        int answer = 0;
    };
    struct FileDialogRecord
    {
        enum Kind { Open, OpenMany, Save } kind = Open;
        QString caption;
        QString folder;
        QString filter;
    };

    ScopedDialogAnswers();
    ~ScopedDialogAnswers();
    ScopedDialogAnswers(const ScopedDialogAnswers&) = delete;
    ScopedDialogAnswers& operator=(const ScopedDialogAnswers&) = delete;

    // Answers, used first in first out.
    void PresetButton(int id) { m_buttons.append(id); }
    void PresetFileName(const QString& path) { m_files.append(QStringList { path }); }
    void PresetFileNames(const QStringList& paths) { m_files.append(paths); }
    // The folder TBrowseFolder::Execute or AskExistingFolder chooses; an empty path cancels.
    void PresetFolder(const QString& path) { m_folders.append(path); }
    // The text ShowInputDialog returns as if typed and confirmed; a null QString cancels.
    void PresetInput(const QString& text) { m_inputs.append(text); }

    const QList<MessageRecord>& Messages() const { return m_messages; }
    QStringList MessageTexts() const;
    const QList<FileDialogRecord>& FileDialogs() const { return m_fileDialogs; }
    const QList<QUrl>& OpenedUrls() const { return m_urls; }
    // Prompts of ShowInputDialog and titles of TBrowseFolder, in order.
    const QStringList& InputPrompts() const { return m_prompts; }
    const QStringList& FolderTitles() const { return m_folderTitles; }
    // The folders TBrowseFolder::Execute or AskExistingFolder was to open at, in order.
    const QStringList& FolderStarts() const { return m_folderStarts; }

    // The innermost live seam, or nullptr. For the dialogs of this library.
    static ScopedDialogAnswers* Current();

    int answerMessage(const QString& caption, const QString& text, int flags);
    QStringList answerFiles(const FileDialogRecord& request);
    void recordUrl(const QUrl& url) { m_urls.append(url); }
    // folder: in, where the dialog opens; out, the answer. False when cancelled.
    bool answerFolder(const QString& title, QString& folder);
    // Null when cancelled.
    QString answerInput(const QString& prompt);

private:
    QList<int> m_buttons;
    QList<QStringList> m_files;
    QStringList m_folders;
    QStringList m_inputs;
    QList<MessageRecord> m_messages;
    QList<FileDialogRecord> m_fileDialogs;
    QList<QUrl> m_urls;
    QStringList m_prompts;
    QStringList m_folderTitles;
    QStringList m_folderStarts;
    ScopedDialogAnswers* m_previous = nullptr;
};
