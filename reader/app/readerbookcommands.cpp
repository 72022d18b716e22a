/*
 * Binds each action name to a private handler and runs that handler on the book the document
 * holds. The exports need only an open book. The replacements also need Writable(), so an EXE book
 * is never changed. A replacement runs in order: a picture is chosen from a data folder under the
 * application folder and confirmed, it is stored through the document or the session, and then a
 * signal tells the window what to draw again. A cover change can instead show a message and ask
 * for the book to be closed. Every failure shows a message box and returns before any signal.
 */
#include "readerbookcommands.h"

#include "bookdocument.h"
#include "bookexports.h"
#include "bookpictures.h"
#include "bookrenderinputs.h"
#include "covertemplate.h"
#include "frmcovertemplate.h"
#include "graphics.h"
#include "messagebox.h"
#include "programstart.h"
#include "readerdialogs.h"
#include "settings.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// One plain file-name filter and default extension for the save dialogs.
QString WithExtension(QString path, const QString& extension)
{
    // The extension is added only to a non-empty path with no suffix: "a" becomes "a.jpg", "a.png"
    // stays as it is, and an empty path stays empty so the caller can tell the dialog was
    // cancelled.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += extension;
    return path;
}

QString AskSaveJpeg(QWidget* parent, const QString& title)
{
    // An empty result means the user cancelled; callers check for it before writing.
    return WithExtension(
        AskSaveFileName(parent, title, QString(), QStringLiteral("*.jpg")), QStringLiteral(".jpg"));
}

// A picture of the application folder's data folder, chosen and confirmed for replacing one of
// the book's own; empty when the user did not go through with it.
QString AskReplacement(QWidget* parent, const QString& title, const char* folder, const QString& question)
{
    // The dialog opens in the named subfolder of the application folder, such as "Wallpaper" or
    // "paper", but accepts a file from anywhere.
    const QString file = AskOpenFileName(parent, title,
        QDir(GetAppFolder()).filePath(QString::fromLatin1(folder)), QStringLiteral("图片 (*.jpg *.gif)"));
    if (file.isEmpty())
        return {};
    // The question is asked only after a file was chosen, and the file must still be a regular
    // file; anything else returns empty, like a cancel.
    if (AppMessageBox(question, kMbYesNo | kMbIconQuestion) != kIdYes || !QFileInfo(file).isFile())
        return {};
    return file;
}

} // namespace

TReaderBookCommands::TReaderBookCommands(TBookDocument& document, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_window(window)
    , m_actions(window)
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    m_actions.Add({
        { "AExportText", S("导出全部文本"), {}, {}, [this] { AExportText(); } },
        { "AExportCover", S("导出封面"), {}, {}, [this] { AExportCover(); } },
        { "AExportPaper", S("导出纸张"), {}, {}, [this] { AExportPaper(); } },
        { "AExportWallpaper", S("导出桌布"), {}, {}, [this] { AExportWallpaper(); } },
        { "AExportExeBook", S("导出Tavio E书"), {}, {},
            [this] {
                // The export and the properties both hand the book's path to a separate tool, so
                // they work on an EXE book as well and need only an open book.
                if (m_document.IsOpen())
                    RunReaderToolExport(m_document.Path());
            } },
        { "ABookproperty", S("属性"), {}, {},
            [this] {
                if (m_document.IsOpen())
                    RunReaderToolView(m_document.Path());
            } },
        { "ASelectCover", S("选择封面"), {}, {}, [this] { ASelectCover(); } },
        { "ASelectCoverFromTemp", S("封面模板"), {}, {}, [this] { ASelectCoverFromTemp(); } },
        { "ASelectPaper", S("选择纸张"), {}, {}, [this] { ASelectPaper(); } },
        { "ASelectWallpaper", S("选择桌布"), {}, {}, [this] { ASelectWallpaper(); } },
    });
}

bool TReaderBookCommands::Writable() const
{
    // Shared by all four replacement commands; an EXE book fails it even when open.
    return m_document.IsOpen() && !m_document.ExeBookMode();
}

void TReaderBookCommands::AExportText()
{
    if (!m_document.IsOpen())
        return;
    int format = 0;
    // With scoped dialog answers set, the format dialog is skipped and format 0 is used; the save
    // dialog below is still asked.
    if (ScopedDialogAnswers::Current() == nullptr) {
        TFrm_ExportTxt dialog(m_window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        format = dialog.Format();
    }
    // Proposes "<book title>.txt" in the application folder, the title converted from the book's
    // ANSI text.
    const QString proposal
        = QDir(GetAppFolder())
              .filePath(FromAnsi(m_document.Session().GetBookTitle()) + QStringLiteral(".txt"));
    const QString file = WithExtension(
        AskSaveFileName(m_window, QStringLiteral("导出全部文本"), proposal, QStringLiteral("*.txt")),
        QStringLiteral(".txt"));
    if (file.isEmpty())
        return;
    // The text is built for the chosen format only after a file name was given; a failed write
    // names the file in the message.
    if (!WriteExportFile(file, m_document.TextExport(format)))
        AppMessageBox(QStringLiteral("不能写入文件") + file, kMbIconError);
}

void TReaderBookCommands::AExportCover()
{
    if (!m_document.IsOpen())
        return;
    const QByteArray cover = m_document.CoverBytes();
    // A book without a cover exports nothing and says nothing, unlike the wallpaper export below.
    if (cover.isEmpty())
        return;
    const QString file = AskSaveJpeg(m_window, QStringLiteral("导出封面"));
    if (!file.isEmpty() && !SavePictureAsJpeg(cover, file))
        AppMessageBox(PictureOpenErrorText(), kMbIconError);
}

void TReaderBookCommands::AExportPaper()
{
    if (!m_document.IsOpen())
        return;
    const QImage paper = m_document.Paper();
    // A null paper picture ends the command without a message.
    if (paper.isNull())
        return;
    const QString file = AskSaveJpeg(m_window, QStringLiteral("导出纸张"));
    if (!file.isEmpty() && !SaveBitmapAsJpeg(paper, file))
        AppMessageBox(QStringLiteral("不能写入文件") + file, kMbIconError);
}

void TReaderBookCommands::AExportWallpaper()
{
    if (!m_document.IsOpen())
        return;
    const QByteArray wallpaper = m_document.WallpaperBytes();
    // A missing wallpaper is reported, since the user asked for a picture the book does not have.
    if (wallpaper.isEmpty()) {
        ::ShowMessage(NoWallpaperText());
        return;
    }
    const QString file = AskSaveJpeg(m_window, QStringLiteral("导出桌布"));
    if (!file.isEmpty() && !SavePictureAsJpeg(wallpaper, file))
        AppMessageBox(PictureOpenErrorText(), kMbIconError);
}

void TReaderBookCommands::ASelectCover()
{
    if (!Writable())
        return;
    const QString file = AskReplacement(
        m_window, QStringLiteral("选择封面"), "Wallpaper", QStringLiteral("将改变原来的封面，确认吗？"));
    if (file.isEmpty())
        return;
    // A negative size marks a refused or failed replacement; its message is shown when there is
    // one, else the generic text.
    const TReplaceCoverResult result = m_document.ReplaceBookCover(file);
    if (result.size < 0) {
        AppMessageBox(
            result.message.isEmpty() ? QStringLiteral("改变封面出错") : result.message, kMbIconWarning);
        return;
    }
    // A cover that needs the book closed shows its message and sends only closeRequested;
    // coverChanged is not sent.
    if (result.closeBook) {
        ::ShowMessage(result.message);
        emit closeRequested();
        return;
    }
    emit coverChanged();
}

void TReaderBookCommands::ASelectCoverFromTemp()
{
    if (!Writable())
        return;
    TBookSession& session = m_document.Session();
    // An old cover file (an earlier dialog, the maker) must not become this book's cover.
    QFile::remove(CoverOutputPath());
    TFrm_CoverTemplate dialog(m_window);
    // The dialog's templates come from the "Cover" folder, and its three fields start from the
    // book's stored title, writer and maker.
    dialog.LoadTemplateList(QDir(GetAppFolder()).filePath(QStringLiteral("Cover")));
    dialog.Edt_title->setText(FromAnsi(session.ReadBookValue("title", bvkText).toByteArray()));
    dialog.edt_writer->setText(FromAnsi(session.ReadBookValue("writer", bvkText).toByteArray()));
    dialog.Edt_maker->setText(FromAnsi(session.ReadBookValue("maker", bvkText).toByteArray()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Confirmation comes after the dialog closes, and without a selected template nothing is
    // changed, not even the texts.
    if (AppMessageBox(QStringLiteral("将改变原来的封面，确认吗？"), kMbYesNo | kMbIconQuestion) != kIdYes
        || dialog.SelectedTemplate() == nullptr)
        return;
    TReplaceCoverResult result;
    // Only a cover file the dialog left at the output path is stored; without one, result keeps
    // its default values.
    if (QFileInfo(CoverOutputPath()).isFile())
        result = m_document.ReplaceBookCover(CoverOutputPath());
    if (result.size < 0) {
        AppMessageBox(
            result.message.isEmpty() ? QStringLiteral("改变封面出错") : result.message, kMbIconWarning);
        return; // a refused cover leaves the book's texts too
    }
    // The texts are written only once the cover was not refused, and even when the book is then to
    // be closed.
    session.WriteBookValue("writer", ToAnsi(dialog.edt_writer->text()), bvkText);
    session.WriteBookValue("maker", ToAnsi(dialog.Edt_maker->text()), bvkText);
    session.WriteBookValue("title", ToAnsi(dialog.Edt_title->text()), bvkText);
    if (result.closeBook) {
        ::ShowMessage(result.message);
        emit closeRequested();
        return;
    }
    emit coverChanged();
}

void TReaderBookCommands::ASelectPaper()
{
    if (!Writable())
        return;
    const QString file = AskReplacement(
        m_window, QStringLiteral("选择纸张"), "paper", QStringLiteral("将改变原来的纸张，确认吗？"));
    if (file.isEmpty())
        return;
    // The paper is stored as the book picture "DefaultPaper"; the window reads the book's look
    // again on paperChanged.
    if (!StoreBookPicture(m_document.Session(), "DefaultPaper", file)) {
        AppMessageBox(PictureErrorText(), kMbIconError);
        return;
    }
    emit paperChanged();
}

void TReaderBookCommands::ASelectWallpaper()
{
    if (!Writable())
        return;
    const QString file = AskReplacement(
        m_window, QStringLiteral("选择桌布"), "Wallpaper", QStringLiteral("将改变原来的桌布，确认吗？"));
    if (file.isEmpty())
        return;
    // Same path as the paper, under the key "DefaultWallpaper".
    if (!StoreBookPicture(m_document.Session(), "DefaultWallpaper", file)) {
        AppMessageBox(PictureErrorText(), kMbIconError);
        return;
    }
    emit wallpaperChanged();
}
