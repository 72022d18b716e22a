/*
 * Builds and runs the shell's main window: a skinned form with a column of page buttons on the
 * left, a stack of three pages (web, bookshelf, search and download), one tool bar per page in a
 * matching stack, and a tray icon with its menus. FormCreate needs a fixed order: the update
 * check, the pages, the actions and menus, the stored settings, the tray, the shelf and download
 * page with its chapter viewer, then the tool bars and column that use those objects' actions, and
 * last the window size and start page. Pages and pnl_toolbar share page indexes, so ShowPage
 * switches both. Closing goes through closeEvent and DecideClose, which may hide, refuse or quit;
 * done sends every other end of the dialog through close(). Programs hand requests over a local
 * server, and DecideHandOff turns each one into an effect.
 */
#include "frmshellmain.h"

#include "chapterviewer.h"
#include "downloadpage.h"
#include "frminfo.h"
#include "frmlogo.h"
#include "frmsearchbook.h"
#include "frmshellset.h"
#include "gbkscan.h"
#include "graphics.h"
#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "ncskingeometry.h"
#include "onlinepages.h"
#include "programstart.h"
#include "programtable.h"
#include "qvcontrols.h"
#include "qvhotbutton.h"
#include "settings.h"
#include "shelfview.h"
#include "shellpanels.h"
#include "updatecheck.h"
#include "updatecheckui.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkInformation>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <stdexcept>

namespace {

// The left column's buttons are wide enough for "Tavio论坛" in the default font.
constexpr int kColumnButtonWidth = 90;

// Room left around the window on a small screen, for its frame and the desktop's panels.
constexpr int kScreenMargin = 80;

// A page may open new windows; they open in the shell's one browser, whose profile carries the
// page's cookies along.
class TShellWebView : public QWebEngineView
{
public:
    using QWebEngineView::QWebEngineView;

protected:
    // Every new-window request, whatever its type, is given this same view, so the new page
    // replaces the current one here.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return this; }
};

// The start page shown while no address was opened: nothing is fetched for it.
QString StartPageHtml()
{
    // Static HTML shown with setHtml, so showing it needs no network.
    return QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><style>"
        "body{font-family:sans-serif;background:#f4f4f4;color:#333;margin:40px}"
        "h1{font-weight:normal;color:#555}p{line-height:1.6}</style></head><body>"
        "<h1>Tavio 真书的感受</h1>"
        "<p>这里显示Tavio网站的网页：“Tavio主页”、“Tavio论坛”、“Tavio教程”在“Tavio”按钮的菜单中。</p>"
        "<p>左边的“我的书柜”列出您的书，“搜书下载”在网上找书并下载。</p>"
        "</body></html>");
}

// The page of the maker's site at path (and query), empty without a usable host.
QUrl SitePage(const QString& path, const QString& query = {})
{
    // An empty home address means no site is set; it is passed on empty and OpenWebAddress reports
    // it.
    QUrl url = HomePageUrl();
    if (url.isEmpty())
        return url;
    // setPath replaces the home address's path; with no query given, the home address's own query
    // stays.
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QImage Glyph(QStyle::StandardPixmap pixmap)
{
    // The current style's standard icon at 24 by 24 pixels, turned into an image for
    // SetButtonGlyph.
    return QApplication::style()->standardIcon(pixmap).pixmap(24, 24).toImage();
}

} // namespace

TFrm_Shellmain::TFrm_Shellmain(QWidget* parent)
    : TFrm_SkinTemp(parent)
{
    setObjectName(QStringLiteral("Frm_Shellmain"));
    // The network backend is loaded on the first call; if none loads, the answer is offline, and
    // only the Online reachability counts as connected.
    IsConnected = [] {
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
            return false;
        return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Online;
    };
}

TFrm_Shellmain::~TFrm_Shellmain()
{
    // The icon is hidden here so it does not stay in the tray after the window is gone.
    if (m_tray)
        m_tray->hide();
}

void TFrm_Shellmain::MakeActions()
{
    // Each entry gives a name, caption, hint, shortcut and handler. Menus and buttons fetch the
    // actions back by name, so the names here must match those used in MakeMenus and MakeToolbars.
    // The last entry comes from the update check, so Update must exist before this runs.
    m_actions.Add({
        { "ASysShow", QStringLiteral("显示主窗口"), {}, {}, [this] { ASysShow(); } },
        { "ASyshide", QStringLiteral("隐藏"), {}, {}, [this] { ASyshide(); } },
        { "AOpenOther", QStringLiteral("打开书"), QStringLiteral("打开Tavio书或者用来做书的文件"),
            QKeySequence(Qt::CTRL | Qt::Key_O), [this] { AOpenOther(); } },
        { "AMakeBook", QStringLiteral("自己做书"), QStringLiteral("简单几步，拥有自己的书"), {},
            [this] { AMakeBook(); } },
        { "AGoHome", QStringLiteral("Tavio主页"), {}, {}, [this] { AGoHome(); } },
        { "AGoBBS", QStringLiteral("Tavio论坛"), {}, {}, [this] { AGoBBS(); } },
        { "AHelp", QStringLiteral("Tavio教程"), {}, QKeySequence(Qt::Key_F1), [this] { AHelp(); } },
        { "AEmail", QStringLiteral("发送邮件..."), {}, {}, [this] { AEmail(); } },
        { "AWebBack", QStringLiteral("后退"), {}, QKeySequence(Qt::ALT | Qt::Key_Left),
            [this] { AWebBack(); } },
        { "AwebForword", QStringLiteral("前进"), {}, QKeySequence(Qt::ALT | Qt::Key_Right),
            [this] { AwebForword(); } },
        { "AWebRefresh", QStringLiteral("刷新"), {}, {}, [this] { AWebRefresh(); } },
        { "AWebStop", QStringLiteral("停止"), {}, {}, [this] { AWebStop(); } },
        { "AABout", QStringLiteral("关于"), QStringLiteral("关于Tavio"), {}, [this] { AABout(); } },
        { "ASet", QStringLiteral("设置"), {}, {}, [this] { ASet(); } },
        { "ASearchBook", QStringLiteral("搜书"), QStringLiteral("在网上搜书"),
            QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ASearchBook(); } },
        { "AQuit", QStringLiteral("退出"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { QuitShell(); } },
        { "APageFolder", QStringLiteral("我的书柜"), {}, {}, [this] { ShowPage(PageFolder); } },
        { "APageSearch", QStringLiteral("搜书下载"), {}, {}, [this] { ShowPage(PageSearch); } },
        VersionUpdateActionEntry(*Update),
    });
}

void TFrm_Shellmain::MakeMenus()
{
    Pop_about = new QMenu(this);
    Pop_about->setObjectName(QStringLiteral("Pop_about"));
    Pop_about->addAction(m_actions.Action("AGoHome"));
    Pop_about->addAction(m_actions.Action("AGoBBS"));
    Pop_about->addAction(m_actions.Action("AHelp"));
    Pop_about->addAction(m_actions.Action("AEmail"));
    Pop_about->addSeparator();
    Pop_about->addAction(m_actions.Action("ADownVersionUpdate"));
    Pop_about->addAction(m_actions.Action("AABout"));
    Pop_about->addSeparator();
    Pop_about->addAction(m_actions.Action("AQuit"));

    Pop_tools = new QMenu(this);
    Pop_tools->setObjectName(QStringLiteral("Pop_tools"));
    // The skin submenu is empty here and filled by MakeSkinMenu, which must run after this.
    Pop_skin = Pop_tools->addMenu(QStringLiteral("皮肤"));
    Pop_skin->setObjectName(QStringLiteral("Pop_skin"));
    Pop_tools->addAction(m_actions.Action("ASet"));

    // The tray's home and forum items open the browser, not the web page.
    Pop_tray = new QMenu(this);
    Pop_tray->setObjectName(QStringLiteral("Pop_tray"));
    Pop_tray->addAction(m_actions.Action("ASysShow"));
    Pop_tray->addAction(m_actions.Action("AOpenOther"));
    Pop_tray->addSeparator();
    connect(
        Pop_tray->addAction(QStringLiteral("Tavio主页")), &QAction::triggered, this, [] { OpenHomePage(); });
    connect(
        Pop_tray->addAction(QStringLiteral("Tavio论坛")), &QAction::triggered, this, [] { OpenForumPage(); });
    Pop_tray->addSeparator();
    Pop_tray->addAction(m_actions.Action("AQuit"));
}

void TFrm_Shellmain::MakeSkinMenu()
{
    // Each item's data holds its skin folder name, and the plain look's item holds an empty
    // string.
    m_skinItems = new QActionGroup(this);
    m_skinItems->setExclusive(true);
    const QString current = FromAnsi(TavioSet.skinname);
    const auto add = [this](const QString& caption, const QString& skin, bool checked) {
        QAction* item = Pop_skin->addAction(caption);
        item->setCheckable(true);
        item->setChecked(checked);
        item->setData(skin);
        m_skinItems->addAction(item);
        connect(item, &QAction::triggered, this, [this, skin] { ChooseSkin(skin); });
    };
    // There is one item per folder under the skin folder, checked when it matches the stored skin
    // name.
    for (const QString& name : SkinFolderNames(GetAppFolder() + QLatin1String(kSkinFolderName)))
        add(name, name, name == current);
    // The plain look comes last and is checked when no skin name is stored.
    add(QString::fromUtf8(kPlainSkinCaption), QString(), current.isEmpty());
}

void TFrm_Shellmain::ChooseSkin(const QString& name)
{
    // The checks are rebuilt from SkinName(), the skin actually in use, so a refused or cancelled
    // choice moves the check back to it.
    const auto checkCurrent = [this] {
        for (QAction* item : m_skinItems->actions())
            item->setChecked(item->data().toString() == SkinName());
    };
    // An empty name means the plain look. Leaving a skin takes a restart: with no skin in use
    // nothing changes, otherwise the user is asked, and a yes clears the stored name and quits.
    if (name.isEmpty()) {
        if (!IsSkinned()) {
            checkCurrent();
            return;
        }
        if (AppMessageBox(QStringLiteral("皮肤已经更换。但需要关闭程序，重启后才能生效。要现在关闭吗？"),
                kMbYesNo | kMbIconQuestion)
            != kIdYes) {
            checkCurrent();
            return;
        }
        TavioSet.skinname.clear();
        QuitShell();
        return;
    }
    ApplySkin(name);
    // The stored name is taken from SkinName() after applying, cut by AnsiCut to 100, and the
    // common settings are saved at once.
    TavioSet.skinname = AnsiCut(ToAnsi(SkinName()), 100);
    checkCurrent();
    Shelf->SaveCommonSettings();
}

TQvHotButton* TFrm_Shellmain::HotButton(QWidget* parent, const char* name, QAction* action,
    const QString& caption, const QString& hint, QMenu* dropdown)
{
    // Every hot button is listed in m_hotButtons so SkinApplied can recolour it; the caption
    // replaces the action's text only when one is given.
    auto* button = new TQvHotButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (action)
        button->SetAction(action);
    if (!caption.isEmpty())
        button->SetCaption(caption);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    if (dropdown)
        button->SetDropdownPopupMenu(dropdown);
    button->SetGlyphLayout(ilLeft);
    button->SetAutosize(true);
    button->setFixedHeight(30);
    m_hotButtons.append(button);
    return button;
}

QWidget* TFrm_Shellmain::ToolsButton(QWidget* parent)
{
    // The button runs the EXE-book export; its arrow opens the tools menu.
    auto* pair = new QWidget(parent);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Its own caption, not the action's: it follows the action only in what it does.
    TQvHotButton* tools
        = HotButton(pair, "spd_tools", nullptr, QStringLiteral("工具"), QStringLiteral("工具和设置"));
    // A click triggers the shelf's export action, so Shelf must exist before the tool bars are
    // made.
    connect(tools, &TCustomQvHotButton::clicked, Shelf->Action("AExportExeBook"), &QAction::trigger);
    tools->SetButtonGlyph(Glyph(QStyle::SP_FileDialogDetailedView));
    TQvHotButton* arrow = HotButton(
        pair, "spd_toolsmenu", nullptr, QStringLiteral("▾"), QStringLiteral("工具和设置"), Pop_tools);
    // The arrow keeps a fixed width of 16 pixels instead of sizing to its caption.
    arrow->SetAutosize(false);
    arrow->setFixedWidth(16);
    row->addWidget(tools);
    row->addWidget(arrow);
    return pair;
}

QWidget* TFrm_Shellmain::AboutButton(QWidget* parent)
{
    TQvHotButton* about = HotButton(
        parent, "spd_about", nullptr, QStringLiteral("Tavio"), QStringLiteral("Tavio相关"), Pop_about);
    about->SetButtonGlyph(Glyph(QStyle::SP_MessageBoxInformation));
    return about;
}

QWidget* TFrm_Shellmain::MakeToolbar(const char* name, const QList<QWidget*>& buttons)
{
    // Each bar becomes the next page of the tool bar stack, and the buttons are moved from the
    // stack onto the bar.
    auto* bar = new TToolbarPanel(pnl_toolbar);
    bar->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    for (QWidget* button : buttons) {
        button->setParent(bar);
        row->addWidget(button);
    }
    row->addStretch(1);
    pnl_toolbar->addWidget(bar);
    return bar;
}

void TFrm_Shellmain::MakeToolbars()
{
    pnl_toolbar = new QStackedWidget(NcSkinpanel());
    pnl_toolbar->setObjectName(QStringLiteral("pnl_toolbar"));
    pnl_toolbar->setFixedHeight(36);
    // A narrow window cuts the tool bars at the right rather than growing past the screen.
    pnl_toolbar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    const auto glyphed = [](TQvHotButton* button, QStyle::StandardPixmap pixmap) {
        button->SetButtonGlyph(Glyph(pixmap));
        return button;
    };
    QWidget* host = pnl_toolbar;
    // The bars are added as web, folder, search, which must match the page order in Pages.
    // ToolsButton and AboutButton are made anew for each bar, because a widget can sit in only one
    // place.
    pnl_toolbarweb = MakeToolbar("pnl_toolbarweb",
        { glyphed(HotButton(host, "spd_webback", m_actions.Action("AWebBack")), QStyle::SP_ArrowBack),
            glyphed(
                HotButton(host, "spd_webrefresh", m_actions.Action("AWebRefresh")), QStyle::SP_BrowserReload),
            glyphed(HotButton(host, "spd_webstop", m_actions.Action("AWebStop")), QStyle::SP_BrowserStop),
            AboutButton(host),
            glyphed(
                HotButton(host, "spd_webforward", m_actions.Action("AwebForword")), QStyle::SP_ArrowForward),
            ToolsButton(host) });
    pnl_toolbarFolder = MakeToolbar("pnl_toolbarFolder",
        { glyphed(
              HotButton(host, "spd_openother", m_actions.Action("AOpenOther")), QStyle::SP_DialogOpenButton),
            ToolsButton(host), AboutButton(host),
            glyphed(HotButton(host, "spd_makebook", m_actions.Action("AMakeBook")),
                QStyle::SP_FileDialogNewFolder) });

    cmb_SearchBook = new TQvComboBox(host);
    cmb_SearchBook->setObjectName(QStringLiteral("cmb_SearchBook"));
    cmb_SearchBook->setEditable(true);
    // Typed text is not added to the list by the box; the list is SearchHistory, refilled by
    // ASearchBook.
    cmb_SearchBook->setInsertPolicy(QComboBox::NoInsert);
    cmb_SearchBook->setMinimumWidth(180);
    cmb_SearchBook->lineEdit()->setPlaceholderText(QStringLiteral("书名"));
    // Enter in the box starts a search the same way the search button does.
    connect(cmb_SearchBook->lineEdit(), &QLineEdit::returnPressed, this, &TFrm_Shellmain::ASearchBook);
    pnl_toolbarSearch = MakeToolbar("pnl_toolbarSearch",
        { glyphed(HotButton(host, "spd_searchbook", m_actions.Action("ASearchBook")),
              QStyle::SP_FileDialogContentsView),
            glyphed(HotButton(host, "spd_download", Download->Action("ADownload")), QStyle::SP_ArrowDown),
            glyphed(HotButton(host, "spd_stopdownload", Download->Action("AStopDownload")),
                QStyle::SP_BrowserStop),
            glyphed(
                HotButton(host, "spd_readbook", Download->Action("AOpendownloadbook")), QStyle::SP_FileIcon),
            glyphed(HotButton(host, "spd_opentext", Download->Action("AOpendownloadTxt")),
                QStyle::SP_DialogOpenButton),
            glyphed(HotButton(host, "spd_savetext", Download->Action("ASaveDownloadtxt")),
                QStyle::SP_DialogSaveButton),
            ToolsButton(host), AboutButton(host), cmb_SearchBook });
}

void TFrm_Shellmain::MakeColumn()
{
    auto* column = new TColumnPanel(NcSkinpanel());
    Pnl_Column = column;
    Pnl_Column->setObjectName(QStringLiteral("Pnl_Column"));
    Pnl_Column->setFixedWidth(110);
    auto* stack = new QVBoxLayout(Pnl_Column);
    stack->setContentsMargins(10, 12, 10, 5);
    stack->setSpacing(6);
    const auto columnButton = [this](const char* name, QAction* action, QStyle::StandardPixmap pixmap) {
        // Column buttons are moved from m_hotButtons to m_columnButtons, so SkinApplied gives them
        // the column's colours instead.
        TQvHotButton* button = HotButton(Pnl_Column, name, action);
        m_hotButtons.removeOne(button);
        m_columnButtons.append(button);
        button->SetAutosize(false);
        button->SetGlyphLayout(ilTop);
        button->setFixedSize(kColumnButtonWidth, 50);
        button->SetButtonGlyph(Glyph(pixmap));
        return button;
    };
    stack->addWidget(columnButton("spd_colbbs", m_actions.Action("AGoBBS"), QStyle::SP_DirHomeIcon));
    stack->addWidget(columnButton("spd_colfolder", m_actions.Action("APageFolder"), QStyle::SP_DirIcon));
    stack->addWidget(
        columnButton("spd_colsearch", m_actions.Action("APageSearch"), QStyle::SP_FileDialogContentsView));
    stack->addStretch(1);
    pnl_ad = new TAdPanel(Pnl_Column);
    pnl_ad->setObjectName(QStringLiteral("pnl_ad"));
    stack->addWidget(pnl_ad, 0, Qt::AlignHCenter);
}

void TFrm_Shellmain::MakeTray()
{
    // Only where the desktop shows one; without it the window minimises instead of hiding, so
    // that it stays reachable.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setToolTip(ShellTrayHint());
    m_tray->setContextMenu(Pop_tray);
    // Only a plain click (Trigger) toggles the window; the menu comes from setContextMenu, and
    // other activations are ignored.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayActivated();
    });
    m_tray->show();
}

void TFrm_Shellmain::FormCreate()
{
    // 2-3. The update check (its action is on the menus), the actions, the skins; caption.
    Update = new TUpdateCheck(this);
    AttachUpdateCheckUi(*Update, this);

    // The pages first: the tool bars carry their actions.
    Pages = new QStackedWidget(NcSkinpanel());
    Pages->setObjectName(QStringLiteral("Pages"));
    pnl_web = new QWidget(Pages);
    pnl_web->setObjectName(QStringLiteral("pnl_web"));
    auto* webLayout = new QVBoxLayout(pnl_web);
    webLayout->setContentsMargins(0, 0, 0, 0);
    Pnl_Folder = new QWidget(Pages);
    Pnl_Folder->setObjectName(QStringLiteral("Pnl_Folder"));
    auto* folderLayout = new QVBoxLayout(Pnl_Folder);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    pnl_search = new QWidget(Pages);
    pnl_search->setObjectName(QStringLiteral("pnl_search"));
    auto* searchLayout = new QVBoxLayout(pnl_search);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    // The order sets the page indexes; ShowPage uses PageWeb, PageFolder and PageSearch directly
    // as indexes in both stacks.
    Pages->addWidget(pnl_web);
    Pages->addWidget(Pnl_Folder);
    Pages->addWidget(pnl_search);

    MakeActions();
    MakeMenus();
    MakeSkinMenu();
    // One title whether a skin draws the caption or the desktop does: the program's name.
    setWindowTitle(ProgramName(kProgramShell));
    SetSkinCaption(ProgramName(kProgramShell));

    // 4. The shell's own group.
    LoadSettings(kGroupShell);

    // 5-6. Tray icon; data folders (the book folder among them).
    MakeTray();
    CreateDataFolders();

    // 9. The bookshelf and the download page with its viewer.
    Shelf = new TShelfView(Pnl_Folder);
    folderLayout->addWidget(Shelf);
    Shelf->SetOpenOtherAction(m_actions.Action("AOpenOther"));
    Shelf->SetStatusSink([this](const QString& text) { ShowStatus(text); });
    {
        QStyle* style = QApplication::style();
        // The list holds 20 slots, of which only 0, 1, 3 and 19 get a standard icon; the others
        // stay empty icons.
        QList<QIcon> images;
        for (int i = 0; i < 20; ++i)
            images.append(QIcon());
        images[0] = style->standardIcon(QStyle::SP_FileIcon);
        images[1] = style->standardIcon(QStyle::SP_DirIcon);
        images[3] = style->standardIcon(QStyle::SP_DirHomeIcon);
        images[19] = style->standardIcon(QStyle::SP_FileLinkIcon);
        Shelf->SetImageList(images);
    }
    // The stored title column width is used only when positive; otherwise the header keeps its own
    // width.
    if (TavioSet.width_ColumnTitle > 0)
        Shelf->VT->header()->resizeSection(0, TavioSet.width_ColumnTitle);
    Download = new TDownloadPage(OnlineSettingsFromFile(), GetAppFolder(), pnl_search);
    searchLayout->addWidget(Download);
    connect(Download, &TDownloadPage::status, this, &TFrm_Shellmain::ShowStatus);
    // The viewer's SetUp reads the font and scheme settings, which LoadSettings has already
    // loaded.
    Viewer = new TChapterViewer(*Download);
    Viewer->SetUp();

    // The tool bars and column come after the shelf and download page, since their buttons carry
    // those objects' actions.
    MakeToolbars();
    MakeColumn();
    auto* body = new QWidget(NcSkinpanel());
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    bodyRow->addWidget(Pnl_Column);
    bodyRow->addWidget(Pages, 1);
    ClientLayout()->insertWidget(0, pnl_toolbar);
    ClientLayout()->insertWidget(1, body, 1);
    // The stretch the template keeps above its status bar is no longer wanted.
    if (QLayoutItem* stretch = ClientLayout()->itemAt(2); stretch && stretch->spacerItem())
        delete ClientLayout()->takeAt(2);

    // 7. Preview position (the shelf view takes it) and the update timer.
    Update->Arm();

    // 8. The window's state and size as the last session left them.
    SetSaveFormState(true);
    SetSavedFormState(
        ToWindowState(TavioSet.shellFormState), TavioSet.shellFormWidth, TavioSet.shellFormHeight);
    // A size saved on a larger screen is cut to this one, or the pages would lie partly outside
    // the window.
    int width = TavioSet.shellFormWidth > 0 ? TavioSet.shellFormWidth : 820;
    // Without stored sizes the window is 820 by 560. Each side is then cut to the screen's free
    // area less 80, so a stored width of 1400 on a screen with 1280 free becomes 1200.
    int height = TavioSet.shellFormHeight > 0 ? TavioSet.shellFormHeight : 560;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Without a screen or its free area, the size is not cut and the window is not centred.
    if (!available.isEmpty()) {
        width = std::min(width, available.width() - kScreenMargin);
        height = std::min(height, available.height() - kScreenMargin);
    }
    SetSkinClientWidth(width);
    SetSkinClientHeight(height);
    if (!available.isEmpty()) {
        QRect frame = geometry();
        // The frame is centred on the screen's free area.
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
    if (TavioSet.shellFormState == wsMaximized)
        Maximize();

    // A session end counts as a quit, just as the tray's quit item does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { QuitShell(); });

    // 10. The start page.
    ShowPage(StartPage(TavioSet.StartGOBBs, IsConnected && IsConnected()));
    // This runs once more now that everything exists, because any call made during the template's
    // constructor returned early while Pages was null.
    SkinApplied(this, SkinSet());
}

bool TFrm_Shellmain::ListenForHandOffs()
{
    m_handOff = new HandOffServer(this);
    connect(m_handOff, &HandOffServer::copyDataReceived, this,
        [this](int code, const AnsiString& text) { WMCopyData(code, text); });
    // Programs ask the shell to close over its socket when they replace it.
    connect(m_handOff, &HandOffServer::closeRequested, this, &TFrm_Shellmain::QuitShell);
    // Returns whether the server is listening; new hand-offs are handled only if it is.
    return m_handOff->listen(kProgramShell);
}

void TFrm_Shellmain::WMCopyData(int code, const AnsiString& text)
{
    try {
        const QString path = FromAnsi(text);
        // DecideHandOff gets the code, the path, whether a modal form is open and the first recent
        // file, and it picks one of the four effects.
        switch (DecideHandOff(code, path, FindModalForm() != nullptr, FromAnsi(TavioSet.Recentfile[0]))) {
        case HandOffEffect::Ignore:
            break;
        case HandOffEffect::AddRecent:
            Shelf->AddRecentBook(path);
            break;
        case HandOffEffect::Quit:
            QuitShell();
            break;
        case HandOffEffect::Show:
            ASysShow();
            break;
        }
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("出错"));
    }
}

void TFrm_Shellmain::SkinApplied(TNcSkinForm* sender, const TskinSet& set)
{
    // The template applies the skin first, and the parts the shell adds follow.
    TFrm_SkinTemp::SkinApplied(sender, set);
    if (!Pages)
        return; // still inside the template's constructor
    const bool skinned = IsSkinned();
    for (QWidget* bar : { pnl_toolbarweb, pnl_toolbarFolder, pnl_toolbarSearch })
        if (auto* panel = qobject_cast<TToolbarPanel*>(bar))
            panel->SetSkin(skinned, set.BackColor, set.DrawToolbar);
    // The viewer gets a new skin colour only when scheme 0 is in use or there is no skin; without
    // a skin, the window's button colour stands in.
    if (TavioSet.EditorColorStyle == 0 || !skinned)
        Viewer->SetSkinBackColor(skinned ? set.BackColor : palette().color(QPalette::Button));
    for (TQvHotButton* button : m_columnButtons) {
        // Invalid skin colours fall back to black for the column buttons and to the palette's
        // button text colour for the others.
        button->SetFontColor(set.MainColumnTextColor.isValid() ? set.MainColumnTextColor : QColor(Qt::black));
        button->SetHotFontColor(
            set.MainColumnTextHotColor.isValid() ? set.MainColumnTextHotColor : QColor(Qt::black));
        button->SetHotColor(skinned ? set.BackColor : palette().color(QPalette::Highlight));
    }
    for (TQvHotButton* button : m_hotButtons) {
        button->SetFontColor(set.TextColor.isValid() ? set.TextColor : palette().color(QPalette::ButtonText));
        button->SetHotFontColor(
            set.TexthotColor.isValid() ? set.TexthotColor : palette().color(QPalette::ButtonText));
        button->SetHotColor(skinned ? set.BackColor : palette().color(QPalette::Highlight));
    }
    auto* column = static_cast<TColumnPanel*>(Pnl_Column);
    QPalette columnPalette = column->palette();
    // With a column image the skin's column colour is used; otherwise the back colour (or,
    // unskinned, the palette's Dark) is blended with white at 50.
    const QColor columnColor = !MainColumnImage().isNull()
        ? set.MainColumnColor
        : BlendColors(skinned ? set.BackColor : palette().color(QPalette::Dark), Qt::white, 50);
    columnPalette.setColor(QPalette::Window, columnColor);
    column->setPalette(columnPalette);
    column->SetPicture(MainColumnImage(), set.MainColumnImageScale);
    Shelf->SetSortColumnColor(skinned ? set.BackColor : palette().color(QPalette::AlternateBase));
    // The shell group is saved after every skin change.
    SaveSettings(kGroupShell);
}

void TFrm_Shellmain::ShowPage(int page)
{
    // A page number outside the three pages is ignored.
    if (page < PageWeb || page > PageSearch)
        return;
    if (page == PageWeb)
        EnsureWebView();
    Pages->setCurrentIndex(page);
    pnl_toolbar->setCurrentIndex(page);
    Shelf->SetPageVisible(page == PageFolder);
    // The search box takes focus only when it is visible within the window.
    if (page == PageSearch && cmb_SearchBook->isVisibleTo(this))
        cmb_SearchBook->setFocus();
}

int TFrm_Shellmain::CurrentPage() const
{
    return Pages->currentIndex();
}

void TFrm_Shellmain::EnsureWebView()
{
    // The view is built once, and later calls return at once.
    if (m_web)
        return;
    m_web = new TShellWebView(pnl_web);
    m_web->setObjectName(QStringLiteral("web_Tavio"));
    pnl_web->layout()->addWidget(m_web);
    connect(m_web, &QWebEngineView::loadProgress, this, [this](int percent) {
        // Between 1 and 99 the page is loading; at 100 the address follows from loadFinished.
        if (m_web && WebStatusFollows(m_web->url()))
            ShowStatus(percent < 100 ? WebProgressText(percent) : QString());
    });
    connect(m_web, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        // The new address shows only when WebStatusFollows accepts it.
        if (WebStatusFollows(url))
            ShowStatus(url.toDisplayString());
    });
    connect(m_web, &QWebEngineView::loadFinished, this, [this](bool) {
        if (m_web && WebStatusFollows(m_web->url()))
            ShowStatus(m_web->url().toDisplayString());
    });
    connect(m_web->page(), &QWebEnginePage::linkHovered, this, &TFrm_Shellmain::WebLinkHovered);
    // The new view starts on the local start page, so nothing is fetched until an address is
    // opened.
    m_web->setHtml(StartPageHtml());
}

void TFrm_Shellmain::OpenWebAddress(const QUrl& url)
{
    ShowPage(PageWeb);
    // An empty address (no site set) still switches to the web page but reports the missing
    // address instead of loading.
    if (url.isEmpty()) {
        ShowStatus(QStringLiteral("没有设定Tavio网站的地址。"));
        return;
    }
    // m_web exists here because ShowPage(PageWeb) created it.
    m_web->load(url);
}

void TFrm_Shellmain::WebLinkHovered(const QString& link)
{
    // A link under the pointer shows its address; leaving it brings back what was said before. The
    // page also reports "no link" when it loads, which must not wipe the status.
    if (!link.isEmpty()) {
        if (!m_hoveringLink)
            m_statusBeforeLink = NcSBar()->Caption();
        m_hoveringLink = true;
        ShowStatus(link);
    } else if (m_hoveringLink) {
        m_hoveringLink = false;
        ShowStatus(m_statusBeforeLink);
    }
}

void TFrm_Shellmain::ShowStatus(const QString& text)
{
    NcSBar()->SetCaption(text);
}

void TFrm_Shellmain::ASysShow()
{
    // A minimised window has to be restored with showNormal; raise and activateWindow then bring
    // it to the front.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TFrm_Shellmain::ASyshide()
{
    // Without a tray the window is minimised instead, so it stays reachable.
    if (m_tray)
        hide();
    else
        showMinimized();
}

void TFrm_Shellmain::TrayActivated()
{
    // A hidden or minimised window is shown. A visible one is hidden, unless a modal form is open,
    // in which case the click does nothing.
    if (!isVisible()) {
        ASysShow();
        return;
    }
    if (isMinimized())
        ASysShow();
    else if (!FindModalForm())
        ASyshide();
}

void TFrm_Shellmain::AOpenOther()
{
    const QString path = AskOpenFileName(this, QStringLiteral("打开Tavio书"), QString(),
        QStringLiteral("*.pfq;*.lhh;*.txt;*.doc;*.html;*.htm (*.pfq *.lhh *.txt *.doc *.html *.htm);;"
                       "pfq文件(*.pfq) (*.pfq);;lhh文件(*.lhh) (*.lhh);;文本文件(*.txt) (*.txt);;"
                       "网页文件(*.html;*.htm) (*.html *.htm);;Word文档(*.doc) (*.doc)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // OpensInReader decides: a book goes to the reader and the recent list, and anything else goes
    // to the maker.
    if (OpensInReader(path)) {
        RunProgram(kProgramReader, QStringList { path });
        Shelf->AddRecentBook(path);
    } else {
        OpenWithMaker(path, false);
    }
}

void TFrm_Shellmain::AMakeBook()
{
    RunProgram(kProgramMaker);
}

void TFrm_Shellmain::AGoHome()
{
    OpenWebAddress(HomePageUrl());
}

void TFrm_Shellmain::AGoBBS()
{
    OpenWebAddress(SitePage(QStringLiteral("/vq/bbs")));
}

void TFrm_Shellmain::AHelp()
{
    OpenWebAddress(SitePage(QStringLiteral("/vq/bbs/index.asp"), QStringLiteral("boardid=3")));
}

void TFrm_Shellmain::AEmail()
{
    const QUrl home = HomePageUrl();
    // Without a home address no mail is started; the mail address is built on the home address's
    // host.
    if (home.isEmpty()) {
        ShowStatus(QStringLiteral("没有设定Tavio网站的地址。"));
        return;
    }
    OpenMailAddress(QUrl(QStringLiteral("mailto:webmaster@") + home.host()));
}

void TFrm_Shellmain::AWebBack()
{
    if (m_web)
        m_web->back();
}

void TFrm_Shellmain::AwebForword()
{
    if (m_web)
        m_web->forward();
}

void TFrm_Shellmain::AWebRefresh()
{
    if (m_web)
        m_web->reload();
}

void TFrm_Shellmain::AWebStop()
{
    if (m_web)
        m_web->stop();
}

void TFrm_Shellmain::AABout()
{
    // The about box is modal and lives only for this call.
    Tfrm_logo about(this);
    about.exec();
}

void TFrm_Shellmain::ASet()
{
    ShowShellSettings(*Shelf, this);
}

void TFrm_Shellmain::ASearchBook()
{
    ShowPage(PageSearch);
    QString text = cmb_SearchBook->currentText().trimmed();
    // The dialog starts from the trimmed text and may change both it and SearchHistory. Afterwards
    // the box is refilled from the history with the text put back, and a chosen search object goes
    // to the download page, which takes ownership.
    std::unique_ptr<TSearchObj> chosen
        = ShowSearchBookDialog(OnlineSettingsFromFile(), SearchHistory, text, this);
    cmb_SearchBook->clear();
    cmb_SearchBook->addItems(SearchHistory);
    cmb_SearchBook->setEditText(text);
    if (chosen)
        Download->AdoptBook(std::move(chosen), text);
}

void TFrm_Shellmain::QuitShell()
{
    // The flag tells closeEvent's DecideClose that this close is a real quit, not the caption
    // button.
    m_quitFlag = true;
    close();
}

void TFrm_Shellmain::RememberFormState()
{
    // This does nothing until FormCreate turns on SetSaveFormState. Otherwise RecordCloseState
    // updates the saved state and size from the present state and last normal size.
    if (!SaveFormState())
        return;
    TFormCloseState saved { SavedWindowState(), SavedWidth(), SavedHeight() };
    RecordCloseState(FormWindowState(), LastNormalWidth(), LastNormalHeight(), saved);
    SetSavedFormState(saved.state, saved.width, saved.height);
}

void TFrm_Shellmain::closeEvent(QCloseEvent* event)
{
    // The state is kept before the decision, so it is kept even when the window only hides.
    RememberFormState();
    // DecideClose gets the quit flag, whether the shelf model is busy, and a callback that asks
    // about stopping downloads; with no download page the callback allows closing.
    const CloseDecision decision = DecideClose(m_quitFlag, Shelf && Shelf->Model()->Busy(),
        [this] { return !Download || Download->ConfirmStopDownloads(); });
    switch (decision) {
    case CloseDecision::Hide:
        event->ignore();
        ASyshide();
        return;
    case CloseDecision::Refuse:
        event->ignore();
        return;
    case CloseDecision::RefuseAndClearQuit:
        // Clearing the flag makes a later caption-button close follow the normal rules again.
        m_quitFlag = false;
        event->ignore();
        return;
    case CloseDecision::Quit:
        break;
    }
    // Settings are saved before the template closes the window, and m_closing lets done pass
    // through to the template.
    SaveOnQuit();
    m_closing = true;
    // Visibility is read before the template's close runs, because that close changes it.
    const bool shown = isVisible();
    TFrm_SkinTemp::closeEvent(event);
    if (m_tray)
        m_tray->hide();
    // A hidden window (the tray's "退出", a close message) closes without the dialog's own end,
    // which is what ends the program: it ends here.
    if (!shown)
        TFrm_SkinTemp::done(QDialog::Rejected);
}

void TFrm_Shellmain::done(int result)
{
    // Esc and the dialog machinery close through the same rules as the caption button.
    if (!m_closing) {
        // Outside a close under way, done becomes a close, so closeEvent decides.
        close();
        return;
    }
    TFrm_SkinTemp::done(result);
}

void TFrm_Shellmain::SaveOnQuit()
{
    // A check under way (the tray's 退出 reaches the window while it runs) ends now, asking nothing.
    Update->Stop();
    // The shelf's recent list is written into the settings before both groups are saved below.
    Shelf->SyncRecentSettings();
    TavioSet.shellFormState = quint8(SavedWindowState());
    TavioSet.shellFormWidth = SavedWidth();
    TavioSet.shellFormHeight = SavedHeight();
    // The title column width saved here is the one FormCreate restores at the next start.
    TavioSet.width_ColumnTitle = Shelf->VT->header()->sectionSize(0);
    SaveSettings(kGroupShell | kGroupCommon);
}
