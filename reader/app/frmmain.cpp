/*
 * Builds and runs the reader's main window. It turns the start path, or an extracted EXE book,
 * into an open book, builds the actions, chrome, page view and the panels around it, and ties the
 * document's open, close and page-list signals to them. Every action's state comes from one rule
 * function fed a TActionFacts snapshot, run on a 200 ms timer, on focus changes and when a page
 * corner is released. FormCreate must run right after construction; a false result means the
 * reader has already asked to quit. A close passes through FormCloseQuery, which may hide to the
 * tray, refuse while busy, or compact and save the book.
 */
#include "frmmain.h"

#include "annotationeditor.h"
#include "autopageturn.h"
#include "bookclose.h"
#include "bookexports.h"
#include "bookformat.h"
#include "bookframe.h"
#include "bookpictures.h"
#include "bottombar.h"
#include "espeakengine.h"
#include "exebook.h"
#include "focusreturn.h"
#include "frmbookinfo.h"
#include "frminfo.h"
#include "frmlogo.h"
#include "frmmag.h"
#include "frmsearch.h"
#include "frmset.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "inifile.h"
#include "jigsawgame.h"
#include "jigsawpicture.h"
#include "messagebox.h"
#include "musicui.h"
#include "nativepath.h"
#include "pageview.h"
#include "pageviewsettings.h"
#include "programstart.h"
#include "programtable.h"
#include "qvhotbutton.h"
#include "readerannotations.h"
#include "readerbookcommands.h"
#include "readerbookmarks.h"
#include "readerbottombar.h"
#include "readerclock.h"
#include "readercontents.h"
#include "readerdialogs.h"
#include "readerlayout.h"
#include "readerpanels.h"
#include "readersessionui.h"
#include "readertray.h"
#include "rollview.h"
#include "settings.h"
#include "speechcontroller.h"
#include "speechui.h"
#include "startup.h"
#include "textmodeeditor.h"
#include "websitebar.h"

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <array>
#include <utility>

namespace {

// The period of the action-rule timer. The rules also run on focus changes and corner release, so
// this only bounds how late a state can change.
constexpr int kActionUpdateMs = 200;

// A new mail to the web site's support address; without a web host the user is told, as by 帮助.
void SendSupportMail()
{
    const QUrl home = HomePageUrl();
    if (WebAddressSet(home))
        OpenMailAddress(QUrl(QStringLiteral("mailto:webmaster@") + home.host()));
}

// The actions of the page view that go into the window's menus and rules.
const char* const kPageViewActions[] = { "ANextPage", "APriorpage", "AHomepage", "AEndpage", "ANextTenpage",
    "APriorTenpage", "AReturnPage", "Aup", "ADown", "ATextMode", "ACopytoBrd" };
// The view's reading aids, in the window's "工具" menu.
const char* const kPageViewTools[] = { "AMag", "AFlashlight" };

// Accepts exactly three comma-separated integers from 0 to 255, with spaces allowed around each.
// For example " 12, 34 ,56" gives (12, 34, 56). Any other shape or any part out of range returns
// the whole fallback, never a partly read colour.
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

// The back, text, hint text and hint colours of the skin's INI file, the system's where it says
// nothing usable.
std::array<QColor, 4> ReadSkinColours()
{
    const QPalette system = QApplication::palette();
    // The defaults come from the application palette, in the order the skin keys are read below:
    // button, highlight, tooltip text, tooltip base.
    std::array<QColor, 4> colours { system.color(QPalette::Button), system.color(QPalette::Highlight),
        system.color(QPalette::ToolTipText), system.color(QPalette::ToolTipBase) };
    const QString name = FromAnsi(TavioSet.skinname);
    // An empty skin name, one with a slash, and "." or ".." are not used to build a folder path;
    // the system colours are returned.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return colours;
    const QString folder = QDir(GetAppFolder()).filePath(QString::fromLatin1(kSkinFolderName) + u'/' + name);
    // Files the system names are found case-blind inside their folder.
    QString file;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files);
    // When several files match without case, the last one listed is used.
    for (const QFileInfo& entry : entries)
        if (entry.fileName().compare(name + QStringLiteral(".ini"), Qt::CaseInsensitive) == 0)
            file = entry.filePath();
    IniFile ini;
    if (file.isEmpty() || !ini.load(file))
        return colours;
    const char* const keys[] = { "BackColor", "TextColor", "HinttextColor", "HintColor" };
    // Each key falls back to its own default, so a skin file may set only some of the four
    // colours.
    for (size_t k = 0; k < colours.size(); ++k)
        colours[k] = ColourFromRgbText(ini.readString("skinColor", keys[k]), colours[k]);
    return colours;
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
        // No one is there to answer: the book is left as it is, the choice as it was.
        if (TavioApplication::SessionEnding()) {
            dontAskAgain = false;
            return false;
        }
        // When scripted answers are current, the question is answered from them, and the don't-ask
        // choice is never set.
        if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
            const int button = answers->answerMessage(QStringLiteral("提示"), CompactPromptText(), kMbYesNo);
            dontAskAgain = false;
            return button == kIdYes;
        }
        TFrm_prompt prompt(CompactPromptText(), m_parent);
        const bool yes = prompt.exec() == QDialog::Accepted;
        // The check box is read whatever the answer, so a "no" with don't-ask-again is kept as
        // well.
        dontAskAgain = prompt.DontAskAgain();
        return yes;
    }
    void ShowNotice() override
    {
        ShowInfoWindow(CompactNoticeText());
        // Pending events run, so the notice is drawn before the caller goes on.
        PumpBusyEvents();
    }
    void CloseNotice() override { CloseInfoWindow(); }

private:
    QWidget* m_parent;
};

} // namespace

// Only stores the start arguments; all building happens in FormCreate, which the caller must run
// next. m_session and m_renderer are taken from m_document, so m_document has to be constructed
// before them, which the member declaration order decides.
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
}

TFrm_main::~TFrm_main()
{
    // Closing the widget moves the focus: the rules must not run on a half-destroyed window.
    disconnect(m_focusWatch);
    if (m_handOff)
        m_handOff->close();
    if (m_music)
        m_music->BookClosing();
    // The book closes while the session still has its UI object; only after that is the UI
    // detached.
    m_session.CloseBook();
    m_session.setUi(nullptr);
    CloseInfoWindow();
    // Only an EXE book run has a temporary book copy and an extract folder to delete.
    if (!m_exeBookPath.isEmpty()) {
        QFile::remove(m_exeBookPath);
        if (!m_extractFolder.isEmpty())
            QDir(m_extractFolder).removeRecursively();
    }
}

bool TFrm_main::FormCreate()
{
    // Listening before anything can ask a question: a second start while this one still asks
    // hands its book over at once instead of taking this reader for one that is closing.
    m_creating = true;
    ListenForHandOffs();
    const bool created = CreateParts();
    m_creating = false;
    // Taken and cleared in one step. Only the last path handed over during creation is kept,
    // because the handler overwrites it.
    const std::optional<AnsiString> handed = std::exchange(m_handedWhileCreating, std::nullopt);
    if (!created) {
        // This reader ends: the book it took from another start gets a reader of its own.
        m_handOff->close();
        if (handed)
            RunProgram(kProgramReader, QStringList { FromAnsi(*handed) });
        return false;
    }
    // Deferred to the event loop, so the handed book opens only after FormCreate has returned to
    // its caller.
    if (handed)
        QTimer::singleShot(0, this, [this, text = *handed] { WMCopyData(0, text); });
    // A close asked for during creation is queued the same way. When both came, it runs after the
    // hand-off above, since zero-delay calls run in the order they were queued.
    if (m_closeWhileCreating)
        QTimer::singleShot(0, this, [this] { close(); });
    return true;
}

void TFrm_main::ListenForHandOffs()
{
    // A reader asked to close for an EXE book may still hold the name: it is taken once that one
    // is gone.
    m_handOff = new HandOffServer(this);
    m_handOff->listenWhenFree(kProgramReader);
    // Code 0 carries a book path. During creation, any other code is dropped, and only code 0 is
    // kept for later.
    connect(m_handOff, &HandOffServer::copyDataReceived, this, [this](int code, const AnsiString& text) {
        if (!m_creating)
            WMCopyData(code, text);
        else if (code == 0)
            m_handedWhileCreating = text;
    });
    connect(m_handOff, &HandOffServer::closeRequested, this, [this] {
        if (m_creating)
            m_closeWhileCreating = true;
        else
            close();
    });
}

bool TFrm_main::CreateParts()
{
    // An EXE book is extracted into a private folder of this run.
    QString bookToOpen = m_startPath;
    // Stale folders of earlier runs are removed first. When no folder can be made, that counts as
    // a failed extraction.
    if (m_exeBookRequested) {
        CleanStaleExtractFolders(ExtractFoldersParent());
        m_extractFolder = MakeExtractFolder(ExtractFoldersParent());
        const QString extracted = m_extractFolder.isEmpty() ? QString::fromLatin1(kExtractExeBookQuit)
                                                            : ExtractExeBook(m_startPath, m_extractFolder);
        // Both the quit marker and an empty path mean no book came out. The reader shows a message
        // and ends.
        if (extracted == QLatin1String(kExtractExeBookQuit) || extracted.isEmpty()) {
            ::ShowMessage(QStringLiteral("Open error,quit."));
            QuitReader();
            return false;
        }
        m_exeBookPath = extracted;
        m_document.setExeBookMode(true);
        bookToOpen = extracted;
    }
    // A book the reader cannot read ends it before the tray, the sound output and the window
    // parts are made for nothing (a sound connection torn down while it is still being made can
    // abort the program as it ends).
    if (IsBookFile(bookToOpen) && RefuseUnreadableBook(bookToOpen)) {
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
    TReaderBottomBar* bar = m_layout->BottomBar();
    bar->LoadBottombarMenu();
    bar->LoadBottombarPicture();
    m_session.PrepareWorkQuery();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(48, 48, 48));
    setPalette(palette);
    setAutoFillBackground(true);

    // Skin colours, and the hints drawn in them.
    const std::array<QColor, 4> skin = ReadSkinColours();
    BackColor = skin[0];
    TextColor = skin[1];
    HintTextColor = skin[2];
    HintColor = skin[3];
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, HintColor);
    tips.setColor(QPalette::ToolTipText, HintTextColor);
    QToolTip::setPalette(tips);
    bar->SetHotColor(BackColor);

    m_tray->Start();

    // An EXE book run makes no data folders.
    if (!m_exeBookRequested)
        CreateDataFolders();

    // The book to open.
    if (IsBookFile(bookToOpen) && !OpenBookFile(bookToOpen)) {
        QuitReader();
        return false;
    }

    // View settings.
    m_layout->ApplyClockSettings();
    m_speechUi->StartUp(m_soundAvailable);
    if (QAction* wallpaper = Action("ANoWallpaper"))
        wallpaper->setChecked(!TavioSet.ShowWallpaper);

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); });

    m_actionTimer = new QTimer(this);
    m_actionTimer->setInterval(kActionUpdateMs);
    connect(m_actionTimer, &QTimer::timeout, this, &TFrm_main::ApplicationEvents1ActionUpdate);
    m_actionTimer->start();
    // Run once straight away, so the first states do not wait for the first tick.
    ApplicationEvents1ActionUpdate();

    // With no book open, the view is laid out here; an opened book was already laid out in
    // ShowFirstSpread.
    if (!BookOpen())
        m_layout->LayoutPageView(TavioSet.FullScreen, false);
    // The connection is kept so the destructor can cut it before the child widgets go.
    m_focusWatch
        = connect(qApp, &QApplication::focusChanged, this, [this] { ApplicationEvents1ActionUpdate(); });
    // The hidden focus keeper takes the keys first, so the page keys work at once.
    Button1->setFocus();
    return true;
}

void TFrm_main::QuitReader(int exitCode)
{
    // m_quitRequested makes closeEvent accept without running the close query.
    m_quitRequested = true;
    m_exitCode = exitCode;
    move(200000, y());
    hide();
    // Before the event loop runs, exit() would be lost: main tests QuitRequested() too.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}

void TFrm_main::ReportOpened(const QString& path) const
{
    ReportPathToTestLog("TAVIO_READER_OPEN_LOG", path);
}

bool TFrm_main::OpenBookFile(QString path)
{
    bool opened = false;
    {
        // MainThreadBusy() holds only inside this block. Meanwhile a hand-off counts as arriving
        // under a modal window, and FormCloseQuery refuses to close.
        MainThreadBusyScope busy;
        opened = m_document.Open(path, m_bookmarks->PutAwayRibbon(true));
    }
    if (!opened) {
        update();
        return false;
    }
    try {
        // Only a BookDbError from the first spread discards the half-open book; any other
        // exception goes on to the caller.
        ShowFirstSpread();
    } catch (const BookDbError& error) {
        // The page list read, but the book's other tables do not: the same as a book that
        // does not open.
        qWarning() << "book not opened:" << error.what();
        m_document.Discard();
        AppMessageBox(QStringLiteral("非Tavio书本格式。"), kMbIconError);
        update();
        return false;
    }
    ReportOpened(path);
    return true;
}

bool TFrm_main::RefuseUnreadableBook(const QString& path)
{
    // An empty problem text means the book can be read. Otherwise that text is shown as the error
    // and the book is refused.
    const AnsiString problem = BookOpenProblem(path);
    if (problem.isEmpty())
        return false;
    AppMessageBox(FromAnsi(problem), kMbIconError);
    return true;
}

void TFrm_main::FollowTheBook()
{
    // What reads the book stops before it goes; the view lets go of its pages, which close
    // with it.
    connect(&m_document, &TBookDocument::bookClosing, this, [this] {
        m_music->BookClosing();
        m_speech->StopIfSpeaking();
        m_autoPage->StopAutoPage();
        m_view->closeBook();
    });
    // The magnifier's spread and the search's results mean nothing in another book.
    connect(&m_document, &TBookDocument::bookClosed, this, [this] {
        FreeMagnifier();
        delete m_search;
        m_search = nullptr;
        // Position 1 is the start before any turn, so the P fact of the rules is false again, as
        // for a new book.
        m_position = 1;
    });
    connect(&m_document, &TBookDocument::bookOpened, this, [this] {
        const TBookRecord& record = m_session.BookRecord();
        // BookType 0 is the same test that facts.textBook uses for a text book.
        m_speech->SetTextBook(record.BookType == 0);
        m_websites->setRightToLeft(record.RightTurn);
        m_music->BookOpened();
        m_layout->BottomBar()->HotButton(hbMusic)->setEnabled(true);
        AnsiString title;
        try {
            title = m_session.GetBookTitle();
        } catch (const BookDbError&) {
        }
        m_tray->SetBookTitle(title);
    });
    // A long book's page list is read on after its first spread is on screen; what needs all of
    // it waits for it.
    m_view->awaitPageList = [this] { return m_document.AwaitPageList(); };
    connect(m_view, &TPageView::spreadPainted, this, [this] { m_document.ReadRestOfPageList(); });
    // The busy scope lives in an optional. It starts when the view must wait for the list and ends
    // on the wait-over signal.
    connect(&m_document, &TBookDocument::pageListAwaited, this, [this] { m_listWaitBusy.emplace(); });
    connect(&m_document, &TBookDocument::pageListWaitOver, this, [this] { m_listWaitBusy.reset(); });
    connect(&m_document, &TBookDocument::pageListCompleted, this, [this] {
        // The page count the look was drawn with is read before the view takes the full list, so
        // the two can be compared afterwards.
        const int drawnWith = m_renderer.style().PageCount;
        m_view->PageListGrown(m_session);
        // A book numbered with gaps is thicker or thinner than its first spread was drawn.
        if (m_session.PageCountForLook() != drawnWith && !m_view->busy()) {
            ReloadBookLook();
            m_view->RefreshPage();
        }
    });
    // The panels over the pages stay where the pages are.
    connect(m_layout, &TReaderLayout::laidOut, this, [this] {
        m_contents->Place();
        m_bookmarks->PlaceList();
    });
}

bool TFrm_main::PrepareView()
{
    // Needs both an open book and the session's page rows. The look is applied and the page mode
    // set before the view is given the renderer.
    if (!BookOpen() || !m_session.PageRowsOpen())
        return false;
    m_layout->ApplyBookLook();
    m_view->setDoublePage(m_layout->DoublePage());
    m_view->setBook(&m_renderer, m_session);
    return m_view->bookOpen();
}

void TFrm_main::ReloadBookLook()
{
    if (!m_view->bookOpen())
        return;
    m_layout->ApplyBookLook();
    m_layout->LayoutPageView(TavioSet.FullScreen);
}

bool TFrm_main::RenderSpreadAt(int position)
{
    if (!PrepareView())
        return false;
    // The position includes the front pages, and the view's page numbers start after them. For
    // example, with 2 front pages, position 3 shows page 1.
    return m_view->ShowPage(position - m_view->navigator().frontPageCount());
}

void TFrm_main::ShowFirstSpread()
{
    if (!PrepareView())
        return;
    // Sized for the new book first, so that its first spread is drawn once, at its zoom.
    m_layout->LayoutPageView(TavioSet.FullScreen, false);
    const qint32 last = m_document.LastReadPage();
    // A book never read, or a last page the view cannot show, opens on the first front page,
    // numbered 1 minus the front page count: -1 with 2 front pages. Forgetting the return page
    // afterwards keeps this opening jump from being offered as a way back.
    if (last == kNeverReadPage || !m_view->ShowPage(last))
        m_view->ShowPage(1 - m_view->navigator().frontPageCount());
    m_view->navigator().ForgetReturnPage();
}

void TFrm_main::ReportPageCannotOpen()
{
    // Shown once the page change has unwound, and once however many reads of it failed.
    if (m_pageErrorPending)
        return;
    // The flag is cleared only after the message box returns, so failures that come while it is
    // open add no second box.
    m_pageErrorPending = true;
    QTimer::singleShot(0, this, [this] {
        ::ShowMessage(PageOpenErrorText());
        m_pageErrorPending = false;
    });
}

bool TFrm_main::ShowPage(int pageNumber)
{
    // False with no book in the view; otherwise the view's own answer.
    return m_view->bookOpen() && m_view->ShowPage(pageNumber);
}

const QImage& TFrm_main::ShownSpread() const
{
    return m_view->ShownSpread();
}

double TFrm_main::Zoom() const
{
    return m_layout->Zoom();
}

bool TFrm_main::DoublePage() const
{
    return m_layout->DoublePage();
}

QRect TFrm_main::WorkArea() const
{
    return m_layout->WorkArea();
}

void TFrm_main::SaveLastRead()
{
    m_document.SaveLastRead();
}

void TFrm_main::AGotoLastReadExecute()
{
    if (!BookOpen())
        return;
    const qint32 page = m_document.LastReadPage();
    // A book never read has no place to go to, and nothing happens.
    if (page != kNeverReadPage)
        ShowPage(page);
}

void TFrm_main::WMCopyData(int code, const AnsiString& text)
{
    // Only code 0, a path, is acted on.
    if (code != 0)
        return;
    try {
        const QString path = PathFromAnsiForm(text);
        // The current place is saved first, even for a hand-off that is then ignored.
        SaveLastRead();
        // A modal window or long work counts as busy. DecideHandOff chooses from that and from
        // whether the path is a book file.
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
            // A book that passed the check but still fails to open ends this reader.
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
    // With the tray icon shown, a close only hides the window to the tray, unless AQuit or the end
    // of the session set m_quitFlag. The close is refused in both cases.
    if (m_tray->IconShown() && !m_quitFlag) {
        if (QAction* hide = Action("ASyshide"); hide && hide->isEnabled())
            hide->trigger();
        return false;
    }
    if (MainThreadBusy())
        return false; // long work is running under the pop-up
    // No confirmation while the desktop session ends. Otherwise any answer but yes keeps the
    // reader open.
    if (TavioSet.QueryClose && !TavioApplication::SessionEnding()
        && AppMessageBox(QStringLiteral("确信要退出吗?"), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    // The name goes before the long work of closing: a reader started meanwhile takes it.
    if (m_handOff)
        m_handOff->close();

    // The rules timer stops, so it does not run them again during the close.
    if (m_actionTimer)
        m_actionTimer->stop();
    if (m_music)
        m_music->BookClosing();
    if (BookOpen()) {
        // The view's cursor stands on the session's pages query: it goes first, before hiding
        // runs the action rules, which ask the view about the shown pages.
        m_view->closeBook();
        // Taken while the ribbon is still on screen: hiding the window hides it too.
        const std::optional<QPointF> ribbonPlace = m_bookmarks->PutAwayRibbon(true);
        // Compaction takes a while: the window goes before it.
        if (!ExeBookMode())
            hide();
        // The compaction questions are parented to this window, even though it may already be
        // hidden.
        WindowCompactUi ui(this);
        MainThreadBusyScope busy;
        m_document.Close(&ui, ribbonPlace);
        SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);
    }
    // The temporary EXE copy goes here; the destructor removes it again along with its folder.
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
    // Speech stops on every close attempt, even one that is then refused.
    if (m_speech)
        m_speech->StopIfSpeaking();
    // A quit already requested closes without asking. Otherwise the close query decides, and an
    // accepted close ends the event loop with code 0.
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

void TFrm_main::wheelEvent(QWheelEvent* event)
{
    // Over the wallpaper, the edges or the roll view the wheel turns pages as over the pages.
    event->accept();
    // Only the vertical wheel delta is used.
    m_view->WheelTurn(event->angleDelta().y());
}

void TFrm_main::EndSession()
{
    // m_quitFlag makes FormCloseQuery close for real instead of hiding to the tray.
    m_quitFlag = true;
    close();
}

void TFrm_main::ASysClose()
{
    // In double-page mode the command closes the window. In single-page mode it changes the page
    // mode instead, when that action is enabled.
    if (m_layout->DoublePage()) {
        close();
        return;
    }
    QAction* turn = Action("APageModeTurn");
    if (turn && turn->isEnabled())
        m_layout->APageModeTurn();
}

void TFrm_main::ShowAsSet()
{
    m_layout->LayoutPageView(TavioSet.FullScreen, false);
    show();
    raise();
    activateWindow();
}

void TFrm_main::AOpenbookfromDialog()
{
    const QString path = AskOpenFileName(
        this, QStringLiteral("请打开Tavio书"), QString(), QStringLiteral("Tavio书 (*.pfq *.lhh)"));
    if (path.isEmpty())
        return;
    // A file of the wrong type or an unreadable book keeps the current book open. Only a failed
    // open ends the reader.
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

void TFrm_main::ApplicationEvents1ActionUpdate()
{
    TActionFacts facts;
    // The page box takes the keys as the focus keeper does.
    facts.F = (Button1 && Button1->hasFocus()) || (m_view && m_view->hasFocus())
        || (m_view && m_view->RollView()->hasFocus());
    facts.I = !(m_view && (m_view->cornerBusy() || m_view->dragging()));
    facts.S = TavioSet.FullScreen;
    // With no layout yet, D counts as double page.
    facts.D = !m_layout || m_layout->DoublePage();
    facts.E = ExeBookMode();
    // P is true only after the first turn, since position 1 is the start.
    facts.P = m_position > 1;
    facts.showAssistLine = TavioSet.ShowAssistLine;
    facts.readingAloud = m_speech && !m_speech->settingsAllowed();
    facts.bookmarkCount = m_bookmarks ? m_bookmarks->Count() : 0;
    facts.ribbonShown = m_bookmarks && m_bookmarks->RibbonShown();
    facts.bookmarkSelected = m_bookmarks && m_bookmarks->SelectedRow() >= 0;
    facts.indexCount = m_contents ? m_contents->Count() : 0;
    facts.indexSelected = m_contents ? m_contents->SelectedRow() : -1;
    facts.textBook = BookOpen() && m_session.BookRecord().BookType == 0;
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
    // AExportText is visible only for an open book whose record allows it.
    if (QAction* text = Action("AExportText"))
        text->setVisible(BookOpen() && m_session.BookRecord().ExportTextVisible());
}

void TFrm_main::BuildActions()
{
    // S turns a UTF-8 caption into a QString; key makes a one-key shortcut.
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    const auto key = [](int k) { return QKeySequence(k); };
    m_actions.Add({
        { "AOpenbookfromDialog", S("打开书..."), {}, {}, [this] { AOpenbookfromDialog(); } },
        { "AGotoLastRead", S("上次阅读位置"), {}, {}, [this] { AGotoLastReadExecute(); } },
        { "ASysMin", S("最小化"), {}, {}, [this] { showMinimized(); } },
        { "ASysClose", S("关闭"), {}, key(Qt::Key_Escape), [this] { ASysClose(); } },
        { "ABindra", S("做书"), {}, {},
            [] {
                // The maker starts only when its file is executable. Otherwise the command does
                // nothing and shows nothing.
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
        { "ADownMoreResouce", S("下载更多桌布"), {}, {}, [] { OpenForumPage(); } },
        { "AMag2", S("全书放大镜"), {}, {}, [this] { AMag2(); } },
        { "APintu", S("拼图"), {}, {}, [this] { APintu(); } },
        { "ASearch", S("查找文字"), {}, key(Qt::Key_F), [this] { ASearch(); } },
        { "ASysSet", S("设置"), {}, key(Qt::Key_S), [this] { ASysSet(false); } },
        { "AQuit", S("退出"), {}, {},
            [this] {
                m_quitFlag = true;
                close();
            } },
    });

    m_tray = new TReaderTray(this);
    // Before the window hides to the tray, speech stops and music is stopped through its own stop
    // action.
    m_tray->beforeHide = [this] {
        if (m_speech)
            m_speech->StopIfSpeaking();
        if (m_music)
            m_music->Action("AStopMedia")->trigger();
    };
    // The tray's actions join the window's, so the rules and the menus find them by name.
    m_actions.Include(m_tray->Actions());
}

void TFrm_main::APintu()
{
    if (!BookOpen())
        return;
    // The game cuts the spread as shown; before the first turn there is none yet.
    const QImage shown = m_view->navigator().position() <= 1 ? QImage() : ShownSpread();
    const TBookRecord& record = m_session.BookRecord();
    ShowJigsawGame(this, shown, LoadJigsawCover(m_session.db, record.PageWidth, record.PageHeight));
}

void TFrm_main::BuildChrome()
{
    m_layout = new TReaderLayout(this, m_document);
    m_actions.Include(m_layout->Actions());
    QWidget* panel = m_layout->BookPanel();
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
        [this, panel](const QPoint& pos) { ShowPopPage(panel->mapToGlobal(pos)); });

    // The page box, under the caption strip and the bottom bar. Its actions are ruled and shown in
    // the menus with the window's; added to the window too, their keys work while the focus
    // keeper has the focus.
    m_view = new TPageView(panel);
    m_view->setObjectName(QStringLiteral("PB"));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { ShowPopPage(m_view->mapToGlobal(pos)); });
    m_actions.Include(m_view->Actions());
    addActions(m_view->Actions().Actions());
    // Every render message goes to ReportPageCannotOpen, which shows one message however many
    // come. The message text itself is not used.
    m_renderer.setMessageSink([this](const QString&) { ReportPageCannotOpen(); });

    // The focus keeper sits above the window's top edge, first in the tab order.
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Placed at y -100, 10 by 10 pixels, outside the window: it can hold the focus without being
    // seen.
    Button1->setGeometry(0, -100, 10, 10);
    Button1->setFocusPolicy(Qt::StrongFocus);
    Button1->lower();
    m_layout->AttachView(m_view, Button1);
    m_layout->savePageState = [this](bool freeAnnotations) { SavePageState(freeAnnotations); };
    connect(m_layout, &TReaderLayout::pageLayoutChanging, this, &TFrm_main::FreeMagnifier);
    connect(m_layout, &TReaderLayout::pointerOverPages, this, [this] {
        if (m_websites)
            m_websites->hidePanel();
    });

    m_autoPage = new TAutoPageTurn(this, m_view);
    m_autoPage->beforeStart = [this] {
        if (m_mag)
            m_mag->close();
    };
    m_actions.Include(m_autoPage->Actions());
    m_annotations = new TReaderAnnotations(this, m_view, m_document);
    // Annotations count speech in any state but stopped as reading aloud.
    m_annotations->readingAloud = [this] { return m_speech && m_speech->state() != ssStopped; };
    m_actions.Include(m_annotations->Editor()->Actions());
    m_sessionUi = std::make_unique<TReaderSessionUi>(*m_layout, *m_annotations);
    m_session.setUi(m_sessionUi.get());
    connect(m_view, &TPageView::pageCommentsRequested, this, [this] { m_annotations->LoadPageComments(); });
    connect(m_view, &TPageView::pageShown, this, [this](int position, const QString&, const QString&, int) {
        // m_position follows every shown page. An open magnifier gets the new spread in its
        // thumbnail.
        m_position = position;
        if (m_mag && m_mag->isVisible())
            m_mag->setSpread(ShownSpread());
    });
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

    m_bookmarks = new TReaderBookmarks(m_document, m_view, this, panel, Button1);
    m_actions.Include(m_bookmarks->Actions());
    m_contents = new TReaderContents(m_document, m_view, this);
    m_actions.Include(m_contents->Actions());
    m_contents->panelPlace = [this] { return m_layout->IndexPanelPlace(); };
    connect(m_layout, &TReaderLayout::bookPanelsHideRequested, this, [this] {
        m_bookmarks->HideList();
        m_contents->Hide();
    });
    connect(m_layout, &TReaderLayout::edgeMenuRequested, this,
        [this](QPoint at) { m_bookmarks->PopupEdgeMenu(at); });
    m_annotations->WatchStrip(panel->findChild<QWidget*>(QStringLiteral("PB_caption")));

    m_bookCommands = new TReaderBookCommands(m_document, this);
    m_actions.Include(m_bookCommands->Actions());
    // A cover change redraws the spread at the current position through RenderSpreadAt.
    connect(m_bookCommands, &TReaderBookCommands::coverChanged, this, [this] { RenderSpreadAt(m_position); });
    connect(m_bookCommands, &TReaderBookCommands::closeRequested, this, [this] { close(); });
    connect(m_bookCommands, &TReaderBookCommands::paperChanged, this, [this] { ReloadBookLook(); });
    connect(
        m_bookCommands, &TReaderBookCommands::wallpaperChanged, m_layout, &TReaderLayout::ReloadWallpaper);

    // The order matters. BuildMenus must come before BuildSpeech and BuildMusic, which insert
    // their actions into Pop_page before ASysAutoPage. FollowTheBook uses m_music, m_speech and
    // m_websites, so it comes after them.
    BuildBottomBar();
    BuildMenus();
    BuildSpeech();
    BuildMusic();
    BuildWebsiteBar();
    FollowTheBook();
    m_layout->WatchPagePointer();
    // Made last, parented to the window, with the focus keeper as the fallback control.
    m_focusReturn = new TFocusReturn(this, Button1);
}

void TFrm_main::BuildBottomBar()
{
    TReaderBottomBar* bar = m_layout->BottomBar();
    // Connects a hot button's click to a handler; auto lets each lambda keep its own type.
    const auto onClick = [this, bar](THotButton k, auto handler) {
        connect(bar->HotButton(k), &TCustomQvHotButton::clicked, this, handler);
    };
    onClick(hbForum, [] { OpenForumPage(); });
    onClick(hbBookshelf, [this] { Action("APembry")->trigger(); });
    onClick(hbPage, [this] { m_layout->ShowBookToolbar(); });
    onClick(hbIndex, [this] { m_contents->Toggle(); });
    onClick(hbBookmark, [this] { m_bookmarks->ToggleList(); });
    onClick(hbSearch, [this] {
        // The search button follows the same rule as the search action.
        if (Action("ASearch")->isEnabled())
            ASearch();
    });
    onClick(hbSettings, [this, bar] { ShowPopPage(bar->HotButton(hbSettings)->mapToGlobal(QPoint(0, 0))); });

    TReaderClock* clock = m_layout->Clock();
    QAction* remind = new QAction(QStringLiteral("设置提醒"), clock->Pop_Clock);
    // Inserted before the clock-style item. It opens the settings on the reminder tab.
    clock->Pop_Clock->insertAction(clock->mu_clockstyle, remind);
    connect(remind, &QAction::triggered, this, [this] { ASysSet(true); });
}

void TFrm_main::BuildMenus()
{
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
    for (const char* name :
        { "ASearch", "ANewBkmark", "ABkmark", "AIndex", "ANewIndex", "AMag2", "APintu", "ACopytoBrd" })
        tools->addAction(Action(name));
    QMenu* cover = Pop_page->addMenu(QStringLiteral("封面"));
    cover->addAction(Action("ASelectCover"));
    cover->addAction(Action("ASelectCoverFromTemp"));
    const auto add = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // A nullptr in the list adds a separator instead of an action.
            if (name)
                Pop_page->addAction(Action(name));
            else
                Pop_page->addSeparator();
        }
    };
    add({ "ANoWallpaper", "ASelectWallpaper", nullptr, "APageModeTurn", "ASysAutoPage", "AZoomin", "AZoomOut",
        nullptr, "ABindra", "APembry", "AGoHome", "AGoBBS", "AHelp", "ADownloadbook", "AEmail", "ASysAbout",
        nullptr, "ASysSet", "ASysFullScreen", "ASysMin", "ASysClose" });

    QMenu* Pop_bk = new QMenu(this);
    for (const char* name : { "ANoWallpaper", "ASelectWallpaper", "ADownMoreResouce", "ASysClose" })
        Pop_bk->addAction(Action(name));
    connect(m_layout, &TReaderLayout::deskMenuRequested, this, [this, Pop_bk](QPoint at) {
        // No desk menu in EXE-book mode.
        if (!ExeBookMode())
            Pop_bk->popup(at);
    });

    QMenu* pop_singlepage = new QMenu(this);
    for (const char* name : { "AFitPage", "AFitWindowWidth", "AFitWindowWidth2" })
        pop_singlepage->addAction(Action(name));
    pop_singlepage->addSeparator();
    for (const char* name : { "ANextPage", "APriorpage", "AHomepage", "AEndpage" })
        pop_singlepage->addAction(Action(name));
    pop_singlepage->addSeparator();
    pop_singlepage->addAction(Action("APageModeTurn"));
    pop_singlepage->addAction(Action("ASysClose"));
    connect(m_layout, &TReaderLayout::singlePageMenuRequested, pop_singlepage,
        [pop_singlepage](QPoint at) { pop_singlepage->popup(at); });

    QMenu* Pop_tray = m_tray->Pop_tray();
    for (const char* name : { "ASysShow", "AOpenbookfromDialog", "ASysSet" })
        Pop_tray->addAction(Action(name));
    Pop_tray->addSeparator();
    Pop_tray->addAction(Action("AGoBBS"));
    Pop_tray->addAction(Action("AGoHome"));
    Pop_tray->addSeparator();
    Pop_tray->addAction(Action("AQuit"));
}

void TFrm_main::BuildWebsiteBar()
{
    m_websites = new TWebsiteBar(m_view, m_layout->BookPanel(), this);
    m_websites->setHostBase(HomePageUrl());
    m_websites->setFont(font());
    m_websites->setPanelSize(QSize(TavioSet.WebsiteAdwidth, TavioSet.WebsiteAdHeight));
    connect(m_websites, &TWebsiteBar::panelResized, this, [](int w, int h) {
        TavioSet.WebsiteAdwidth = w;
        TavioSet.WebsiteAdHeight = h;
    });
    // The start page beside the cover carries the site buttons. Without a host there are none to
    // carry: the half beside the cover is then paper like any page of the book.
    if (!m_websites->hostBase().isEmpty())
        m_renderer.setStartPagePainter(
            [this](QPainter& p, const QRect& area) { m_websites->DrawStartPage(p, area); });
    connect(m_websites, &TWebsiteBar::listReady, this, [this] {
        // When the site list arrives while the start page is on screen, the page is redrawn so its
        // buttons appear.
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
    // Music goes into the page menu just before auto page, so Pop_page must already exist.
    Pop_page->insertAction(Action("ASysAutoPage"), m_music->Action("ADoMedia"));
    TReaderBottomBar* bar = m_layout->BottomBar();
    bar->HotButton(hbMusic)->setToolTip(QStringLiteral("背景音乐"));
    m_layout->AddToolPanel(m_music->pnl_media());
    connect(bar->HotButton(hbMusic), &TCustomQvHotButton::clicked, this, [this] {
        m_layout->HideToolPanels();
        QWidget* panel = m_music->pnl_media();
        // Sized and placed over its hot button each time it opens, after the other tool panels are
        // hidden.
        panel->adjustSize();
        panel->move(m_layout->BarPanelPlace(panel->size(), hbMusic));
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
    // Speech reads whatever text the view shows at that moment.
    m_speech->setTextSource([this] { return m_view->ShownText(); });
    Pop_page->insertAction(Action("ASysAutoPage"), m_speechUi->Action("ADoSpeech"));
    connect(m_view, &TPageView::speechStopRequested, this, [this] { m_speech->AStopSpeech(); });
    connect(m_view, &TPageView::speechStartRequested, this, [this] { m_speech->ASpeech(); });
    connect(m_speech.get(), &TSpeechController::nextPageRequested, this,
        [this] { m_view->navigator().TurnToNextPage(true); });
    connect(m_speech.get(), &TSpeechController::autoPageStopRequested, this,
        [this] { m_autoPage->StopAutoPage(); });
    connect(m_speechUi, &TSpeechUi::edgeHintsChanged, this, [this](bool on) {
        m_layout->Edge(false)->hintsOn = on;
        m_layout->Edge(true)->hintsOn = on;
    });
    TReaderBottomBar* bar = m_layout->BottomBar();
    connect(m_speechUi, &TSpeechUi::hotButtonEnabledChanged, this,
        [bar](bool enabled) { bar->HotButton(hbSpeech)->setEnabled(enabled); });
    if (m_speechUi->pnl_Speech())
        m_layout->AddToolPanel(m_speechUi->pnl_Speech());
    connect(bar->HotButton(hbSpeech), &TCustomQvHotButton::clicked, this, [this] {
        m_layout->HideToolPanels();
        QWidget* panel = m_speechUi->pnl_Speech();
        panel->adjustSize();
        m_speechUi->ShowPanel(m_layout->BarPanelPlace(panel->size(), hbSpeech));
    });
    // The speaking and pause pictures stand at the top right of the pages.
    m_layout->AddCornerPicture(m_speechUi->img_speech());
    m_layout->AddCornerPicture(m_speechUi->img_Pause());
}

void TFrm_main::ShowPopPage(const QPoint& globalPos)
{
    // The caption shows the last-read time only for an open book with a valid time. Otherwise the
    // caption it had before stays.
    const QDateTime when = BookOpen() ? m_document.LastReadTime() : QDateTime();
    if (QAction* last = Action("AGotoLastRead"); last && BookOpen() && when.isValid())
        last->setText(
            QStringLiteral("上次(%1)阅读本书位置").arg(when.toString(QStringLiteral("yy年M月d日hh:mm"))));
    Pop_page->popup(globalPos);
}

TFrm_search* TFrm_main::SearchDialog()
{
    // The dialog is made once per book. bookClosed deletes it, so results from another book are
    // never offered.
    if (!m_search) {
        m_search = new TFrm_search(this, m_session);
        m_search->onGoto = [this](int pageNumber) { m_view->ShowPage(pageNumber); };
    }
    return m_search;
}

void TFrm_main::ASearch()
{
    // The whole page list is awaited first. When that wait fails, no dialog opens.
    if (!BookOpen() || !m_document.AwaitPageList())
        return;
    SearchDialog()->exec();
}

void TFrm_main::ASysSet(bool reminderTab)
{
    // A new dialog for each call, deleted when exec returns.
    const std::unique_ptr<TFrm_Set> dialog = MakeSettingsDialog();
    if (reminderTab)
        dialog->ShowReminderTab();
    dialog->exec();
}

std::unique_ptr<TFrm_Set> TFrm_main::MakeSettingsDialog()
{
    auto dialog = std::make_unique<TFrm_Set>(m_document, ExeBookMode(), m_layout->DoublePage(), this);
    TFrm_Set* set = dialog.get();
    // With redraw the page is rendered again; otherwise the view is only repainted.
    connect(set, &TFrm_Set::viewSettingsChanged, this, [this](bool redraw) {
        ApplyTavioSettings(*m_view);
        if (redraw)
            m_view->RefreshPage();
        else
            m_view->update();
    });
    connect(set, &TFrm_Set::lookChanged, this, [this] { ReloadBookLook(); });
    // The look is reloaded first, then the given page is shown in it.
    connect(set, &TFrm_Set::bookDisplayChanged, this, [this](int page) {
        ReloadBookLook();
        m_view->ShowPage(page);
    });
    connect(set, &TFrm_Set::wallpaperShown, this, [this] {
        if (QAction* hide = Action("ANoWallpaper"))
            hide->setChecked(false);
    });
    connect(set, &TFrm_Set::layoutChanged, m_layout, &TReaderLayout::WindowLayout);
    connect(set, &TFrm_Set::reminderChanged, this, [this] {
        m_layout->Clock()->setEnabled(TavioSet.IsClockPrompt);
        m_layout->Clock()->alarm().setTime(TavioSet.ClockPrompttime);
    });
    connect(set, &TFrm_Set::speechCheckRequested, this, [this] { m_speechUi->CheckAgain(); });
    connect(set, &TFrm_Set::commandRequested, this, [this](const QByteArray& name) {
        if (QAction* command = Action(name.constData()))
            command->trigger();
    });
    return dialog;
}

void TFrm_main::ASysAbout()
{
    if (!ExeBookMode()) {
        Tfrm_logo about(this);
        about.exec();
        return;
    }
    delete m_bookInfo;
    ExeBookTrailer trailer;
    // The trailer is read again from the running program file each time.
    ReadExeBookTrailer(trailer, QCoreApplication::applicationFilePath());
    if (trailer.ShowStart != 1) {
        // Without the show-start flag the book carries no texts to show.
        trailer.StartMessage.clear();
        trailer.Maker.clear();
        trailer.Email.clear();
        trailer.WebAddress.clear();
    }
    m_bookInfo = new TFrm_BookInfo(this);
    // Unlike the start splash, this one has the main window as parent, deletes itself on close and
    // is application modal, and its timer is never started.
    m_bookInfo->setWindowFlag(Qt::Window);
    m_bookInfo->setAttribute(Qt::WA_DeleteOnClose);
    m_bookInfo->setWindowModality(Qt::ApplicationModal);
    m_bookInfo->ShowTrailer(trailer);
    m_bookInfo->show();
}

void TFrm_main::AMag2()
{
    // The enlarged view borrows the single-page panel: only over the spread.
    if (!m_view->bookOpen() || !m_layout->DoublePage())
        return;
    if (!m_mag) {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // 1440 is used when no screen is known, the width the thumbnail size is scaled from.
        m_mag = new Tfrm_mag(this, screen ? screen->geometry().width() : 1440, ShownSpread());
        m_mag->onShowEnlarged = [this](const QRect& source) {
            const int w = width();
            // In full screen the enlarged view keeps the view's aspect at the window's width. For
            // example, a 1600 by 1000 view in a 1920-wide window gives 1920 times 1000 over 1600,
            // that is 1200 high. Otherwise it takes the window's height.
            const int h = TavioSet.FullScreen && m_view->width() > 0
                ? int(std::lround(double(w) * m_view->height() / m_view->width()))
                : height();
            QWidget* host = m_layout->RollHost();
            // At least 1 pixel high, even when the computed height rounds to 0.
            host->setGeometry(0, 0, w, std::max(1, h));
            // The source part is stretched to the host's size without keeping its aspect.
            m_view->RollView()->ShowRollPage(ShownSpread().copy(source).scaled(
                host->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            host->show();
            host->raise();
        };
        m_mag->onHideEnlarged = [this] {
            // The roll host is hidden only in double-page mode, where it was borrowed for the
            // enlarged view.
            if (m_layout->DoublePage())
                m_layout->RollHost()->hide();
            m_view->update();
        };
    } else {
        m_mag->setSpread(ShownSpread());
    }
    const QPoint panel = m_layout->BookPanel()->mapToGlobal(QPoint(0, 0));
    // The right edge goes to the panel's left plus the page roll, and each coordinate stays at 0
    // or more. For example, panel x 300, roll 40 and width 150 give x 190.
    m_mag->move(
        std::max(0, panel.x() + m_renderer.style().PageRoll - m_mag->width()), std::max(0, panel.y()));
    m_mag->show();
    m_mag->raise();
}

void TFrm_main::FreeMagnifier()
{
    if (!m_mag)
        return;
    // close() runs closeEvent first, which ends a drag and hides any enlarged view before the
    // window is deleted.
    m_mag->close();
    delete m_mag;
}

Tfrm_mag* TFrm_main::Magnifier() const
{
    return m_mag;
}
