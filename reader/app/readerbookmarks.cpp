/*
 * Builds the bookmark actions, the ribbon drawn over the book panel, the bookmark list panel and
 * the edge menu, and ties them to the document's open and close signals and to the view's hooks.
 * Each page record carries at most one bookmark, with its caption, style file and place; the
 * session's lst_bkmark gives the rows the list and the menu show. Every change goes through a
 * session store or delete call first, then DrawRibbon and setItems show the result. A place is
 * kept unzoomed: it is multiplied by Zoom() to place the ribbon and divided by it to read the
 * ribbon's position back.
 */
#include "readerbookmarks.h"

#include "bookdocument.h"
#include "bookmarkribbon.h"
#include "filenames.h"
#include "frminput.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"
#include "viewlayout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

#include <cmath>

TReaderBookmarks::TReaderBookmarks(
    TBookDocument& document, TPageView* view, QWidget* window, QWidget* bookPanel, QWidget* focusKeeper)
    : QObject(window)
    , m_document(document)
    , m_view(view)
    , m_window(window)
    , m_bookPanel(bookPanel)
    , m_actions(window)
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    // Only "ANewBkmark" (backslash) and "ABkmark" (K) carry keys. The list actions act on the
    // panel's current row, so with no row selected they get an invalid row and do nothing.
    m_actions.Add({
        { "ANewBkmark", S("新增书签"), S("在当前页新增书签"), QKeySequence(Qt::Key_Backslash),
            [this] { AddBookmark(); } },
        { "ADeleteBkmark", S("删除书签"), {}, {}, [this] { DeleteCurrentPageBookmark(); } },
        { "ABkmark", S("书签列表"), {}, QKeySequence(Qt::Key_K), [this] { ToggleList(); } },
        { "AGotoBkmark", S("跳转"), {}, {}, [this] { GotoBookmark(pnl_bkmark->currentRow()); } },
        { "ADeleteBkMarkFromList", S("删除书签"), {}, {},
            [this] { DeleteBookmarkAt(pnl_bkmark->currentRow()); } },
        { "ADeleteAllbkMark", S("全部删除"), {}, {}, [this] { DeleteAllBookmarks(); } },
        { "ASelectBkMarkStyle", S("书签样式..."), S("选择书签样式"), {}, [this] { SelectStyleFile(); } },
    });

    // The ribbon is a child of the book panel and stays hidden until DrawRibbon finds a bookmark
    // on the shown spread.
    PB_Bkmark = new TBookmarkRibbon(bookPanel);
    PB_Bkmark->hide();
    PB_Bkmark->transparent = TavioSet.TransParentBkmark;
    // Pressing the ribbon hands the focus back to focusKeeper, so page keys keep working after a
    // click on it.
    PB_Bkmark->onPress = [focusKeeper] { focusKeeper->setFocus(); };
    // Toggles the setting and the ribbon together, like the menu item built in BuildStyleMenu,
    // whose check is synced when that menu shows.
    PB_Bkmark->onToggleTransparency = [this] {
        TavioSet.TransParentBkmark = !TavioSet.TransParentBkmark;
        PB_Bkmark->transparent = TavioSet.TransParentBkmark;
        PB_Bkmark->update();
    };
    // Must run after the ribbon exists, since it hangs the style menu on it, and after Add, since
    // it looks up the actions.
    BuildStyleMenu();

    pnl_bkmark = new TBookmarkPanel(window);
    pnl_bkmark->hide();
    pnl_bkmark->onGoto = [this](int row) { GotoBookmark(row); };
    for (const char* name : { "AGotoBkmark", "ADeleteBkMarkFromList", "ADeleteAllbkMark", "ANewBkmark" })
        pnl_bkmark->Pop_bkmarkList->addAction(Action(name));

    Pop_bkmark = new QMenu(window);
    Pop_bkmark->setObjectName(QStringLiteral("Pop_bkmark"));
    // Rebuilt at each show after AwaitPageList, so it lists the complete current bookmarks. Each
    // item keeps only its row number, and GotoBookmark checks that row against the list as it is
    // when the item is triggered.
    connect(Pop_bkmark, &QMenu::aboutToShow, this, [this] {
        Pop_bkmark->clear();
        m_document.AwaitPageList();
        const std::vector<TPageListItem>& items = m_document.Session().lst_bkmark();
        for (size_t k = 0; k < items.size(); ++k) {
            QAction* item = Pop_bkmark->addAction(FromAnsi(items[k].caption));
            const int row = int(k);
            connect(item, &QAction::triggered, this, [this, row] { GotoBookmark(row); });
        }
    });

    // The ribbon turns with its page.
    m_view->ribbonPainter = [this](QImage& spread) {
        // Draws the ribbon into the turning spread at the view's position, so it moves with its
        // page during the turn.
        if (PB_Bkmark->isVisible())
            PB_Bkmark->DrawInto(spread, m_view->pos());
    };
    // The corner hover hides the ribbon and notes whether it was shown; leaving restores it only
    // in that case, so a ribbon that was hidden stays hidden.
    m_view->onCornerHover = [this](bool hovering) {
        if (hovering) {
            m_ribbonBeforeHover = PB_Bkmark->isVisible();
            PB_Bkmark->hide();
        } else if (m_ribbonBeforeHover) {
            m_ribbonBeforeHover = false;
            PB_Bkmark->show();
        }
    };
    connect(m_view, &TPageView::bookmarkRibbonRequested, this, [this] { DrawRibbon(); });
    // The ribbon and the list items belong to the open book: they go with it, and an open list
    // shows the next book's bookmarks.
    connect(&m_document, &TBookDocument::bookClosing, this, [this] {
        // Freed on closing so no picture of the old book stays behind for the next one.
        PB_Bkmark->hide();
        PB_Bkmark->Free();
    });
    connect(&m_document, &TBookDocument::bookClosed, this, [this] { pnl_bkmark->setItems({}); });
    connect(&m_document, &TBookDocument::bookOpened, this, [this] {
        // The list is refilled only when it is visible; a hidden list is filled when ToggleList
        // shows it.
        if (pnl_bkmark->isVisible())
            pnl_bkmark->setItems(m_document.Session().lst_bkmark());
    });
    connect(&m_document, &TBookDocument::pageListCompleted, this, [this] {
        if (pnl_bkmark->isVisible())
            pnl_bkmark->setItems(m_document.Session().lst_bkmark());
    });
    // The ribbon stands over the pages, so over the text view too.
    connect(m_view, &TPageView::textModeChanged, this, [this](bool shown) {
        // Leaving the text view calls DrawRibbon, which shows the ribbon again only if the shown
        // page has a bookmark.
        if (shown)
            PB_Bkmark->hide();
        else
            DrawRibbon();
    });
}

void TReaderBookmarks::BuildStyleMenu()
{
    QMenu* styles = new QMenu(m_window);
    styles->setObjectName(QStringLiteral("pop_bkmarkStyke"));
    PB_Bkmark->pop_bkmarkStyke = styles;
    // Each built-in style becomes the current page's style and the recent style, and the ribbon is
    // drawn again in it.
    connect(styles->addAction(QStringLiteral("书签样式1")), &QAction::triggered, this, [this] {
        SetBookmarkStyle(BuiltInBookmarkStyle(1, GetAppFolder()));
        DrawRibbon();
    });
    connect(styles->addAction(QStringLiteral("书签样式2")), &QAction::triggered, this, [this] {
        SetBookmarkStyle(BuiltInBookmarkStyle(2, GetAppFolder()));
        DrawRibbon();
    });
    QAction* more = styles->addAction(QStringLiteral("更多书签样式..."));
    connect(more, &QAction::triggered, this, [this] { SelectStyleFile(); });
    mu_bkMarkTrans = styles->addAction(QStringLiteral("半透明"));
    mu_bkMarkTrans->setCheckable(true);
    connect(mu_bkMarkTrans, &QAction::triggered, this, [this](bool on) {
        TavioSet.TransParentBkmark = on;
        PB_Bkmark->transparent = on;
        PB_Bkmark->update();
    });
    mu_bkmarkAnimate = styles->addAction(QStringLiteral("动画"));
    mu_bkmarkAnimate->setToolTip(QStringLiteral("显示书签动画"));
    mu_bkmarkAnimate->setCheckable(true);
    connect(mu_bkmarkAnimate, &QAction::triggered, this, [this](bool on) {
        TavioSet.AnimateBkmark = on;
        PB_Bkmark->Animator().SetAnimating(on);
    });
    styles->addAction(Action("ADeleteBkmark"));
    styles->addAction(Action("ABkmark"));
    // Resynced at each show because the ribbon's own toggle can change the setting while the menu
    // is closed.
    connect(styles, &QMenu::aboutToShow, this,
        [this] { mu_bkMarkTrans->setChecked(TavioSet.TransParentBkmark); });
}

double TReaderBookmarks::Zoom() const
{
    const double zoom = m_view->zoom();
    // A zoom of zero or less counts as 1.0, which also keeps the divisions in PutAwayRibbon and
    // AddBookmark away from zero.
    return zoom > 0 ? zoom : 1.0;
}

bool TReaderBookmarks::DrawRibbon()
{
    // A ribbon belongs to the spread of its page: any other page, the roll view and the text view
    // show none.
    const bool wasVisible = PB_Bkmark->isVisible();
    const auto none = [this] {
        PB_Bkmark->hide();
        return false;
    };
    const TBookSession& session = m_document.Session();
    // No ribbon without page rows, outside the double-page view, or while the text view is shown.
    if (!m_document.IsOpen() || !session.PageRowsOpen() || !m_view->doublePage() || m_view->textModeShown())
        return none();
    QString stored;
    QPointF place;
    try {
        // An empty caption means the shown page has no bookmark; a database error also shows none
        // rather than failing the redraw.
        if (session.GetPageBookmarkCaption().isEmpty())
            return none();
        stored = FromAnsi(session.GetPageBookmarkStyleFile());
        place = session.GetPageBookmarkPlace();
    } catch (const BookDbError&) {
        return none();
    }
    // The stored style name is resolved against the application folder; an empty path or a picture
    // that fails to load frees the ribbon.
    const QString path = RibbonStyleFile(stored, GetAppFolder());
    // Only a .gif animates, and only while the animation setting is on.
    const bool animated = path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    if (path.isEmpty() || !PB_Bkmark->SetPicture(path, animated && TavioSet.AnimateBkmark)) {
        PB_Bkmark->Free();
        return none();
    }
    // The animation item is offered only for a picture with more than one frame.
    mu_bkmarkAnimate->setVisible(PB_Bkmark->Animator().FrameCount() > 1);
    mu_bkmarkAnimate->setChecked(TavioSet.AnimateBkmark);
    const double zoom = Zoom();
    const QSize size = PB_Bkmark->PictureSize();
    // The picture size is scaled by the zoom, never below 1 pixel: a 40×120 picture at zoom 1.5
    // becomes 60×180.
    PB_Bkmark->resize(std::max(1, int(std::lround(size.width() * zoom))),
        std::max(1, int(std::lround(size.height() * zoom))));
    // A ribbon already shown keeps its place; a hidden one goes to the stored place times the
    // zoom, so (300, 0) at zoom 1.5 becomes (450, 0). This is why AddBookmark hides the ribbon
    // first.
    if (!wasVisible)
        PB_Bkmark->move(int(std::lround(place.x() * zoom)), int(std::lround(place.y() * zoom)));
    PB_Bkmark->show();
    PB_Bkmark->raise();
    return true;
}

bool TReaderBookmarks::RibbonShown() const
{
    return PB_Bkmark->isVisible();
}

std::optional<QPointF> TReaderBookmarks::PutAwayRibbon(bool stopAnimation)
{
    if (!PB_Bkmark->isVisible())
        return std::nullopt;
    // Reverses the zoom of DrawRibbon: (450, 0) at zoom 1.5 gives (300, 0). Nothing is stored
    // here; the caller gets the place, or nullopt when no ribbon is shown.
    const QPointF place = QPointF(PB_Bkmark->pos()) / Zoom();
    PB_Bkmark->hide();
    if (stopAnimation)
        PB_Bkmark->Animator().SetAnimating(false);
    return place;
}

void TReaderBookmarks::HideList()
{
    pnl_bkmark->hide();
}

int TReaderBookmarks::SelectedRow() const
{
    // Gives -1 while the list is hidden, so a row is never taken from an unseen selection.
    return pnl_bkmark->isVisible() ? pnl_bkmark->currentRow() : -1;
}

int TReaderBookmarks::Count() const
{
    return int(m_document.Session().lst_bkmark().size());
}

void TReaderBookmarks::PopupEdgeMenu(QPoint globalPos)
{
    Pop_bkmark->popup(globalPos);
}

void TReaderBookmarks::SetBookmarkStyle(const QString& path)
{
    TBookSession& session = m_document.Session();
    // The chosen style becomes the recent style for later bookmarks. If storing it on the current
    // page fails, the recent style falls back to built-in style 2. With no current page record,
    // only the recent style changes.
    const QString chosen = ChooseBookmarkStyle(path, GetAppFolder());
    TavioSet.recentBookMarkfile = ToAnsi(chosen);
    Tpagereco* entry = session.Pages() ? session.Pages()->CurrentPageRecord() : nullptr;
    if (entry && !session.StoreBookmarkStyle(*entry, ToAnsi(chosen))) {
        ::ShowMessage(QStringLiteral("保存书签出错"));
        TavioSet.recentBookMarkfile = ToAnsi(BuiltInBookmarkStyle(2, GetAppFolder()));
    }
}

void TReaderBookmarks::AddBookmark()
{
    TBookSession& session = m_document.Session();
    if (!m_document.IsOpen() || !session.Pages())
        return;
    Tpagereco* entry = session.Pages()->CurrentPageRecord();
    if (!entry)
        return;
    // A page keeps a single bookmark; a second one is refused before the dialog is shown.
    if (!entry->bkmarkcaption.isEmpty()) {
        ::ShowMessage(QStringLiteral("本页已有一个书签"));
        return;
    }
    const QString proposal = FromAnsi(DefaultBookmarkCaption(session.GetBookTitle(), *entry));
    const QString caption = ShowInputDialog(
        QStringLiteral("新增书签"), QStringLiteral("新增书签，请输入书签标题"), proposal, QStringList());
    // A null caption means the dialog was cancelled and ends silently; an empty one was confirmed
    // with no text and is reported.
    if (caption.isNull())
        return;
    if (caption.isEmpty()) {
        ::ShowMessage(QStringLiteral("请输入一个书签标题"));
        return;
    }
    // At the top of the right-hand page, just right of the fold.
    const double left = (m_view->x() + m_view->width() / 2 + 2) / Zoom();
    if (!session.StoreBookmark(*entry, ToAnsi(caption), left, 0)) {
        ::ShowMessage(QStringLiteral("保存书签出错"));
        return;
    }
    // The new bookmark takes the last style used.
    SetBookmarkStyle(FromAnsi(TavioSet.recentBookMarkfile));
    PB_Bkmark->hide(); // placed anew at the stored place
    DrawRibbon();
    pnl_bkmark->setItems(session.lst_bkmark());
}

void TReaderBookmarks::DeleteBookmarkAt(int row)
{
    TBookSession& session = m_document.Session();
    const std::vector<TPageListItem>& items = session.lst_bkmark();
    if (row < 0 || size_t(row) >= items.size() || !items[size_t(row)].page)
        return;
    Tpagereco* page = items[size_t(row)].page;
    // Checked before the delete: the ribbon is freed only when the shown page loses its bookmark.
    const bool current = session.Pages() && page == session.Pages()->CurrentPageRecord();
    // A failed delete leaves the ribbon and the list as they were.
    if (!session.DeleteBookmark(*page))
        return;
    if (current) {
        PB_Bkmark->Free();
        PB_Bkmark->hide();
    }
    pnl_bkmark->setItems(session.lst_bkmark());
}

void TReaderBookmarks::DeleteCurrentPageBookmark()
{
    TBookSession& session = m_document.Session();
    Tpagereco* entry = session.Pages() ? session.Pages()->CurrentPageRecord() : nullptr;
    if (!entry)
        return;
    // A row outside the list makes DeleteBookmarkAt do nothing; the ribbon is hidden either way.
    DeleteBookmarkAt(session.FindBookmarkItem(entry));
    PB_Bkmark->hide();
}

void TReaderBookmarks::DeleteAllBookmarks()
{
    TBookSession& session = m_document.Session();
    // The page list must be complete first, or bookmarks not yet read would survive a "delete
    // all".
    if (!m_document.AwaitPageList() || session.lst_bkmark().empty())
        return;
    if (AppMessageBox(QStringLiteral("删除全部书签，确信吗？"), kMbYesNo | kMbIconWarning) != kIdYes)
        return;
    // Deleting from the last row down leaves the rows still to be deleted at their numbers as the
    // list shrinks.
    for (int row = int(session.lst_bkmark().size()) - 1; row >= 0; --row)
        DeleteBookmarkAt(row);
}

void TReaderBookmarks::GotoBookmark(int row)
{
    const std::vector<TPageListItem>& items = m_document.Session().lst_bkmark();
    if (row < 0 || size_t(row) >= items.size() || !items[size_t(row)].page)
        return;
    // Goes by the page number in the row's page record, not by the row.
    m_view->ShowPage(items[size_t(row)].page->pagenumber);
}

void TReaderBookmarks::PlaceList()
{
    if (!pnl_bkmark->isVisible())
        return;
    // Only a visible list is placed again; ToggleList places it when it shows.
    pnl_bkmark->setGeometry(BookmarkPanelRect(m_window->size(), m_bookPanel->size()));
    pnl_bkmark->raise();
}

void TReaderBookmarks::ToggleList()
{
    // The geometry is set before the visibility test, so hiding also leaves the panel at the
    // current place.
    pnl_bkmark->setGeometry(BookmarkPanelRect(m_window->size(), m_bookPanel->size()));
    if (pnl_bkmark->isVisible()) {
        pnl_bkmark->hide();
        return;
    }
    // With a book open, the list shows only once the page list is complete; with none open it
    // shows at once.
    if (m_document.IsOpen() && !m_document.AwaitPageList())
        return;
    pnl_bkmark->setItems(m_document.Session().lst_bkmark());
    pnl_bkmark->show();
    pnl_bkmark->raise();
    // The focus moves to the list so the keys act on its rows straight away.
    pnl_bkmark->lst_bkmark->setFocus();
}

void TReaderBookmarks::SelectStyleFile()
{
    const QString folder = QDir(GetAppFolder()).filePath(QStringLiteral("BkMark"));
    const QString file = AskOpenFileName(m_window, QStringLiteral("选择书签样式"), folder,
        QStringLiteral("书签样式 (*.bkm *.gif *.png *.jpg *.bmp)"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Books name their style by file name inside "BkMark/": a style from elsewhere is copied in.
    QString inFolder = BookmarkStyleInFolder(QFileInfo(file).fileName(), GetAppFolder());
    if (inFolder.isEmpty()
        || QFileInfo(inFolder).canonicalFilePath() != QFileInfo(file).canonicalFilePath()) {
        const QString name = SafeFileNameComponent(QFileInfo(file).fileName());
        inFolder = QDir(folder).filePath(name);
        if (name.isEmpty() || QFileInfo::exists(inFolder) || !QFile::copy(file, inFolder)) {
            ::ShowMessage(QStringLiteral("保存书签出错"));
            return;
        }
    }
    // The copied or found file becomes the current page's style and the recent style before the
    // ribbon is drawn again.
    SetBookmarkStyle(inFolder);
    DrawRibbon();
}
