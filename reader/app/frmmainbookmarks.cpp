// The main window's bookmarks: the ribbon over the page, its styles, the list panel, and adding,
// deleting and going to bookmarks.
#include "frmmain.h"

#include "bookmarkribbon.h"
#include "filenames.h"
#include "frminput.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerpanels.h"
#include "settings.h"
#include "viewlayout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

// Builds the ribbon, its style menu, the bookmark list panel and the edge-strip menu, and hooks
// the ribbon into the page view's drawing and corner hover. m_view, pnl_main and both edge strips
// must already exist, because callbacks are set on them here without a null check.
void TFrm_main::BuildBookmarks()
{
    // The ribbon is a child of the book panel, so its position is in pnl_main coordinates.
    // DrawBookmarkRibbon scales the stored place into these same coordinates.
    PB_Bkmark = new TBookmarkRibbon(pnl_main);
    PB_Bkmark->hide();
    PB_Bkmark->transparent = TavioSet.TransParentBkmark;
    // A press on the ribbon gives the focus back to Button1, the focus keeper, so that keys keep
    // going to the window.
    PB_Bkmark->onPress = [this] { Button1->setFocus(); };
    // Flips the setting and the ribbon together. The 半透明 tick is brought in line only the next
    // time the style menu opens, through aboutToShow below.
    PB_Bkmark->onToggleTransparency = [this] {
        TavioSet.TransParentBkmark = !TavioSet.TransParentBkmark;
        PB_Bkmark->transparent = TavioSet.TransParentBkmark;
        PB_Bkmark->update();
    };
    QMenu* styles = new QMenu(this);
    PB_Bkmark->pop_bkmarkStyke = styles;
    // Built-in styles 1 and 2 are stored as the recent style and for the current page. The ribbon
    // is then drawn again from the page's stored record.
    connect(styles->addAction(QStringLiteral("书签样式1")), &QAction::triggered, this, [this] {
        SetBookmarkStyle(BuiltInBookmarkStyle(1, GetAppFolder()));
        DrawBookmarkRibbon();
    });
    connect(styles->addAction(QStringLiteral("书签样式2")), &QAction::triggered, this, [this] {
        SetBookmarkStyle(BuiltInBookmarkStyle(2, GetAppFolder()));
        DrawBookmarkRibbon();
    });
    QAction* more = styles->addAction(QStringLiteral("更多书签样式..."));
    connect(more, &QAction::triggered, this, [this] { ASelectBkMarkStyle(); });
    // Both checkable items are kept as members because other code updates their ticks: aboutToShow
    // sets the transparency tick, and DrawBookmarkRibbon sets the animation item's visibility and
    // tick.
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
        // Applies at once to the running animator. The stored setting decides, at the next
        // SetPicture, whether a gif starts animated.
        PB_Bkmark->Animator().SetAnimating(on);
    });
    styles->addAction(Action("ADeleteBkmark"));
    styles->addAction(Action("ABkmark"));
    // Only the transparency tick is refreshed when the menu opens; the animation tick follows
    // DrawBookmarkRibbon instead.
    connect(styles, &QMenu::aboutToShow, this,
        [this] { mu_bkMarkTrans->setChecked(TavioSet.TransParentBkmark); });

    pnl_bkmark = new TBookmarkPanel(this);
    pnl_bkmark->hide();
    // Rows of the panel are rows of m_session.lst_bkmark(), and GotoBookmark range-checks them.
    pnl_bkmark->onGoto = [this](int row) { GotoBookmark(row); };
    for (const char* name : { "AGotoBkmark", "ADeleteBkMarkFromList", "ADeleteAllbkMark", "ANewBkmark" })
        pnl_bkmark->Pop_bkmarkList->addAction(Action(name));

    Pop_bkmark = new QMenu(this);
    // The menu is rebuilt each time it opens, so it lists the bookmarks as they are now. Each
    // action captures its row, which GotoBookmark checks again when the action is triggered.
    connect(Pop_bkmark, &QMenu::aboutToShow, this, [this] {
        Pop_bkmark->clear();
        const std::vector<TPageListItem>& items = m_session.lst_bkmark();
        for (size_t k = 0; k < items.size(); ++k) {
            QAction* item = Pop_bkmark->addAction(FromAnsi(items[k].caption));
            const int row = int(k);
            connect(item, &QAction::triggered, this, [this, row] { GotoBookmark(row); });
        }
    });
    for (TEdgeStrip* strip : { pb_leftEdge, pb_RightEdge })
        strip->onMenu = [this](QPoint at) { Pop_bkmark->popup(at); };

    // The ribbon turns with its page.
    m_view->ribbonPainter = [this](QImage& spread) {
        // The ribbon is painted into the spread image only while it is visible. The page box's
        // position is passed along with the image.
        if (PB_Bkmark->isVisible())
            PB_Bkmark->DrawInto(spread, m_view->pos());
    };
    // While the pointer is over the page corner the ribbon is put away. m_ribbonBeforeHover
    // records whether it was shown, so leaving the corner brings back only a ribbon that was there
    // before.
    m_view->onCornerHover = [this](bool hovering) {
        if (hovering) {
            m_ribbonBeforeHover = PB_Bkmark->isVisible();
            PB_Bkmark->hide();
        } else if (m_ribbonBeforeHover) {
            m_ribbonBeforeHover = false;
            PB_Bkmark->show();
        }
    };
}

// Returns true only when a ribbon is shown for the current page; every other path hides it and
// returns false. It reads the page's caption, style file and place from the session, resolves the
// style file, loads the picture, sizes it by the zoom, and moves it only when it was not already
// on screen.
bool TFrm_main::DrawBookmarkRibbon()
{
    // A ribbon belongs to the spread of its page: any other page, the roll view and the text view
    // show none. One on screen keeps the place it was dragged to.
    const bool wasVisible = PB_Bkmark->isVisible();
    const auto none = [this] {
        PB_Bkmark->hide();
        return false;
    };
    if (!m_bookOpen || !m_session.PageRowsOpen() || !m_doublePage || m_view->textModeShown())
        return none();
    QString stored;
    QPointF place;
    // A database error while reading the page record counts as "no bookmark" rather than reaching
    // the caller.
    try {
        if (m_session.GetPageBookmarkCaption().isEmpty())
            return none();
        stored = FromAnsi(m_session.GetPageBookmarkStyleFile());
        place = m_session.GetPageBookmarkPlace();
    } catch (const BookDbError&) {
        return none();
    }
    const QString path = RibbonStyleFile(stored, GetAppFolder());
    // Animation is used only for .gif files, in any letter case, and only when AnimateBkmark is
    // on. For example, "a.GIF" with the setting off loads as a still picture.
    const bool animated = path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    if (path.isEmpty() || !PB_Bkmark->SetPicture(path, animated && TavioSet.AnimateBkmark)) {
        // Free releases the picture held before, so that a failed load leaves no old ribbon
        // behind.
        PB_Bkmark->Free();
        return none();
    }
    mu_bkmarkAnimate->setVisible(PB_Bkmark->Animator().FrameCount() > 1);
    mu_bkmarkAnimate->setChecked(TavioSet.AnimateBkmark);
    const QSize size = PB_Bkmark->PictureSize();
    // The picture is scaled by the zoom and is at least 1 pixel each way. For example, 40×120 at
    // zoom 0.85 gives 34×102.
    PB_Bkmark->resize(std::max(1, int(std::lround(size.width() * m_zoom))),
        std::max(1, int(std::lround(size.height() * m_zoom))));
    // The stored place is in unzoomed page units, so (300, 0) at zoom 0.85 lands at (255, 0). A
    // ribbon already on screen keeps the spot it was dragged to.
    if (!wasVisible)
        PB_Bkmark->move(int(std::lround(place.x() * m_zoom)), int(std::lround(place.y() * m_zoom)));
    PB_Bkmark->show();
    PB_Bkmark->raise();
    return true;
}

// The chosen style becomes the recent style for new bookmarks and is stored for the current page,
// if there is one. When that store fails, the recent style falls back to built-in style 2.
void TFrm_main::SetBookmarkStyle(const QString& path)
{
    const QString chosen = ChooseBookmarkStyle(path, GetAppFolder());
    TavioSet.recentBookMarkfile = ToAnsi(chosen);
    Tpagereco* entry = m_session.Pages() ? m_session.Pages()->CurrentPageRecord() : nullptr;
    if (entry && !m_session.StoreBookmarkStyle(*entry, ToAnsi(chosen))) {
        ::ShowMessage(QStringLiteral("保存书签出错"));
        TavioSet.recentBookMarkfile = ToAnsi(BuiltInBookmarkStyle(2, GetAppFolder()));
    }
}

void TFrm_main::AddBookmark()
{
    if (!m_bookOpen || !m_session.Pages())
        return;
    Tpagereco* entry = m_session.Pages()->CurrentPageRecord();
    if (!entry)
        return;
    // Each page holds at most one bookmark, so a page that already has a caption is refused.
    if (!entry->bkmarkcaption.isEmpty()) {
        ::ShowMessage(QStringLiteral("本页已有一个书签"));
        return;
    }
    const QString proposal = FromAnsi(DefaultBookmarkCaption(m_session.GetBookTitle(), *entry));
    const QString caption = ShowInputDialog(
        QStringLiteral("新增书签"), QStringLiteral("新增书签，请输入书签标题"), proposal, QStringList());
    // A null string means the dialog was cancelled; an empty one means it was confirmed with no
    // text.
    if (caption.isNull())
        return;
    if (caption.isEmpty()) {
        ::ShowMessage(QStringLiteral("请输入一个书签标题"));
        return;
    }
    // The stored left edge is the middle of the page box plus 2, in unzoomed units. For example,
    // box x 40, width 800 and zoom 0.8 give (40+400+2)/0.8 = 552.5. The top is 0.
    const double left = (m_view->x() + m_view->width() / 2 + 2) / m_zoom;
    if (!m_session.StoreBookmark(*entry, ToAnsi(caption), left, 0)) {
        ::ShowMessage(QStringLiteral("保存书签出错"));
        return;
    }
    // Gives the new bookmark the most recently used style before the ribbon is drawn from the
    // stored record.
    SetBookmarkStyle(FromAnsi(TavioSet.recentBookMarkfile));
    PB_Bkmark->hide(); // placed anew at the stored place
    DrawBookmarkRibbon();
    pnl_bkmark->setItems(m_session.lst_bkmark());
}

// Rows out of range, and items without a page, are ignored. The ribbon is freed only when the
// deleted bookmark belongs to the page now shown. A failed delete leaves both the list and the
// ribbon as they were.
void TFrm_main::DeleteBookmarkAt(int row)
{
    const std::vector<TPageListItem>& items = m_session.lst_bkmark();
    if (row < 0 || size_t(row) >= items.size() || !items[size_t(row)].page)
        return;
    Tpagereco* page = items[size_t(row)].page;
    const bool current = m_session.Pages() && page == m_session.Pages()->CurrentPageRecord();
    if (!m_session.DeleteBookmark(*page))
        return;
    if (current) {
        PB_Bkmark->Free();
        PB_Bkmark->hide();
    }
    pnl_bkmark->setItems(m_session.lst_bkmark());
}

void TFrm_main::ADeleteBkmark()
{
    Tpagereco* entry = m_session.Pages() ? m_session.Pages()->CurrentPageRecord() : nullptr;
    if (!entry)
        return;
    // Whatever row FindBookmarkItem returns is range-checked by DeleteBookmarkAt.
    DeleteBookmarkAt(m_session.FindBookmarkItem(entry));
    // The ribbon is hidden even when nothing was deleted.
    PB_Bkmark->hide();
}

void TFrm_main::ADeleteAllbkMark()
{
    if (m_session.lst_bkmark().empty())
        return;
    if (AppMessageBox(QStringLiteral("删除全部书签，确信吗？"), kMbYesNo | kMbIconWarning) != kIdYes)
        return;
    // Deleting from the last row down means that rows still to be visited are not shifted by
    // earlier deletions.
    for (int row = int(m_session.lst_bkmark().size()) - 1; row >= 0; --row)
        DeleteBookmarkAt(row);
}

void TFrm_main::GotoBookmark(int row)
{
    const std::vector<TPageListItem>& items = m_session.lst_bkmark();
    if (row < 0 || size_t(row) >= items.size() || !items[size_t(row)].page)
        return;
    m_view->ShowPage(items[size_t(row)].page->pagenumber);
}

void TFrm_main::ABkmark()
{
    // The panel is placed before the visibility test, so the same action both shows and hides it.
    pnl_bkmark->setGeometry(BookmarkPanelRect(size(), pnl_main->size()));
    if (pnl_bkmark->isVisible()) {
        pnl_bkmark->hide();
        return;
    }
    pnl_bkmark->setItems(m_session.lst_bkmark());
    pnl_bkmark->show();
    pnl_bkmark->raise();
    // The focus goes to the list so that the keys move within it at once.
    pnl_bkmark->lst_bkmark->setFocus();
}

void TFrm_main::ASelectBkMarkStyle()
{
    const QString folder = QDir(GetAppFolder()).filePath(QStringLiteral("BkMark"));
    const QString file = AskOpenFileName(this, QStringLiteral("选择书签样式"), folder,
        QStringLiteral("书签样式 (*.bkm *.gif *.png *.jpg *.bmp)"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Books name their style by file name inside "BkMark/": a style from elsewhere is copied in.
    QString inFolder = BookmarkStyleInFolder(QFileInfo(file).fileName(), GetAppFolder());
    // A file counts as already in BkMark only when a file of the same name there is the same file
    // on disk. Anything else is copied in under a file-name-safe name. An existing file of that
    // name is not overwritten and leads to the error message instead.
    if (inFolder.isEmpty()
        || QFileInfo(inFolder).canonicalFilePath() != QFileInfo(file).canonicalFilePath()) {
        const QString name = SafeFileNameComponent(QFileInfo(file).fileName());
        inFolder = QDir(folder).filePath(name);
        if (name.isEmpty() || QFileInfo::exists(inFolder) || !QFile::copy(file, inFolder)) {
            ::ShowMessage(QStringLiteral("保存书签出错"));
            return;
        }
    }
    SetBookmarkStyle(inFolder);
    DrawBookmarkRibbon();
}

bool TFrm_main::BookmarkRibbonShown() const
{
    // Gives false before BuildBookmarks has made the ribbon.
    return PB_Bkmark && PB_Bkmark->isVisible();
}

QPointF TFrm_main::BookmarkRibbonPosition() const
{
    // The position is in book-panel coordinates, already zoomed; without a ribbon it is (0, 0).
    return PB_Bkmark ? QPointF(PB_Bkmark->pos()) : QPointF();
}

void TFrm_main::HideBookmarkRibbon(bool stopAnimation)
{
    if (!PB_Bkmark)
        return;
    PB_Bkmark->hide();
    // Without stopAnimation a hidden gif keeps its animation state.
    if (stopAnimation)
        PB_Bkmark->Animator().SetAnimating(false);
}

double TFrm_main::ZoomFactor() const
{
    return m_zoom;
}
