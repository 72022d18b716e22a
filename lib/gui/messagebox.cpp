/*
 * Routes message boxes, file and folder dialogs and external links through one set of functions,
 * each of which first asks ScopedDialogAnswers::Current(). While a seam lives, the request is
 * recorded there and a preset answer is returned. Without one, AppMessageBox turns the flag word
 * into buttons, a default, an escape button and an icon, and runs a QMessageBox over
 * MessageBoxOwner's window. When the message-log variable is set instead, it appends the text to
 * that file and answers from the listed answers. The seams form a stack through g_answers and
 * m_previous, so they end in reverse order.
 */
#include "messagebox.h"

#include "filedialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <utility>

namespace {

// Top of the seam stack, linked downward through each seam's m_previous; null while no seam lives.
ScopedDialogAnswers* g_answers = nullptr;

// Button labels by result id; an id outside the seven results gets an empty label.
QString ButtonText(int id)
{
    switch (id) {
    case kIdOk:
        return QStringLiteral("确定");
    case kIdCancel:
        return QStringLiteral("取消");
    case kIdAbort:
        return QStringLiteral("中止");
    case kIdRetry:
        return QStringLiteral("重试");
    case kIdIgnore:
        return QStringLiteral("忽略");
    case kIdYes:
        return QStringLiteral("是");
    case kIdNo:
        return QStringLiteral("否");
    }
    return {};
}

QMessageBox::ButtonRole ButtonRole(int id)
{
    switch (id) {
    case kIdOk:
    case kIdYes:
        return QMessageBox::AcceptRole;
    case kIdCancel:
        return QMessageBox::RejectRole;
    case kIdNo:
        return QMessageBox::NoRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// Only the icon nibble counts: kMbYesNo | kMbIconQuestion (0x24) masks to 0x20 and gives Question,
// while a nibble matching none of the four, such as 0x50, gives no icon.
QMessageBox::Icon BoxIcon(int flags)
{
    switch (flags & kMbIconMask) {
    case kMbIconError:
        return QMessageBox::Critical;
    case kMbIconQuestion:
        return QMessageBox::Question;
    case kMbIconWarning:
        return QMessageBox::Warning;
    case kMbIconInformation:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The window a message box stands over: the active one. A program whose window lost the focus
// while it worked (the user clicked another program's window meanwhile) has none: then its modal
// dialog, else the newest of its windows on the screen, so that the box still opens over the
// program's window instead of wherever the screen's centre is.
QWidget* MessageBoxOwner()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Each qualifying window overwrites owner, so the last one in the list wins; windows not
    // backed by a widget are skipped.
    QWidget* owner = nullptr;
    // In the order the windows were made; pop-ups, tool windows and the info pop-up are no owners.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->visibility() == QWindow::Minimized)
            continue;
        QWidget* widget = QWidget::find(window->winId());
        if (!widget)
            continue;
        const Qt::WindowType type = widget->windowType();
        if ((type == Qt::Window || type == Qt::Dialog)
            && !widget->testAttribute(Qt::WA_ShowWithoutActivating))
            owner = widget;
    }
    return owner;
}

QString Caption()
{
    QString caption = QGuiApplication::applicationDisplayName();
    return caption.isEmpty() ? QStringLiteral("Tavio") : caption;
}

} // namespace

// Only the button nibble counts; any value not listed, kMbOk included, gives a single OK button.
QList<int> MessageBoxButtons(int flags)
{
    switch (flags & kMbButtonMask) {
    case kMbOkCancel:
        return { kIdOk, kIdCancel };
    case kMbAbortRetryIgnore:
        return { kIdAbort, kIdRetry, kIdIgnore };
    case kMbYesNoCancel:
        return { kIdYes, kIdNo, kIdCancel };
    case kMbYesNo:
        return { kIdYes, kIdNo };
    case kMbRetryCancel:
        return { kIdRetry, kIdCancel };
    }
    return { kIdOk };
}

// The default nibble picks a position in the button list: kMbYesNoCancel | kMbDefButton2 gives
// index 1, No, and kMbYesNo | kMbDefButton3 points past the end and gives Yes.
int MessageBoxDefaultButton(int flags)
{
    const QList<int> buttons = MessageBoxButtons(flags);
    int index = 0;
    if ((flags & kMbDefButtonMask) == kMbDefButton2)
        index = 1;
    else if ((flags & kMbDefButtonMask) == kMbDefButton3)
        index = 2;
    // A default beyond the last button falls back to the first, as the system does.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

// Cancel is checked first, so kMbYesNoCancel and kMbRetryCancel both close with Cancel; Yes/No
// closes with No, Abort/Retry/Ignore with Abort, and OK alone with OK.
int MessageBoxCloseResult(int flags)
{
    const QList<int> buttons = MessageBoxButtons(flags);
    if (buttons.contains(kIdCancel))
        return kIdCancel;
    if (buttons.contains(kIdNo))
        return kIdNo;
    if (buttons.contains(kIdAbort))
        return kIdAbort;
    return kIdOk;
}

namespace {

QString MessageLog()
{
    return qEnvironmentVariable("TAVIO_MESSAGE_LOG");
}

// The buttons a process test presses in the boxes it logs, in order: TAVIO_MESSAGE_ANSWERS, e.g.
// "no" or "yes,ok". Past the list, and for a name it does not know, the box is closed.
int ProcessTestAnswer(int flags)
{
    // The count of answers used lasts for the whole process, while the list is read anew on each
    // box, so the n-th logged box takes the n-th name: "yes,ok" answers Yes, then OK, and closes
    // the third box with its close result.
    static qsizetype used = 0;
    const QStringList answers = qEnvironmentVariable("TAVIO_MESSAGE_ANSWERS").split(u',', Qt::SkipEmptyParts);
    if (used >= answers.size())
        return MessageBoxCloseResult(flags);
    // Names match after trimming and lowering case; an unknown name still uses up its place in the
    // list.
    const QString answer = answers[used++].trimmed().toLower();
    const std::pair<const char*, int> names[]
        = { { "ok", kIdOk }, { "cancel", kIdCancel }, { "abort", kIdAbort }, { "retry", kIdRetry },
              { "ignore", kIdIgnore }, { "yes", kIdYes }, { "no", kIdNo } };
    for (const auto& [name, id] : names) {
        if (answer == QLatin1String(name))
            return id;
    }
    return MessageBoxCloseResult(flags);
}

} // namespace

// False only on the offscreen platform with no seam and no message log, where a real box would
// wait with nobody to press it.
bool MessageBoxesAnswered()
{
    return ScopedDialogAnswers::Current() || !MessageLog().isEmpty()
        || QGuiApplication::platformName() != QLatin1String("offscreen");
}

int AppMessageBox(const QString& text, int flags)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current())
        return answers->answerMessage(Caption(), text, flags);
    // Process tests read what a program would have shown, answered as the test said or closed.
    const QString log = MessageLog();
    if (!log.isEmpty()) {
        // If the log cannot be opened, nothing is written, but the answer is still given.
        QFile file(log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(text.toUtf8() + '\n');
        return ProcessTestAnswer(flags);
    }

    QMessageBox box(BoxIcon(flags), Caption(), text, QMessageBox::NoButton, MessageBoxOwner());
    // PlainText keeps markup in the text from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    const QList<int> ids = MessageBoxButtons(flags);
    const int defaultId = MessageBoxDefaultButton(flags);
    const int closeId = MessageBoxCloseResult(flags);
    QList<QPushButton*> buttons;
    for (int id : ids) {
        // Buttons are added in id order, and buttons keeps that order, so a clicked button maps
        // back to its id by index.
        QPushButton* button = box.addButton(ButtonText(id), ButtonRole(id));
        buttons.append(button);
        if (id == defaultId)
            box.setDefaultButton(button);
        // Esc presses the close result's button, so it answers like closing the window; for kMbOk
        // that is the OK button itself.
        if (id == closeId)
            box.setEscapeButton(button);
    }
    box.exec();
    // With no button pressed, clickedButton is none of ours, indexOf gives -1 and the close result
    // is returned.
    const int index = int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    return index >= 0 ? ids[index] : closeId;
}

void ShowMessage(const QString& text)
{
    AppMessageBox(text, kMbOk | kMbIconInformation);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        const QStringList files
            = answers->answerFiles({ ScopedDialogAnswers::FileDialogRecord::Open, caption, folder, filter });
        return files.isEmpty() ? QString() : files.front();
    }
    const QStringList files = RunFileDialog(parent, FileDialogKind::Open, caption, folder, filter);
    return files.isEmpty() ? QString() : files.front();
}

QStringList AskOpenFileNames(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current())
        return answers->answerFiles(
            { ScopedDialogAnswers::FileDialogRecord::OpenMany, caption, folder, filter });
    return RunFileDialog(parent, FileDialogKind::OpenMany, caption, folder, filter);
}

// Only the real dialog tells the overwrite prompt apart; the seam records a Save request either
// way.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
    bool confirmOverwrite)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        const QStringList files
            = answers->answerFiles({ ScopedDialogAnswers::FileDialogRecord::Save, caption, folder, filter });
        return files.isEmpty() ? QString() : files.front();
    }
    const QStringList files = RunFileDialog(parent,
        confirmOverwrite ? FileDialogKind::Save : FileDialogKind::SaveWithoutOverwritePrompt, caption, folder,
        filter);
    return files.isEmpty() ? QString() : files.front();
}

QString AskExistingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    // chosen starts as the start folder and changes only on a non-empty answer; a cancel returns
    // an empty string, not the start folder.
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        QString chosen = folder;
        return answers->answerFolder(caption, chosen) ? chosen : QString();
    }
    const QStringList folders = RunFileDialog(parent, FileDialogKind::Folder, caption, folder);
    return folders.isEmpty() ? QString() : folders.front();
}

namespace {

// The checks run before the seam, so a refused address is neither recorded nor opened: invalid
// URLs, schemes not listed (compared lower-case, so HTTPS passes), and non-mailto addresses
// without a host.
bool OpenExternal(const QUrl& url, std::initializer_list<const char*> schemes)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    bool allowed = false;
    for (const char* name : schemes)
        allowed = allowed || scheme == QLatin1String(name);
    if (!allowed)
        return false;
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return false;
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        answers->recordUrl(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace

bool OpenInBrowser(const QUrl& url)
{
    return OpenExternal(url, { "http", "https" });
}

bool OpenMailAddress(const QUrl& url)
{
    return OpenExternal(url, { "mailto" });
}

ScopedDialogAnswers::ScopedDialogAnswers()
    : m_previous(g_answers)
{
    g_answers = this;
}

ScopedDialogAnswers::~ScopedDialogAnswers()
{
    g_answers = m_previous;
}

ScopedDialogAnswers* ScopedDialogAnswers::Current()
{
    return g_answers;
}

QStringList ScopedDialogAnswers::MessageTexts() const
{
    QStringList texts;
    for (const MessageRecord& record : m_messages)
        texts.append(record.text);
    return texts;
}

// The next preset button is used even if this box does not offer it; with none left the box
// answers as closed. Each call is recorded together with the answer it gave.
int ScopedDialogAnswers::answerMessage(const QString& caption, const QString& text, int flags)
{
    int answer = MessageBoxCloseResult(flags);
    if (!m_buttons.isEmpty())
        answer = m_buttons.takeFirst();
    m_messages.append({ caption, text, flags, answer });
    return answer;
}

// The request is recorded before answering. Empty paths are dropped, so PresetFileName with an
// empty path yields an empty list, which callers read as cancelled.
QStringList ScopedDialogAnswers::answerFiles(const FileDialogRecord& request)
{
    m_fileDialogs.append(request);
    if (m_files.isEmpty())
        return {};
    QStringList files = m_files.takeFirst();
    files.removeAll(QString());
    return files;
}

// Title and start folder are recorded whether or not an answer is left; folder is written only on
// a non-empty answer.
bool ScopedDialogAnswers::answerFolder(const QString& title, QString& folder)
{
    m_folderTitles.append(title);
    m_folderStarts.append(folder);
    if (m_folders.isEmpty())
        return false;
    const QString answer = m_folders.takeFirst();
    if (answer.isEmpty())
        return false;
    folder = answer;
    return true;
}

// An exhausted queue gives a null QString, read as cancelled; a preset empty but non-null string
// comes back as typed.
QString ScopedDialogAnswers::answerInput(const QString& prompt)
{
    m_prompts.append(prompt);
    if (m_inputs.isEmpty())
        return QString();
    return m_inputs.takeFirst();
}
