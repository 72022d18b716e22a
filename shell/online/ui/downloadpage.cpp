/*
 * Builds the shell's download page and connects it to a TChapterDownloader. Books reach the page
 * through AdoptBook and are owned by m_books. Each LV_S row stores a raw pointer to its book, and
 * each chapter row in LV_D or LV_C stores a pointer to its chapter. Signals from the downloader
 * find their row by scanning these pointers and then update cells by column index. A selection in
 * any list feeds the viewer. UpdateTextActions works out again, after each change, which actions
 * may run on the selected book and its downloaded text.
 */
#include "downloadpage.h"

#include "frminfo.h"
#include "gbkscan.h"
#include "guiapplication.h"
#include "messagebox.h"
#include "onlinepages.h"
#include "programstart.h"
#include "programtable.h"
#include "resultlist.h"
#include "widgethelpers.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each row keeps a raw pointer in this role. Its object belongs to m_books or to a book's chapter
// list, never to the row.
constexpr int kObjectRole = Qt::UserRole + 1;

// Returns null for a null row. The cast is not checked, so the caller must ask for the type that
// the row's list holds: TSearchObj for LV_S, and TSearchChapter for LV_C and LV_D.
template <typename T> T* RowObject(const QTreeWidgetItem* row)
{
    return row ? static_cast<T*>(row->data(0, kObjectRole).value<void*>()) : nullptr;
}

} // namespace

TDownloadPage::TDownloadPage(const TOnlineBookSettings& settings, const QString& appFolder, QWidget* parent)
    : TDownloadPage(FixedOnlineSettings(settings), appFolder, parent)
{
}

TDownloadPage::TDownloadPage(const OnlineSettingsSource& source, const QString& appFolder, QWidget* parent)
    : QWidget(parent)
    , m_appFolder(appFolder)
    , m_downloader(std::make_unique<TChapterDownloader>(source, appFolder))
{
    setObjectName(QStringLiteral("DownloadPage"));
    // Opens through the desktop's default program. Tests may replace this, and OpenDownloadTxt
    // does nothing when it is empty.
    OpenFileWithDesktop
        = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // Each entry names the action, gives its caption, tool tip and handler, and ends with the
    // member that receives the created QAction. The lists and the code below use those members.
    m_actions.Add({
        { "ADownload", QStringLiteral("下载"), QStringLiteral("下载选定的书"), {},
            [this] {
                // With no book selected, the download action does nothing.
                if (TSearchObj* book = SelectedBook())
                    StartBookDownload(book);
            },
            &ADownload },
        { "AStopDownload", QStringLiteral("停止下载"), QStringLiteral("停止下载选定的书"), {},
            [this] { StopBookDownload(); }, &AStopDownload },
        { "AOpendownloadbook", QStringLiteral("看书"), QStringLiteral("直接做成书看看"), {},
            [this] { OpenDownloadBook(); }, &AOpendownloadbook },
        { "AMakeDownloadBook", QStringLiteral("做书"), QStringLiteral("我要一步步做书"), {},
            [this] { MakeDownloadBook(); }, &AMakeDownloadBook },
        { "AOpendownloadTxt", QStringLiteral("打开文本"), QStringLiteral("打开下载的文本"), {},
            [this] { OpenDownloadTxt(); }, &AOpendownloadTxt },
        { "ASaveDownloadtxt", QStringLiteral("另存..."), QStringLiteral("另存下载的文本"), {},
            [this] { SaveDownloadTxt(); }, &ASaveDownloadtxt },
    });

    auto* splitter = new QSplitter(Qt::Vertical, this);
    LV_S = MakeResultList(splitter, "LV_S",
        { { QStringLiteral("书名"), 160 }, { QStringLiteral("状态"), 70 }, { QStringLiteral("来源"), 400 } });
    LV_S->setContextMenuPolicy(Qt::ActionsContextMenu);
    LV_S->addAction(ADownload);
    LV_S->addAction(AStopDownload);
    // When a book row is chosen, the viewer and the chapter list are refreshed first, and then the
    // actions are enabled again for the newly selected book.
    OnItemChosen(LV_S, this, [this] {
        BookClicked();
        UpdateTextActions();
    });

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* chapterArea = new QWidget(lower);
    auto* chapterLayout = new QVBoxLayout(chapterArea);
    chapterLayout->setContentsMargins(0, 0, 0, 0);
    // The column order (0 title, 1 state, 2 size, 3 downloaded, 4 progress, 5 note) is fixed by
    // ShowChapterProgress, ChapterStateChanged and the retry handler. They write to these indices,
    // so a reordered column list must change them too.
    LV_D = MakeResultList(chapterArea, "LV_D",
        { { QStringLiteral("章节标题"), 250 }, { QStringLiteral("状态"), 80 }, { QStringLiteral("大小"), 70 },
            { QStringLiteral("已下载"), 70 }, { QStringLiteral("进度"), 0 },
            { QStringLiteral("说明"), 1000 } });
    // LV_C and LV_D share one area, and only one of them is shown at a time. LV_C is shown at the
    // start, and LV_D appears only while a book downloads.
    LV_C = MakeResultList(chapterArea, "LV_C", { { QStringLiteral("章节标题"), 2000 } });
    chapterLayout->addWidget(LV_C);
    chapterLayout->addWidget(LV_D);
    LV_D->hide();
    for (QTreeWidget* list : { LV_C, LV_D })
        OnItemChosen(list, this, [this, list] { ShowChapter(list->topLevelItem(SelectedRow(list))); });
    lowerLayout->addWidget(chapterArea, 1);

    auto* viewer = new QWidget(lower);
    auto* viewerLayout = new QVBoxLayout(viewer);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    pnl_Chapter = new QLabel(viewer);
    pnl_Chapter->setObjectName(QStringLiteral("pnl_Chapter"));
    pnl_Chapter->setTextFormat(Qt::PlainText);
    top->addWidget(pnl_Chapter, 1);
    SpeedButton2 = new QPushButton(QStringLiteral("上一章"), viewer);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1 = new QPushButton(QStringLiteral("下一章"), viewer);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // SpeedButton1 moves one row down the visible chapter list, and SpeedButton2 moves one row up.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { NextChapter(1); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { NextChapter(-1); });
    top->addWidget(SpeedButton2);
    top->addWidget(SpeedButton1);
    viewerLayout->addLayout(top);
    SynEdit1 = new QTextEdit(viewer);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setReadOnly(true);
    // A plain-text view would ignore the viewer's line spacing; text still goes in only as plain.
    SynEdit1->setAcceptRichText(false);
    viewerLayout->addWidget(SynEdit1, 1);
    lowerLayout->addWidget(viewer, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    TChapterDownloader* d = m_downloader.get();
    connect(d, &TChapterDownloader::chapterAdded, this, &TDownloadPage::AddDownloadChapter);
    connect(d, &TChapterDownloader::chaptersListed, this,
        [this](TSearchObj*, int count) { SetChapterCaption(count); });
    connect(d, &TChapterDownloader::chapterProgress, this, &TDownloadPage::ShowChapterProgress);
    connect(d, &TChapterDownloader::chapterStateChanged, this, &TDownloadPage::ChapterStateChanged);
    // The retry count goes to the note column, for example "错误，重试2" on the second retry.
    connect(d, &TChapterDownloader::chapterRetry, this, [this](TSearchChapter* chapter, int retry) {
        if (QTreeWidgetItem* row = ChapterRow(chapter))
            row->setText(5, QStringLiteral("错误，重试%1").arg(retry));
    });
    connect(d, &TChapterDownloader::bookStateChanged, this, &TDownloadPage::ShowBookState);
    connect(d, &TChapterDownloader::bookFinished, this, [this](TSearchObj*) { UpdateTextActions(); });
    connect(d, &TChapterDownloader::status, this, &TDownloadPage::status);
    // Sets the actions' enabled state before any book has been selected.
    UpdateTextActions();
}

TDownloadPage::~TDownloadPage()
{
    // m_books is declared after m_downloader, so the books are destroyed first. Stopping all
    // downloads here keeps the downloader away from books that have already been freed.
    m_downloader->StopAll();
}

QTreeWidgetItem* TDownloadPage::BookRow(const TSearchObj* book) const
{
    // This is a linear scan by pointer. It returns null when the book has no row, and the signal
    // handlers then skip the update.
    for (int i = 0; i < LV_S->topLevelItemCount(); ++i)
        if (RowObject<TSearchObj>(LV_S->topLevelItem(i)) == book)
            return LV_S->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TDownloadPage::ChapterRow(const TSearchChapter* chapter) const
{
    for (int i = 0; i < LV_D->topLevelItemCount(); ++i)
        if (RowObject<TSearchChapter>(LV_D->topLevelItem(i)) == chapter)
            return LV_D->topLevelItem(i);
    return nullptr;
}

TSearchObj* TDownloadPage::FindDownloadBook(const AnsiString& url) const
{
    // Addresses are compared without regard to case, and the first match is returned.
    for (const auto& book : m_books)
        if (AnsiSameText(book->Url, url))
            return book.get();
    return nullptr;
}

TSearchObj* TDownloadPage::SelectedBook() const
{
    const QList<QTreeWidgetItem*> rows = LV_S->selectedItems();
    // With several rows selected, only the first one counts.
    return rows.isEmpty() ? nullptr : RowObject<TSearchObj>(rows.first());
}

void TDownloadPage::AdoptBook(std::unique_ptr<TSearchObj> chosen, const QString& keyword)
{
    // A null book, for example when the search dialog was cancelled, changes nothing.
    if (!chosen)
        return;
    TSearchObj* book = FindDownloadBook(chosen->Url);
    // An address already in the list reuses that book, so the list never holds two rows for the
    // same address.
    if (book) {
        const TSearchObj* before = SelectedBook();
        LV_S->setCurrentItem(BookRow(book));
        // A changed selection has shown the book already.
        if (SelectedBook() == before)
            BookClicked();
    } else {
        // The copy takes the chosen book's title, address and keyword, and the page then owns it.
        // Its row starts in state bsReady, and its pointer stays valid for as long as the element
        // stays in m_books.
        auto added = std::make_unique<TSearchObj>(ToAnsi(keyword));
        added->Keyword = chosen->Keyword;
        added->Title = chosen->Title;
        added->Url = chosen->Url;
        book = added.get();
        auto* row = new QTreeWidgetItem(
            LV_S, { FromAnsi(book->Title), FromAnsi(BookStateName(bsReady)), FromAnsi(book->Url) });
        row->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(book)));
        m_books.push_back(std::move(added));
        LV_S->setCurrentItem(row);
    }
    // Focus is only moved to the list while the page is visible.
    if (LV_S->isVisible())
        LV_S->setFocus();
    // Both branches go on to StartBookDownload. For a book that is already listed, its CheckStart
    // decides whether it is busy, asks before a redownload or may start.
    StartBookDownload(book);
}

void TDownloadPage::SetChapterCaption(int count)
{
    // A negative count gives the plain caption. Twelve chapters give "章节标题 [共12章]". Both chapter
    // lists get the caption, so switching between them keeps it.
    const QString caption
        = count < 0 ? QStringLiteral("章节标题") : QStringLiteral("章节标题 [共%1章]").arg(count);
    LV_C->headerItem()->setText(0, caption);
    LV_D->headerItem()->setText(0, caption);
}

void TDownloadPage::StartBookDownload(TSearchObj* book)
{
    // The caption is reset before the check, even when the start is refused. The count only comes
    // back with chaptersListed or the next book click.
    SetChapterCaption(-1);
    // BusyOther warns that another book is downloading. BusySame quietly ignores a second start of
    // the current book. AskRedownload starts again only after the answer 是.
    switch (m_downloader->CheckStart(book)) {
    case TChapterDownloader::StartCheck::BusyOther:
        AppMessageBox(m_downloader->BusyWarning(), kMbOk | kMbIconWarning);
        return;
    case TChapterDownloader::StartCheck::BusySame:
        return;
    case TChapterDownloader::StartCheck::AskRedownload:
        if (AppMessageBox(QStringLiteral("[ %1 ]已经完成， 要重新下载吗？").arg(FromAnsi(book->Title)),
                kMbYesNo | kMbIconQuestion)
            != kIdYes)
            return;
        break;
    case TChapterDownloader::StartCheck::Ready:
        break;
    }
    // Both lists are emptied before the download starts, so the rows from chapterAdded are the
    // only rows in LV_D. LV_D takes LV_C's place.
    LV_D->clear();
    LV_C->clear();
    LV_C->hide();
    LV_D->show();
    m_downloader->StartBookDownload(book);
    UpdateTextActions();
}

void TDownloadPage::ShowBookState(TSearchObj* book)
{
    if (QTreeWidgetItem* row = BookRow(book))
        row->setText(1, FromAnsi(BookStateName(book->DownloadState)));
    UpdateTextActions();
}

// Rows are appended in the order in which the signals arrive, and every cell except the title
// starts empty. The progress and state handlers fill them in later.
void TDownloadPage::AddDownloadChapter(TSearchObj*, TSearchChapter* chapter)
{
    auto* row = new QTreeWidgetItem(
        LV_D, { FromAnsi(chapter->Title), QString(), QString(), QString(), QString(), QString() });
    row->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(chapter)));
}

void TDownloadPage::ShowChapterProgress(TSearchChapter* chapter)
{
    QTreeWidgetItem* row = ChapterRow(chapter);
    if (!row)
        return;
    // The size, the byte position and the percentage all come from the same Position() and Size(),
    // so the three cells agree.
    row->setText(2, ChapterSizeText(chapter->Position(), chapter->Size()));
    row->setText(3, QString::number(chapter->Position()));
    row->setText(4, ChapterPercentText(chapter->Position(), chapter->Size()));
}

void TDownloadPage::ChapterStateChanged(TSearchChapter* chapter)
{
    if (QTreeWidgetItem* row = ChapterRow(chapter))
        row->setText(1, FromAnsi(ChapterStateName(chapter->State())));
}

// The viewer is cleared first, so no selection leaves it blank. A downloading book shows the live
// LV_D rows. Any other book rebuilds LV_C from its own chapter list.
void TDownloadPage::BookClicked()
{
    TSearchObj* book = SelectedBook();
    SynEdit1->clear();
    pnl_Chapter->clear();
    if (!book)
        return;
    SetChapterCaption(int(book->Chapters()->Count()));
    pnl_Chapter->setText(FromAnsi(book->Title));
    LV_C->clear();
    if (book->DownloadState == bsDownloading) {
        LV_C->hide();
        LV_D->show();
        return;
    }
    for (qsizetype i = 0; i < book->Chapters()->Count(); ++i) {
        TSearchChapter* chapter = book->Chapters()->Item(i);
        auto* row = new QTreeWidgetItem(LV_C, { FromAnsi(chapter->Title) });
        row->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(chapter)));
    }
    LV_D->hide();
    LV_C->show();
}

void TDownloadPage::ShowChapter(QTreeWidgetItem* row)
{
    const TSearchChapter* chapter = RowObject<TSearchChapter>(row);
    if (!chapter)
        return;
    pnl_Chapter->setText(FromAnsi(chapter->Title));
    // A finished chapter shows its content. Any other state shows its state name followed by
    // "...".
    SynEdit1->setPlainText(chapter->State() == csDone
            ? FromAnsi(chapter->Content)
            : FromAnsi(ChapterStateName(chapter->State())) + QStringLiteral("..."));
}

void TDownloadPage::NextChapter(int step)
{
    // isVisibleTo(this) is used instead of isVisible, so the right list is chosen even while the
    // page itself is hidden.
    QTreeWidget* list = LV_D->isVisibleTo(this) ? LV_D : LV_C;
    const int selected = SelectedRow(list);
    if (selected < 0)
        return;
    const int index = selected + step;
    // Steps that leave the list are ignored. From row 0, a step of -1 gives -1 and does nothing,
    // and from the last row a step of +1 does nothing.
    if (index < 0 || index >= list->topLevelItemCount())
        return;
    // The selection shows the chapter.
    list->setCurrentItem(list->topLevelItem(index));
    list->setFocus();
}

QString TDownloadPage::DownloadedTextPath() const
{
    return m_downloader->DownloadedTextPath(SelectedBook());
}

void TDownloadPage::StopBookDownload()
{
    TSearchObj* book = SelectedBook();
    // This stops only when the selected book is the one downloading. With another book selected,
    // the press does nothing apart from the refresh below.
    if (book && m_downloader->Busy() && m_downloader->CurrentDownload() == book)
        m_downloader->StopBookDownload();
    UpdateTextActions();
}

void TDownloadPage::UpdateTextActions()
{
    const TSearchObj* selected = SelectedBook();
    AStopDownload->setEnabled(
        selected && m_downloader->Busy() && m_downloader->CurrentDownload() == selected);
    // All four text actions share one state: they are enabled exactly when the downloader names a
    // text file for the selected book.
    const bool enabled = !DownloadedTextPath().isEmpty();
    m_actions.ApplyEnabled({ { "AOpendownloadbook", enabled }, { "AMakeDownloadBook", enabled },
        { "AOpendownloadTxt", enabled }, { "ASaveDownloadtxt", enabled } });
}

void TDownloadPage::OpenDownloadBook()
{
    const QString path = DownloadedTextPath();
    // The file can be missing even though the path is not empty, and then nothing happens.
    if (!path.isEmpty() && QFile::exists(path))
        OpenWithMaker(path, false);
}

void TDownloadPage::MakeDownloadBook()
{
    const QString path = DownloadedTextPath();
    if (!path.isEmpty() && QFile::exists(path))
        RunProgram(kProgramMaker, QStringList { path });
}

void TDownloadPage::OpenDownloadTxt()
{
    const QString path = DownloadedTextPath();
    // Tests may clear OpenFileWithDesktop. An empty function is skipped instead of called.
    if (!path.isEmpty() && QFile::exists(path) && OpenFileWithDesktop)
        OpenFileWithDesktop(path);
}

void TDownloadPage::SaveDownloadTxt()
{
    const QString path = DownloadedTextPath();
    if (path.isEmpty() || !QFile::exists(path))
        return;
    // The file dialog asks before it replaces a file.
    QString target = AskSaveFileName(
        this, QStringLiteral("另存下载的文本"), QFileInfo(path).fileName(), QStringLiteral("*.txt (*.txt)"));
    if (target.isEmpty())
        return;
    // A name without a suffix gets ".txt". For example, "书" becomes "书.txt".
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".txt");
    // Saving onto the source itself is skipped, because the remove below would delete the only
    // copy before it is copied.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return;
    // QFile::copy refuses to overwrite an existing file, so the target is removed first. The file
    // dialog has already asked about replacing it.
    QFile::remove(target);
    if (!QFile::copy(path, target))
        AppMessageBox(QStringLiteral("无法保存 %1").arg(target), kMbOk | kMbIconError);
}

// Returns false only when downloads are running, the session is not ending, and the answer is
// anything other than 是.
bool TDownloadPage::ConfirmStopDownloads()
{
    // At the session's end no one answers: the downloads stop as after "是".
    if (m_downloader->RunningThreads() > 0 && !TavioApplication::SessionEnding()
        && AppMessageBox(QStringLiteral("还有正在下载的任务，真的要退出吗？"), kMbYesNo | kMbIconQuestion)
            != kIdYes)
        return false;
    ShowInfoWindow(QStringLiteral("退出，关闭下载任务..."));
    // Lets the info window paint before StopAll runs, while user input stays blocked.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_downloader->StopAll();
    CloseInfoWindow();
    return true;
}
