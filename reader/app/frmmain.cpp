#include "frmmain.h"

#include "annotationeditor.h"
#include "readerannotations.h"

#include "autopageturn.h"
#include "bookclose.h"
#include "bookexports.h"
#include "bookpictures.h"
#include "bookqueryrows.h"
#include "bookrenderinputs.h"
#include "bottombar.h"
#include "espeakengine.h"
#include "frmcovertemplate.h"
#include "frminfo.h"
#include "frmlogo.h"
#include "frmmag.h"
#include "frmsearch.h"
#include "frmset.h"
#include "graphics.h"
#include "guiinit.h"
#include "handoff.h"
#include "inifile.h"
#include "jigsawgame.h"
#include "jigsawpicture.h"
#include "messagebox.h"
#include "musicui.h"
#include "pagegeometry.h"
#include "pageview.h"
#include "pageviewsettings.h"
#include "programstart.h"
#include "programtable.h"
#include "qvhotbutton.h"
#include "readerbookmarks.h"
#include "readerbottombar.h"
#include "readerclock.h"
#include "readercontents.h"
#include "readerdialogs.h"
#include "readerpanels.h"
#include "readertray.h"
#include "rollview.h"
#include "settings.h"
#include "speechcontroller.h"
#include "speechui.h"
#include "startup.h"
#include "textmodeeditor.h"
#include "viewlayout.h"
#include "websitebar.h"

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

namespace {

constexpr int kActionUpdateMs = 200;

// A new mail to the web site's support address; nothing without a web host.
void SendSupportMail()
{
    const QString host = HomePageUrl().host();
    if (!host.isEmpty())
        OpenMailAddress(QUrl(QStringLiteral("mailto:webmaster@") + host));
}

// The book panel pnl_main: the page box between the edge strips, on the colour of the paper's
// outer edge.
class TPagePanel : public QWidget
{
public:
    explicit TPagePanel(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QColor colour = WallpaperBackgroundColour();
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), colour);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (onResize)
            onResize();
    }
};

// The actions of the page view that go into the window's menus and rules.
const char* const kPageViewActions[] = { "ANextPage", "APriorpage", "AHomepage", "AEndpage", "ANextTenpage",
    "APriorTenpage", "AReturnPage", "Aup", "ADown", "ATextMode", "ACopytoBrd" };
// The view's reading aids, in the window's "工具" menu.
const char* const kPageViewTools[] = { "AMag", "AFlashlight" };

// The caption strip over the pages: black at alpha 50.
class TCaptionStrip : public QWidget
{
public:
    explicit TCaptionStrip(QWidget* parent)
        : QWidget(parent)
    {
    }
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<bool()> canDrag;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 50));
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(
            rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, window()->windowTitle());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (onClick)
            onClick();
        if (canDrag && canDrag()) {
            QWindow* handle = window()->windowHandle();
            m_manual = !(handle && handle->startSystemMove());
            m_offset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Without a window manager the system move is refused: move by hand.
        if (m_manual && (event->buttons() & Qt::LeftButton))
            window()->move(event->globalPosition().toPoint() - m_offset);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_manual = false; }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (onDoubleClick)
            onDoubleClick();
    }

private:
    bool m_manual = false;
    QPoint m_offset;
};

QColor ColourFromRgbText(const AnsiString& text, const QColor& fallback)
{
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 3)
        return fallback;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return fallback;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// One plain file-name filter and default extension for the save dialogs.
QString WithExtension(QString path, const QString& extension)
{
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += extension;
    return path;
}

// Compaction questions through the reader's own prompt.
class WindowCompactUi : public CompactUi
{
public:
    explicit WindowCompactUi(QWidget* parent)
        : m_parent(parent)
    {
    }
    bool AskCompact(bool& dontAskAgain) override
    {
        if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
            const int button = answers->answerMessage(QStringLiteral("提示"), CompactPromptText(), kMbYesNo);
            dontAskAgain = false;
            return button == kIdYes;
        }
        TFrm_prompt prompt(CompactPromptText(), m_parent);
        const bool yes = prompt.exec() == QDialog::Accepted;
        dontAskAgain = prompt.DontAskAgain();
        return yes;
    }
    void ShowNotice() override
    {
        ShowInfoWindow(CompactNoticeText());
        PumpBusyEvents();
    }
    void CloseNotice() override { CloseInfoWindow(); }

private:
    QWidget* m_parent;
};

} // namespace

TFrm_main::TFrm_main(const QString& startPath, bool exeBook, QWidget* parent)
    : QWidget(parent)
    , m_startPath(startPath)
    , m_exeBookRequested(exeBook)
    , m_session(m_document.Session())
    , m_renderer(m_document.Renderer())
{
    setObjectName(QStringLiteral("Frm_main"));
    // The window is the book (or the desk under it); the caption strip moves it.
    setWindowFlag(Qt::FramelessWindowHint);
    m_session.setUi(this);
}

TFrm_main::~TFrm_main()
{
    // Closing the widget moves the focus: the rules must not run on a half-destroyed window.
    disconnect(m_focusWatch);
    if (m_handOff)
        m_handOff->close();
    if (m_music)
        m_music->BookClosing();
    m_session.CloseBook();
    CloseInfoWindow();
    if (!m_exeBookPath.isEmpty()) {
        QFile::remove(m_exeBookPath);
        if (!m_extractFolder.isEmpty())
            QDir(m_extractFolder).removeRecursively();
    }
}

bool TFrm_main::FormCreate()
{
    // A start book the reader cannot read ends it before the tray, the sound output and the
    // window parts are made for nothing (a sound connection torn down while it is still being
    // made can abort the program as it ends).
    const bool startBook = !m_exeBookRequested && IsBookFile(m_startPath);
    if (startBook && RefuseUnreadableBook(m_startPath)) {
        QuitReader();
        return false;
    }

    // Whether page-turn sounds and music have a device to play on.
    m_soundAvailable = !QMediaDevices::audioOutputs().isEmpty();

    // Caption and font.
    setWindowTitle(QStringLiteral("Tavio"));
    setFont(QApplication::font());

    // Actions, chrome and the bottom bar; the dark window colour behind the book.
    BuildActions();
    BuildChrome();
    m_bottomBar->LoadBottombarMenu();
    m_bottomBar->LoadBottombarPicture();
    m_bookOpen = false;
    m_session.PrepareWorkQuery();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(48, 48, 48));
    setPalette(palette);
    setAutoFillBackground(true);

    // Skin colours, and the hints drawn in them.
    ReadSkinColours();
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, HintColor);
    tips.setColor(QPalette::ToolTipText, HintTextColor);
    QToolTip::setPalette(tips);
    m_bottomBar->SetHotColor(BackColor);

    m_tray->Start();

    // An EXE book is extracted into a private folder of this run.
    QString bookToOpen;
    if (m_exeBookRequested) {
        CleanStaleExtractFolders(ExtractFoldersParent());
        m_extractFolder = MakeExtractFolder(ExtractFoldersParent());
        const QString extracted = m_extractFolder.isEmpty() ? QString::fromLatin1(kExtractExeBookQuit)
                                                            : ExtractExeBook(m_startPath, m_extractFolder);
        if (extracted == QLatin1String(kExtractExeBookQuit) || extracted.isEmpty()) {
            ::ShowMessage(QStringLiteral("Open error,quit."));
            QuitReader();
            return false;
        }
        m_exeBookPath = extracted;
        m_document.setExeBookMode(true);
        bookToOpen = extracted;
    } else {
        bookToOpen = m_startPath;
        CreateDataFolders();
    }

    // The book to open.
    if (IsBookFile(bookToOpen)) {
        if ((!startBook && RefuseUnreadableBook(bookToOpen)) || !OpenBookFile(bookToOpen)) {
            QuitReader();
            return false;
        }
    }

    // View settings.
    ApplyClockSettings();
    m_speechUi->StartUp(m_soundAvailable);
    if (QAction* wallpaper = Action("ANoWallpaper"))
        wallpaper->setChecked(!TavioSet.ShowWallpaper);

    // The hand-off endpoint: other readers hand their books to this window.
    m_handOff = new HandOffServer(this);
    m_handOff->listen(kProgramReader);
    connect(m_handOff, &HandOffServer::copyDataReceived, this,
        [this](int code, const AnsiString& text) { WMCopyData(code, text); });
    connect(m_handOff, &HandOffServer::closeRequested, this, [this] { close(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        m_quitFlag = true;
        close();
    });

    m_actionTimer = new QTimer(this);
    m_actionTimer->setInterval(kActionUpdateMs);
    connect(m_actionTimer, &QTimer::timeout, this, &TFrm_main::ApplicationEvents1ActionUpdate);
    m_actionTimer->start();
    ApplicationEvents1ActionUpdate();

    if (!m_bookOpen)
        LayoutPageViewImpl(TavioSet.FullScreen, false);
    m_focusWatch
        = connect(qApp, &QApplication::focusChanged, this, [this] { ApplicationEvents1ActionUpdate(); });
    Button1->setFocus();
    return true;
}

void TFrm_main::QuitReader(int exitCode)
{
    m_quitRequested = true;
    m_exitCode = exitCode;
    move(200000, y());
    hide();
    // Before the event loop runs, exit() would be lost: main tests QuitRequested() too.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFrm_main::ReportOpened(const QString& path) const
{
    // Process tests watch which books a reader opened.
    const QByteArray log = qgetenv("TAVIO_READER_OPEN_LOG");
    if (log.isEmpty())
        return;
    QFile file(QFile::decodeName(log));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QFile::encodeName(path) + '\n');
}

bool TFrm_main::OpenBookFile(QString path)
{
    // The extraction thread reads the book being left: it ends before the book closes.
    if (m_music)
        m_music->BookClosing();
    bool opened = false;
    {
        MainThreadBusyScope busy;
        opened = m_document.Open(path, m_bookmarks->PutAwayRibbon(true));
    }
    const auto notOpened = [this] {
        m_bookOpen = false;
        m_bookPath.clear();
        m_view->closeBook();
        update();
        return false;
    };
    m_bookOpen = opened;
    if (!opened)
        return notOpened();
    m_bookPath = m_document.Path();
    try {
        m_speech->SetTextBook(m_session.BookRecord().BookType == 0);
        m_websites->setRightToLeft(m_session.BookRecord().RightTurn);
        m_music->BookOpened();
        m_bottomBar->HotButton(hbMusic)->setEnabled(true);
        m_session.PrepareWorkQuery();
        m_tray->SetBookTitle(m_session.GetBookTitle());
        ShowFirstSpread();
    } catch (const BookDbError& error) {
        // The page list read, but the book's other tables do not: the same as a book that
        // does not open.
        qWarning() << "book not opened:" << error.what();
        m_document.Discard();
        ShowError(A("非Tavio书本格式。"));
        return notOpened();
    }
    ReportOpened(path);
    return true;
}

bool TFrm_main::RefuseUnreadableBook(const QString& path)
{
    const AnsiString problem = BookOpenProblem(path);
    if (problem.isEmpty())
        return false;
    ShowError(problem);
    return true;
}

void TFrm_main::BookRecordRead(const TBookRecord&)
{
    if (QAction* text = Action("AExportText"))
        text->setVisible(m_session.BookRecord().ExportTextVisible());
}

void TFrm_main::ApplyBookLook()
{
    TFrameSettings settings;
    settings.pageRollExpand = TavioSet.pageRollExpand;
    settings.lampMode = TavioSet.LampMode;
    settings.sameBookEdge = TavioSet.SameBookedge;
    settings.bookEdgeThickness = TavioSet.BookEdgeThickNess;
    settings.showBookSolid = TavioSet.ShowBooksolid;
    settings.showWallpaper = TavioSet.ShowWallpaper;
    settings.fullScreen = TavioSet.FullScreen;
    m_renderer.setMessageSink([this](const QString&) { ReportPageCannotOpen(); });
    m_document.LoadLook(settings, GetAppFolder(),
        [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; });
    m_edges = m_document.Edges();
    static_cast<TPagePanel*>(pnl_main)->colour = m_edges.panelColour;
    m_wallpaperBlob = m_document.WallpaperBlob();
    m_wallpaperFile = m_document.WallpaperFile();
    m_view->setZoom(m_zoom);
    ApplyTavioSettings(*m_view);
}

bool TFrm_main::PrepareView()
{
    if (!m_bookOpen || !m_session.PageRowsOpen())
        return false;
    ApplyBookLook();
    m_view->setDoublePage(m_doublePage);
    m_view->setBook(&m_renderer, m_session);
    return m_view->bookOpen();
}

void TFrm_main::ReloadBookLook()
{
    if (!m_view->bookOpen())
        return;
    ApplyBookLook();
    LayoutPageView(TavioSet.FullScreen);
}

bool TFrm_main::RenderSpreadAt(int position)
{
    if (!PrepareView())
        return false;
    return m_view->ShowPage(position - m_view->navigator().frontPageCount());
}

void TFrm_main::ShowFirstSpread()
{
    if (!PrepareView())
        return;
    // Sized for the new book first, so that its first spread is drawn once, at its zoom.
    LayoutPageViewImpl(TavioSet.FullScreen, false);
    const qint32 last = m_document.LastReadPage();
    if (last == kNeverReadPage || !m_view->ShowPage(last))
        m_view->ShowPage(1 - m_view->navigator().frontPageCount());
    m_view->navigator().ForgetReturnPage();
}

void TFrm_main::ReportPageCannotOpen()
{
    // Shown once the page change has unwound, and once however many reads of it failed.
    if (m_pageErrorPending)
        return;
    m_pageErrorPending = true;
    QTimer::singleShot(0, this, [this] {
        ::ShowMessage(PageOpenErrorText());
        m_pageErrorPending = false;
    });
}

bool TFrm_main::ShowPage(int pageNumber)
{
    return m_view->bookOpen() && m_view->ShowPage(pageNumber);
}

const QImage& TFrm_main::ShownSpread() const
{
    return m_view->ShownSpread();
}

void TFrm_main::SaveLastRead()
{
    m_document.SaveLastRead();
}

void TFrm_main::AGotoLastReadExecute()
{
    if (!m_bookOpen)
        return;
    const qint32 page = m_document.LastReadPage();
    if (page != kNeverReadPage)
        ShowPage(page);
}

void TFrm_main::WMCopyData(int code, const AnsiString& text)
{
    if (code != 0)
        return;
    try {
        const QString path = FromAnsi(text);
        SaveLastRead();
        const bool modal = FindModalForm() != nullptr || MainThreadBusy();
        switch (DecideHandOff(modal, IsBookFile(path))) {
        case HandOffAction::RaiseAndPassToMaker:
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
            ::OpenWithMaker(path, false);
            break;
        case HandOffAction::OpenBook:
            if (RefuseUnreadableBook(path))
                break;
            if (!OpenBookFile(path)) {
                QuitReader();
                return;
            }
            if (isMinimized())
                showNormal();
            show();
            raise();
            activateWindow();
            break;
        case HandOffAction::Ignore:
            break;
        }
    } catch (const std::exception&) {
        ::ShowMessage(QStringLiteral("wmcopyError."));
    }
}

bool TFrm_main::FormCloseQuery()
{
    if (m_tray->IconShown() && !m_quitFlag) {
        if (QAction* hide = Action("ASyshide"); hide && hide->isEnabled())
            hide->trigger();
        return false;
    }
    if (MainThreadBusy())
        return false; // long work is running under the pop-up
    if (TavioSet.QueryClose
        && AppMessageBox(QStringLiteral("确信要退出吗?"), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;

    if (m_actionTimer)
        m_actionTimer->stop();
    if (m_music)
        m_music->BookClosing();
    if (m_bookOpen) {
        // The view's cursor stands on the session's pages query: it goes first, before hiding
        // runs the action rules, which ask the view about the shown pages.
        m_view->closeBook();
        // Taken while the ribbon is still on screen: hiding the window hides it too.
        const std::optional<QPointF> ribbonPlace = m_bookmarks->PutAwayRibbon(true);
        // Compaction takes a while: the window goes before it.
        if (!ExeBookMode())
            hide();
        WindowCompactUi ui(this);
        MainThreadBusyScope busy;
        m_document.Close(&ui, ribbonPlace);
        m_bookOpen = false;
        SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);
    }
    if (ExeBookMode())
        QFile::remove(m_exeBookPath);
    return true;
}

void TFrm_main::SavePageState(bool freeAnnotations)
{
    m_session.SavePageState(freeAnnotations, m_bookmarks->PutAwayRibbon(freeAnnotations));
}

void TFrm_main::closeEvent(QCloseEvent* event)
{
    if (m_speech)
        m_speech->StopIfSpeaking();
    if (m_quitRequested) {
        event->accept();
        return;
    }
    if (FormCloseQuery()) {
        event->accept();
        QCoreApplication::exit(0);
    } else {
        event->ignore();
    }
}

void TFrm_main::LeaveSinglePageMode()
{
    if (m_doublePage)
        return;
    m_zoom = m_keptZoom;
    m_doublePage = true;
    m_view->setDoublePage(true);
    pnl_s->hide();
    if (QAction* turn = Action("APageModeTurn")) {
        turn->setText(QStringLiteral("单页模式"));
        turn->setToolTip(turn->text());
    }
}

void TFrm_main::ASysClose()
{
    if (m_doublePage) {
        close();
        return;
    }
    QAction* turn = Action("APageModeTurn");
    if (turn && turn->isEnabled())
        APageModeTurn();
}

void TFrm_main::ShowAsSet()
{
    LayoutPageViewImpl(TavioSet.FullScreen, false);
    show();
    raise();
    activateWindow();
}

void TFrm_main::ASysFullScreen()
{
    TavioSet.FullScreen = !TavioSet.FullScreen;
    // Back to the spread; LayoutPageView draws it at the new size.
    LeaveSinglePageMode();
    LayoutPageView(TavioSet.FullScreen);
}

void TFrm_main::AOpenbookfromDialog()
{
    const QString path = AskOpenFileName(
        this, QStringLiteral("请打开Tavio书"), QString(), QStringLiteral("Tavio书 (*.pfq *.lhh)"));
    if (path.isEmpty())
        return;
    if (!IsBookFile(path)) {
        ::ShowMessage(QStringLiteral("不能打开本书，因为不是Tavio书籍格式"));
        return;
    }
    if (RefuseUnreadableBook(path))
        return;
    if (!OpenBookFile(path)) {
        ::ShowMessage(QStringLiteral("不能打开本书!"));
        QuitReader();
    }
}

void TFrm_main::AExportText()
{
    if (!m_bookOpen)
        return;
    int format = 0;
    if (ScopedDialogAnswers::Current() == nullptr) {
        TFrm_ExportTxt dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        format = dialog.Format();
    }
    const QString folder
        = QDir(GetAppFolder()).filePath(FromAnsi(m_session.GetBookTitle()) + QStringLiteral(".txt"));
    const QString file = WithExtension(
        AskSaveFileName(this, QStringLiteral("导出全部文本"), folder, QStringLiteral("*.txt")),
        QStringLiteral(".txt"));
    if (file.isEmpty())
        return;
    if (!WriteExportFile(file, m_document.TextExport(format)))
        AppMessageBox(QStringLiteral("不能写入文件") + file, kMbIconError);
}

void TFrm_main::AExportCover()
{
    if (!m_bookOpen)
        return;
    const QByteArray cover = m_document.CoverBytes();
    if (cover.isEmpty())
        return;
    const QString file
        = WithExtension(AskSaveFileName(this, QStringLiteral("导出封面"), QString(), QStringLiteral("*.jpg")),
            QStringLiteral(".jpg"));
    if (!file.isEmpty() && !SavePictureAsJpeg(cover, file))
        AppMessageBox(PictureOpenErrorText(), kMbIconError);
}

void TFrm_main::AExportPaper()
{
    if (!m_bookOpen)
        return;
    const QImage paper = m_renderer.paper();
    if (paper.isNull())
        return;
    const QString file
        = WithExtension(AskSaveFileName(this, QStringLiteral("导出纸张"), QString(), QStringLiteral("*.jpg")),
            QStringLiteral(".jpg"));
    if (!file.isEmpty() && !SaveBitmapAsJpeg(paper, file))
        AppMessageBox(QStringLiteral("不能写入文件") + file, kMbIconError);
}

void TFrm_main::AExportWallpaper()
{
    if (!m_bookOpen)
        return;
    const QByteArray wallpaper = m_document.WallpaperBytes();
    if (wallpaper.isEmpty()) {
        ::ShowMessage(NoWallpaperText());
        return;
    }
    const QString file
        = WithExtension(AskSaveFileName(this, QStringLiteral("导出桌布"), QString(), QStringLiteral("*.jpg")),
            QStringLiteral(".jpg"));
    if (!file.isEmpty() && !SavePictureAsJpeg(wallpaper, file))
        AppMessageBox(PictureOpenErrorText(), kMbIconError);
}

void TFrm_main::ASelectCover()
{
    if (!m_bookOpen || ExeBookMode())
        return;
    const QString file = AskOpenFileName(this, QStringLiteral("选择封面"),
        QDir(GetAppFolder()).filePath(QStringLiteral("Wallpaper")), QStringLiteral("图片 (*.jpg *.gif)"));
    if (file.isEmpty())
        return;
    if (AppMessageBox(QStringLiteral("将改变原来的封面，确认吗？"), kMbYesNo | kMbIconQuestion) != kIdYes
        || !QFileInfo(file).isFile())
        return;
    const TReplaceCoverResult result = m_document.ReplaceBookCover(file);
    if (result.size < 0) {
        AppMessageBox(
            result.message.isEmpty() ? QStringLiteral("改变封面出错") : result.message, kMbIconWarning);
        return;
    }
    if (result.closeBook) {
        ::ShowMessage(result.message);
        close();
        return;
    }
    RenderSpreadAt(m_position);
}

void TFrm_main::ASelectCoverFromTemp()
{
    if (!m_bookOpen || ExeBookMode())
        return;
    // An old cover file (an earlier dialog, the maker) must not become this book's cover.
    QFile::remove(CoverOutputPath());
    TFrm_CoverTemplate dialog(this);
    dialog.LoadTemplateList(QDir(GetAppFolder()).filePath(QStringLiteral("Cover")));
    dialog.Edt_title->setText(FromAnsi(m_session.ReadBookValue("title", bvkText).toByteArray()));
    dialog.edt_writer->setText(FromAnsi(m_session.ReadBookValue("writer", bvkText).toByteArray()));
    dialog.Edt_maker->setText(FromAnsi(m_session.ReadBookValue("maker", bvkText).toByteArray()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (AppMessageBox(QStringLiteral("将改变原来的封面，确认吗？"), kMbYesNo | kMbIconQuestion) != kIdYes
        || dialog.SelectedTemplate() == nullptr)
        return;
    TReplaceCoverResult result;
    if (QFileInfo(CoverOutputPath()).isFile())
        result = m_document.ReplaceBookCover(CoverOutputPath());
    if (result.size < 0) {
        AppMessageBox(
            result.message.isEmpty() ? QStringLiteral("改变封面出错") : result.message, kMbIconWarning);
        return; // a refused cover leaves the book's texts too
    }
    m_session.WriteBookValue("writer", ToAnsi(dialog.edt_writer->text()), bvkText);
    m_session.WriteBookValue("maker", ToAnsi(dialog.Edt_maker->text()), bvkText);
    m_session.WriteBookValue("title", ToAnsi(dialog.Edt_title->text()), bvkText);
    if (result.closeBook) {
        ::ShowMessage(result.message);
        close();
        return;
    }
    RenderSpreadAt(m_position);
}

void TFrm_main::ApplicationEvents1ActionUpdate()
{
    TActionFacts facts;
    // The page box takes the keys as the focus keeper does.
    facts.F = (Button1 && Button1->hasFocus()) || (m_view && m_view->hasFocus())
        || (m_view && m_view->RollView()->hasFocus());
    facts.I = !(m_view && (m_view->cornerBusy() || m_view->dragging()));
    facts.S = TavioSet.FullScreen;
    facts.D = m_doublePage;
    facts.E = ExeBookMode();
    facts.P = m_position > 1;
    facts.showAssistLine = TavioSet.ShowAssistLine;
    facts.readingAloud = m_speech && !m_speech->settingsAllowed();
    facts.bookmarkCount = m_bookmarks ? m_bookmarks->Count() : 0;
    facts.ribbonShown = m_bookmarks && m_bookmarks->RibbonShown();
    facts.bookmarkSelected = m_bookmarks && m_bookmarks->SelectedRow() >= 0;
    facts.indexCount = m_contents ? m_contents->Count() : 0;
    facts.indexSelected = m_contents ? m_contents->SelectedRow() : -1;
    facts.textBook = m_bookOpen && m_session.BookRecord().BookType == 0;
    facts.returnPageExists = m_view && m_view->bookOpen() && m_view->navigator().hasReturnPage();
    facts.textPageShown = m_view && m_view->textPageShown();
    facts.playlistCount = m_music ? int(m_music->PlayList().size()) : 0;
    const QHash<QByteArray, TActionState> rules = ::ApplicationEvents1ActionUpdate(facts);
    m_actions.ApplyStates(rules);
    // The rules that name a control rather than an action.
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        if (m_actions.Action(it.key().constData()))
            continue;
        if (QWidget* control = findChild<QWidget*>(QString::fromLatin1(it.key()))) {
            control->setEnabled(it.value().enabled);
            if (control->isHidden() == it.value().visible)
                control->setVisible(it.value().visible);
        }
    }
    // Actions that change the book or start other programs do nothing without a book, and
    // are gone in EXE-book mode.
    for (const char* name : { "ASelectCover", "ASelectCoverFromTemp", "ABindra" })
        if (QAction* action = Action(name))
            action->setVisible(!facts.E);
    if (QAction* text = Action("AExportText"))
        text->setVisible(m_bookOpen && m_session.BookRecord().ExportTextVisible());
}

void TFrm_main::BuildActions()
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    const auto key = [](int k) { return QKeySequence(k); };
    m_actions.Add({
        { "AOpenbookfromDialog", S("打开书..."), {}, {}, [this] { AOpenbookfromDialog(); } },
        { "AGotoLastRead", S("上次阅读位置"), {}, {}, [this] { AGotoLastReadExecute(); } },
        { "AExportText", S("导出全部文本"), {}, {}, [this] { AExportText(); } },
        { "AExportCover", S("导出封面"), {}, {}, [this] { AExportCover(); } },
        { "AExportPaper", S("导出纸张"), {}, {}, [this] { AExportPaper(); } },
        { "AExportWallpaper", S("导出桌布"), {}, {}, [this] { AExportWallpaper(); } },
        { "AExportExeBook", S("导出Tavio E书"), {}, {},
            [this] {
                if (m_bookOpen)
                    RunReaderToolExport(m_bookPath);
            } },
        { "ABookproperty", S("属性"), {}, {},
            [this] {
                if (m_bookOpen)
                    RunReaderToolView(m_bookPath);
            } },
        { "ASelectCover", S("选择封面"), {}, {}, [this] { ASelectCover(); } },
        { "ASelectCoverFromTemp", S("封面模板"), {}, {}, [this] { ASelectCoverFromTemp(); } },
        { "ASysMin", S("最小化"), {}, {}, [this] { showMinimized(); } },
        { "ASysClose", S("关闭"), {}, key(Qt::Key_Escape), [this] { ASysClose(); } },
        { "ASysFullScreen", S("全屏"), {}, key(Qt::Key_F11), [this] { ASysFullScreen(); } },
        { "ABindra", S("做书"), {}, {},
            [] {
                const QString maker = ProgramExecutablePath(kProgramMaker, GetAppFolder());
                if (QFileInfo(maker).isExecutable())
                    QProcess::startDetached(maker, {});
            } },
        { "APembry", S("我的书柜"), {}, {}, [] { RunProgram(kProgramShell); } },
        { "ADict", S("查词典"), {}, key(Qt::Key_D),
            [this] {
                // The word selected in text mode, as one argument.
                const QString word
                    = m_view->textModeShown() ? m_view->TextEditor()->textCursor().selectedText() : QString();
                RunProgram(kProgramDictionary, word.isEmpty() ? QStringList() : QStringList { word });
            } },
        { "AGoHome", S("Tavio主页"), {}, {}, [] { OpenHomePage(); } },
        { "AGoBBS", S("Tavio论坛"), {}, {}, [] { OpenSitePage(QStringLiteral("/vq/bbs")); } },
        { "AHelp", S("帮助"), {}, {},
            [] { OpenSitePage(QStringLiteral("/vq/bbs/index.asp"), QStringLiteral("boardid=3")); } },
        { "ADownloadbook", S("下载更多书"), {}, {},
            [] { OpenSitePage(QStringLiteral("/vq/download/Download.asp")); } },
        { "AEmail", S("发送邮件..."), {}, {}, [] { SendSupportMail(); } },
        { "AAbout", S("关于"), {}, {}, [this] { ASysAbout(); } },
        { "ASysAbout", S("关于Tavio"), S("关于Tavio"), {}, [this] { ASysAbout(); } },
        { "ANoWallpaper", S("不显示桌布"), {}, {}, [this] { ASysNotShowWallpaper(); }, nullptr, true },
        { "ASelectWallpaper", S("选择桌布"), {}, {}, [this] { ASelectWallpaper(); } },
        { "ASelectPaper", S("选择纸张"), {}, {}, [this] { ASelectPaper(); } },
        { "ADownMoreResouce", S("下载更多桌布"), {}, {}, [] { OpenForumPage(); } },
        { "APageModeTurn", S("单页模式"), {}, key(Qt::Key_Return), [this] { APageModeTurn(); } },
        { "AFitPage", S("适应页面大小"), {}, {}, [this] { FitSinglePage(1); } },
        { "AFitWindowWidth", S("适应窗口宽度"), {}, {}, [this] { FitSinglePage(2); } },
        { "AFitWindowWidth2", S("部分适应窗口宽度"), {}, {}, [this] { FitSinglePage(4); } },
        { "AMag2", S("全书放大镜"), {}, {}, [this] { AMag2(); } },
        { "APintu", S("拼图"), {}, {}, [this] { APintu(); } },
        { "ASearch", S("查找文字"), {}, key(Qt::Key_F), [this] { ASearch(); } },
        { "AZoomin", S("放大"), {}, key(Qt::Key_BracketRight), [this] { AZoomin(); } },
        { "AZoomOut", S("缩小"), {}, key(Qt::Key_BracketLeft), [this] { AZoomOut(); } },
        { "ASysSet", S("设置"), {}, key(Qt::Key_S), [this] { ASysSet(false); } },
        { "AQuit", S("退出"), {}, {},
            [this] {
                m_quitFlag = true;
                close();
            } },
    });
    Action("APageModeTurn")->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });

    m_tray = new TReaderTray(this);
    m_tray->beforeHide = [this] {
        if (m_speech)
            m_speech->StopIfSpeaking();
        if (m_music)
            m_music->Action("AStopMedia")->trigger();
    };
    m_actions.Include(m_tray->Actions());
    QMenu* Pop_tray = m_tray->Pop_tray();
    Pop_tray->addAction(Action("ASysShow"));
    Pop_tray->addAction(Action("AOpenbookfromDialog"));
    Pop_tray->addAction(Action("ASysSet"));
    Pop_tray->addSeparator();
    Pop_tray->addAction(Action("AGoBBS"));
    Pop_tray->addAction(Action("AGoHome"));
    Pop_tray->addSeparator();
    Pop_tray->addAction(Action("AQuit"));
}

void TFrm_main::APintu()
{
    if (!m_bookOpen)
        return;
    // The game cuts the spread as shown; before the first turn there is none yet.
    const QImage shown = m_view->navigator().position() <= 1 ? QImage() : ShownSpread();
    const TBookRecord& record = m_session.BookRecord();
    ShowJigsawGame(this, shown, LoadJigsawCover(m_session.db, record.PageWidth, record.PageHeight));
}

void TFrm_main::BuildChrome()
{
    pb_bk = new TWallpaperBox(this);
    pb_bk->setObjectName(QStringLiteral("pb_bk"));
    auto* panel = new TPagePanel(this);
    panel->onResize = [this] { WindowLayout(); };
    pnl_main = panel;
    pnl_main->setObjectName(QStringLiteral("pnl_main"));
    pnl_main->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnl_main, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { ShowPopPage(pnl_main->mapToGlobal(pos)); });

    // The page box, under the caption strip and the bottom bar. Its actions are ruled and shown in
    // the menus with the window's; added to the window too, their keys work while the focus
    // keeper has the focus.
    m_view = new TPageView(pnl_main);
    m_view->setObjectName(QStringLiteral("PB"));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { ShowPopPage(m_view->mapToGlobal(pos)); });
    m_actions.Include(m_view->Actions());
    addActions(m_view->Actions().Actions());
    m_autoPage = new TAutoPageTurn(this, m_view);
    m_autoPage->beforeStart = [this] {
        if (m_mag)
            m_mag->close();
    };
    m_actions.Include(m_autoPage->Actions());
    // The view reads the pages through the book's queries, which close with the book.
    connect(&m_document, &TBookDocument::bookClosed, m_view, [this] { m_view->closeBook(); });
    m_annotations = new TReaderAnnotations(this, m_view, m_session, m_exeBookRequested);
    m_annotations->readingAloud = [this] { return m_speech && m_speech->state() != ssStopped; };
    m_actions.Include(m_annotations->Editor()->Actions());
    connect(m_view, &TPageView::pageCommentsRequested, this, [this] { m_annotations->LoadPageComments(); });
    connect(m_view, &TPageView::pageShown, this,
        [this](int position, const QString& box, const QString& count, int slider) {
            m_position = position;
            pnl_ToolbarBook->ShowPageNumber(box, count, slider);
            if (m_mag && m_mag->isVisible())
                m_mag->setSpread(ShownSpread());
        });
    connect(m_view, &TPageView::bookFrameChanged, this, [this](int) { DrawBookFrame(); });
    connect(m_view, &TPageView::savePageStateRequested, this,
        [this](bool freeAnnotations) { SavePageState(freeAnnotations); });
    connect(m_view, &TPageView::messageShown, this, [](const QString& text) { ::ShowMessage(text); });
    connect(m_view, &TPageView::autoPageStopRequested, this, [this] { m_autoPage->StopAutoPage(); });
    connect(m_view, &TPageView::pageCannotOpen, this, [this] { ReportPageCannotOpen(); });
    // The page keys are off while a corner is in hand; a key pressed right after it is let go
    // must not wait for the rules' next tick.
    connect(m_view, &TPageView::cornerReleased, this, &TFrm_main::ApplicationEvents1ActionUpdate);
    connect(m_view, &TPageView::dictionaryLookupRequested, this,
        [](const QString& word) { RunProgram(kProgramDictionary, QStringList { word }); });

    // The focus keeper sits above the window's top edge, first in the tab order.
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(0, -100, 10, 10);
    Button1->setFocusPolicy(Qt::StrongFocus);
    Button1->lower();

    m_bookmarks = new TReaderBookmarks(m_document, m_view, this, pnl_main, Button1);
    m_actions.Include(m_bookmarks->Actions());
    m_contents = new TReaderContents(m_document, m_view, this);
    m_actions.Include(m_contents->Actions());
    m_contents->panelPlace = [this] {
        return m_doublePage ? IndexPanelRect(pnl_main->geometry(), pb_leftEdge->width(), m_view->size())
                            : pnl_s->geometry();
    };

    auto* caption = new TCaptionStrip(pnl_main);
    caption->setObjectName(QStringLiteral("PB_caption"));
    m_annotations->WatchStrip(caption);
    caption->onClick = [this] {
        HideBookPanels();
        Button1->setFocus();
    };
    caption->onDoubleClick = [this] { ASysFullScreen(); };
    caption->canDrag = [] { return !TavioSet.FullScreen; };
    PB_caption = caption;

    m_bottomBar = new TReaderBottomBar(this, pnl_main);
    m_bottomBar->barLeft
        = [this](int barWidth) { return BottomBarLeft(m_view->width(), barWidth, pb_leftEdge->width()); };
    m_actions.Include(m_bottomBar->Actions());
    connect(m_bottomBar, &TReaderBottomBar::pictureChanged, this, [this] { WindowLayout(); });
    const auto onClick = [this](THotButton k, auto handler) {
        connect(m_bottomBar->HotButton(k), &TCustomQvHotButton::clicked, this, handler);
    };
    onClick(hbForum, [] { OpenForumPage(); });
    onClick(hbBookshelf, [this] { Action("APembry")->trigger(); });
    onClick(hbPage, [this] { ShowBookToolbar(); });
    onClick(hbIndex, [this] { m_contents->Toggle(); });
    onClick(hbBookmark, [this] { m_bookmarks->ToggleList(); });
    onClick(hbSearch, [this] {
        if (Action("ASearch")->isEnabled())
            ASearch();
    });
    onClick(
        hbSettings, [this] { ShowPopPage(m_bottomBar->HotButton(hbSettings)->mapToGlobal(QPoint(0, 0))); });

    Pop_page = new QMenu(this);
    QMenu* turns = Pop_page->addMenu(QStringLiteral("翻页"));
    for (const char* name : kPageViewActions)
        turns->addAction(Action(name));
    Pop_page->addSeparator();
    Pop_page->addAction(Action("AOpenbookfromDialog"));
    Pop_page->addAction(Action("AGotoLastRead"));
    QMenu* exports = Pop_page->addMenu(QStringLiteral("导出"));
    for (const char* name :
        { "AExportText", "AExportCover", "AExportPaper", "AExportWallpaper", "AExportExeBook" })
        exports->addAction(Action(name));
    Pop_page->addAction(Action("ABookproperty"));
    Pop_page->addAction(Action("AComments"));
    QMenu* tools = Pop_page->addMenu(QStringLiteral("工具"));
    for (const char* name : kPageViewTools)
        tools->addAction(Action(name));
    tools->addAction(Action("ASearch"));
    tools->addAction(Action("ANewBkmark"));
    tools->addAction(Action("ABkmark"));
    tools->addAction(Action("AIndex"));
    tools->addAction(Action("ANewIndex"));
    tools->addAction(Action("AMag2"));
    tools->addAction(Action("APintu"));
    tools->addAction(Action("ACopytoBrd"));
    QMenu* cover = Pop_page->addMenu(QStringLiteral("封面"));
    cover->addAction(Action("ASelectCover"));
    cover->addAction(Action("ASelectCoverFromTemp"));
    Pop_page->addAction(Action("ANoWallpaper"));
    Pop_page->addAction(Action("ASelectWallpaper"));
    Pop_page->addSeparator();
    Pop_page->addAction(Action("APageModeTurn"));
    Pop_page->addAction(Action("ASysAutoPage"));
    Pop_page->addAction(Action("AZoomin"));
    Pop_page->addAction(Action("AZoomOut"));
    Pop_page->addSeparator();
    Pop_page->addAction(Action("ABindra"));
    Pop_page->addAction(Action("APembry"));
    Pop_page->addAction(Action("AGoHome"));
    Pop_page->addAction(Action("AGoBBS"));
    Pop_page->addAction(Action("AHelp"));
    Pop_page->addAction(Action("ADownloadbook"));
    Pop_page->addAction(Action("AEmail"));
    Pop_page->addAction(Action("ASysAbout"));
    Pop_page->addSeparator();
    Pop_page->addAction(Action("ASysSet"));
    Pop_page->addAction(Action("ASysFullScreen"));
    Pop_page->addAction(Action("ASysMin"));
    Pop_page->addAction(Action("ASysClose"));

    BuildBookPanels();
    BuildSpeech();
    BuildMusic();
    BuildWebsiteBar();
}

void TFrm_main::BuildWebsiteBar()
{
    m_websites = new TWebsiteBar(m_view, pnl_main, this);
    m_websites->setHostBase(HomePageUrl());
    m_websites->setFont(font());
    m_websites->setPanelSize(QSize(TavioSet.WebsiteAdwidth, TavioSet.WebsiteAdHeight));
    connect(m_websites, &TWebsiteBar::panelResized, this, [](int w, int h) {
        TavioSet.WebsiteAdwidth = w;
        TavioSet.WebsiteAdHeight = h;
    });
    // The start page beside the cover carries the site buttons.
    m_renderer.setStartPagePainter(
        [this](QPainter& p, const QRect& area) { m_websites->DrawStartPage(p, area); });
    connect(m_websites, &TWebsiteBar::listReady, this, [this] {
        if (m_view->bookOpen() && m_view->navigator().position() <= 1)
            m_view->RefreshPage();
    });
    connect(m_view, &TPageView::startLinksVisible, m_websites,
        [this](bool on) { m_websites->setStartLinksVisible(on); });
    m_websites->Start();
}

void TFrm_main::BuildMusic()
{
    m_music = new TMusicUi(&m_session, &TavioSet, this);
    m_actions.Include(m_music->Actions());
    Pop_page->insertAction(Action("ASysAutoPage"), m_music->Action("ADoMedia"));
    m_bottomBar->HotButton(hbMusic)->setToolTip(QStringLiteral("背景音乐"));
    connect(m_bottomBar->HotButton(hbMusic), &TCustomQvHotButton::clicked, this, [this] {
        HideToolPanels();
        QWidget* panel = m_music->pnl_media();
        panel->adjustSize();
        panel->move(BarPanelPlace(width(), panel->size(), pnl_main->x(), pnl_main->y(),
            m_bottomBar->img_Bottombar()->y(), m_bottomBar->HotButtonLeft(hbMusic)));
        panel->raise();
        panel->show();
    });
    m_music->ApplySettings();
}

void TFrm_main::BuildSpeech()
{
    m_speechEngine = std::make_unique<TEspeakEngine>();
    m_speech = std::make_unique<TSpeechController>(m_speechEngine.get(), &TavioSet);
    m_speechUi = new TSpeechUi(m_speech.get(), &TavioSet, this);
    m_actions.Include(m_speechUi->Actions());
    m_speech->setTextSource([this] { return m_view->ShownText(); });
    Pop_page->insertAction(Action("ASysAutoPage"), m_speechUi->Action("ADoSpeech"));
    connect(m_view, &TPageView::speechStopRequested, this, [this] { m_speech->AStopSpeech(); });
    connect(m_view, &TPageView::speechStartRequested, this, [this] { m_speech->ASpeech(); });
    connect(m_speech.get(), &TSpeechController::nextPageRequested, this,
        [this] { m_view->navigator().TurnToNextPage(true); });
    connect(m_speech.get(), &TSpeechController::autoPageStopRequested, this,
        [this] { m_autoPage->StopAutoPage(); });
    connect(m_speechUi, &TSpeechUi::edgeHintsChanged, this, [this](bool on) {
        pb_leftEdge->hintsOn = on;
        pb_RightEdge->hintsOn = on;
    });
    connect(m_speechUi, &TSpeechUi::hotButtonEnabledChanged, this,
        [this](bool enabled) { m_bottomBar->HotButton(hbSpeech)->setEnabled(enabled); });
    connect(m_bottomBar->HotButton(hbSpeech), &TCustomQvHotButton::clicked, this, [this] {
        HideToolPanels();
        QWidget* panel = m_speechUi->pnl_Speech();
        panel->adjustSize();
        m_speechUi->ShowPanel(BarPanelPlace(width(), panel->size(), pnl_main->x(), pnl_main->y(),
            m_bottomBar->img_Bottombar()->y(), m_bottomBar->HotButtonLeft(hbSpeech)));
    });
    // The speaking and pause pictures stand at the top right of the pages.
    for (QWidget* picture :
        { static_cast<QWidget*>(m_speechUi->img_speech()), static_cast<QWidget*>(m_speechUi->img_Pause()) })
        picture->setParent(pnl_main);
}

void TFrm_main::CheckSpeechAgain()
{
    m_speechUi->CheckAgain();
}

void TFrm_main::ShowPopPage(const QPoint& globalPos)
{
    const QDateTime when = m_bookOpen ? m_document.LastReadTime() : QDateTime();
    if (QAction* last = Action("AGotoLastRead"); last && m_bookOpen && when.isValid())
        last->setText(
            QStringLiteral("上次(%1)阅读本书位置").arg(when.toString(QStringLiteral("yy年M月d日hh:mm"))));
    Pop_page->popup(globalPos);
}

void TFrm_main::ReadSkinColours()
{
    const QPalette system = QApplication::palette();
    BackColor = system.color(QPalette::Button);
    TextColor = system.color(QPalette::Highlight);
    HintTextColor = system.color(QPalette::ToolTipText);
    HintColor = system.color(QPalette::ToolTipBase);
    const QString name = FromAnsi(TavioSet.skinname);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return;
    const QString folder = QDir(GetAppFolder()).filePath(QString::fromLatin1(kSkinFolderName) + u'/' + name);
    // Files the system names are found case-blind inside their folder.
    QString file;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().compare(name + QStringLiteral(".ini"), Qt::CaseInsensitive) == 0)
            file = entry.filePath();
    IniFile ini;
    if (file.isEmpty() || !ini.load(file))
        return;
    BackColor = ColourFromRgbText(ini.readString("skinColor", "BackColor"), BackColor);
    TextColor = ColourFromRgbText(ini.readString("skinColor", "TextColor"), TextColor);
    HintTextColor = ColourFromRgbText(ini.readString("skinColor", "HinttextColor"), HintTextColor);
    HintColor = ColourFromRgbText(ini.readString("skinColor", "HintColor"), HintColor);
}

void TFrm_main::wheelEvent(QWheelEvent* event)
{
    // Over the wallpaper, the edges or the roll view the wheel turns pages as over the pages.
    event->accept();
    m_view->WheelTurn(event->angleDelta().y());
}

void TFrm_main::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (pb_bk)
        pb_bk->setGeometry(rect());
}

void TFrm_main::SwitchToDoublePage()
{
    LeaveSinglePageMode();
}

void TFrm_main::PageListLoading()
{
    FreeMagnifier();
    // The results found in the book being left mean nothing in the next one.
    delete m_search;
    m_search = nullptr;
}

void TFrm_main::ShowMessage(const AnsiString& text)
{
    ::ShowMessage(FromAnsi(text));
}

void TFrm_main::ShowError(const AnsiString& text)
{
    AppMessageBox(FromAnsi(text), kMbIconError);
}

bool TFrm_main::Confirm(const AnsiString& text)
{
    return AppMessageBox(FromAnsi(text), kMbYesNo | kMbIconQuestion) == kIdYes;
}

void TFrm_main::ShowInfoText(const AnsiString& text)
{
    ShowInfoWindow(text);
}

void TFrm_main::HideInfoText()
{
    CloseInfoWindow();
}

void TFrm_main::ProcessEvents()
{
    PumpBusyEvents();
}

TFrm_search* TFrm_main::SearchDialog()
{
    if (!m_search) {
        m_search = new TFrm_search(this, m_session);
        m_search->onGoto = [this](int pageNumber) { m_view->ShowPage(pageNumber); };
    }
    return m_search;
}

void TFrm_main::ASearch()
{
    if (!m_bookOpen)
        return;
    SearchDialog()->exec();
}

void TFrm_main::ASysSet(bool reminderTab)
{
    const std::unique_ptr<TFrm_Set> dialog = MakeSettingsDialog();
    if (reminderTab)
        dialog->ShowReminderTab();
    dialog->exec();
}

std::unique_ptr<TFrm_Set> TFrm_main::MakeSettingsDialog()
{
    auto dialog = std::make_unique<TFrm_Set>(m_document, ExeBookMode(), m_doublePage, this);
    TFrm_Set* set = dialog.get();
    connect(set, &TFrm_Set::viewSettingsChanged, this, [this](bool redraw) {
        ApplyTavioSettings(*m_view);
        if (redraw)
            m_view->RefreshPage();
        else
            m_view->update();
    });
    connect(set, &TFrm_Set::lookChanged, this, [this] { ReloadBookLook(); });
    connect(set, &TFrm_Set::bookDisplayChanged, this, [this](int page) {
        ReloadBookLook();
        m_view->ShowPage(page);
    });
    connect(set, &TFrm_Set::wallpaperShown, this, [this] {
        if (QAction* hide = Action("ANoWallpaper"))
            hide->setChecked(false);
    });
    connect(set, &TFrm_Set::layoutChanged, this, [this] { WindowLayout(); });
    connect(set, &TFrm_Set::reminderChanged, this, [this] {
        RxClock1->setEnabled(TavioSet.IsClockPrompt);
        RxClock1->alarm().setTime(TavioSet.ClockPrompttime);
    });
    connect(set, &TFrm_Set::speechCheckRequested, this, [this] { CheckSpeechAgain(); });
    connect(set, &TFrm_Set::commandRequested, this, [this](const QByteArray& name) {
        if (QAction* command = Action(name.constData()))
            command->trigger();
    });
    return dialog;
}

void TFrm_main::CommitAnnotationEditor()
{
    m_annotations->CommitAnnotationEditor();
}

void TFrm_main::SaveAnnotations()
{
    m_annotations->SaveAnnotations();
}

void TFrm_main::FreeAnnotationControls()
{
    m_annotations->FreeAnnotationControls();
}

void TFrm_main::ResetAnnotationTool()
{
    m_annotations->ResetAnnotationTool();
}
