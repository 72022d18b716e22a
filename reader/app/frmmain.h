#pragma once

// The reader's main window: a plain window in the skin's colours that opens the start book (or
// the book inside an EXE book), shows its first spread, hides to the tray, takes books handed
// over by other programs, saves the last-read position, compacts the book at close, and carries
// the exports and the cover replacement.

#include "actioncollection.h"
#include "bookdocument.h"
#include "bookframe.h"
#include "booksession.h"
#include "booksessionui.h"
#include "ebookreadinfo.h"
#include "measuredbookmetrics.h"
#include "pagegeometry.h"
#include "pagerenderer.h"
#include "readerrules.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class HandOffServer;
class TAutoPageTurn;
class QAction;
class QMenu;
class QPushButton;
class QTimer;
class TBookToolbar;
class TFrm_BookInfo;
class TFrm_Clockprompt;
class TReaderBottomBar;
class TReaderClock;
class TReaderTray;
class Tfrm_mag;
class TFrm_search;
class TFrm_Set;
class TEspeakEngine;
class TSpeechController;
class TSpeechUi;
class TMusicUi;
class TReaderAnnotations;
class TReaderBookmarks;
class TReaderContents;
class TWebsiteBar;
class TEdgeStrip;
class TPageView;
class TWallpaperBox;

class TFrm_main : public QWidget, public BookSessionUi
{
    Q_OBJECT
public:
    // startPath: the book of the command line or the open dialog; with exeBook, the executable
    // that carries a book (the running one), which the window extracts and opens.
    TFrm_main(const QString& startPath, bool exeBook, QWidget* parent = nullptr);
    ~TFrm_main() override;

    // Creation, in order. False when the window has to end the program (QuitReader was called):
    // the caller returns ExitCode() instead of running the event loop.
    bool FormCreate();
    bool QuitRequested() const { return m_quitRequested; }
    int ExitCode() const { return m_exitCode; }

    // Moves the window out of sight and ends the program without the close sequence; works
    // before and during the event loop.
    void QuitReader(int exitCode = 1);

    // A path sent by another program (code 0).
    void WMCopyData(int code, const AnsiString& text);
    void SaveLastRead();

    bool BookOpen() const { return m_bookOpen; }
    QString BookPath() const { return m_bookPath; }
    bool ExeBookMode() const { return !m_exeBookPath.isEmpty(); }
    TBookSession& Session() { return m_session; }
    TBookDocument& Document() { return m_document; }
    const QImage& ShownSpread() const;
    double Zoom() const { return m_zoom; }
    bool DoublePage() const { return m_doublePage; }
    // The screen area the book is sized to: the available area of the window's screen.
    QRect WorkArea() const;

    // The colours read from the skin's INI file at creation.
    QColor BackColor, TextColor, HintTextColor, HintColor;

    // BookSessionUi
    void ShowMessage(const AnsiString& text) override;
    void ShowError(const AnsiString& text) override;
    bool Confirm(const AnsiString& text) override;
    void ShowInfoText(const AnsiString& text) override;
    void HideInfoText() override;
    void ProcessEvents() override;
    void BookRecordRead(const TBookRecord& record) override;
    void SwitchToDoublePage() override;
    void PageListLoading() override;
    void CommitAnnotationEditor() override;
    void SaveAnnotations() override;
    void FreeAnnotationControls() override;
    void ResetAnnotationTool() override;
    TReaderAnnotations* Annotations() const { return m_annotations; }

    // Commands.
    void ASysClose();
    void ASysFullScreen();
    // Shows the window full screen or normally, as the setting FullScreen says.
    void ShowAsSet();
    void AOpenbookfromDialog();
    void AGotoLastReadExecute();
    void AExportText();
    void AExportCover();
    void AExportPaper();
    void AExportWallpaper();
    void ASelectCover();
    void ASelectCoverFromTemp();
    void ApplicationEvents1ActionUpdate();

    // Sizing the book to the screen and the page modes.
    void LayoutPageView(bool fullWindow);
    void APageModeTurn();
    void SetSinglePageLayout(int fitMode);
    void SetDoublePageLayout();
    // AFitPage (1), AFitWindowWidth (2), AFitWindowWidth2 (4).
    void FitSinglePage(int fitMode);
    void AZoomin();
    void AZoomOut();
    // A choice in Cmb_Zoom (an item index: 0 "默认", then 100% .. 70%).
    void ZoomBoxChoice(int item);
    // DrawBookFrame: the edge strips, the panel's width and the book's shape for the spread.
    void DrawBookFrame();
    // The window layout around the page box: caption strip and bottom bar.
    void WindowLayout();
    void ShowBookToolbar();
    void HideToolPanels();
    // The bookmark list and the table of contents put away.
    void HideBookPanels();
    void ASysNotShowWallpaper();
    // The clock: face, alarm time and place from the settings; the alarm's reminder.
    void ApplyClockSettings();
    void ClockAlarm();
    // Reading aloud.
    void CheckSpeechAgain(); // the settings dialog's "检测系统语音支持"
    // The settings dialog, on its first tab or on "阅读提醒".
    void ASysSet(bool reminderTab);
    // The settings dialog over this window's document, its changes applied to the window.
    std::unique_ptr<TFrm_Set> MakeSettingsDialog();
    // The search dialog, made at its first use and kept for the run.
    void ASearch();
    TFrm_search* SearchDialog();
    // The whole-book magnifier; FreeMagnifier before the page layout changes.
    void AMag2();
    void FreeMagnifier();
    Tfrm_mag* Magnifier() const;
    // The about box, or the book's own information for an EXE book.
    void ASysAbout();
    void ASelectWallpaper();
    void ASelectPaper();
    // After a change of the book's display columns or of the reader's look settings: style, paper,
    // edges and wallpaper read again and the page laid out and drawn anew.
    void ReloadBookLook();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    // From the roll view back to the spread, without drawing: the caller lays the view out.
    void LeaveSinglePageMode();
    // The jigsaw game over the shown spread and the cover.
    void APintu();
    bool FormCloseQuery();
    // The page shown left: its annotations and its ribbon's place saved with it.
    void SavePageState(bool freeAnnotations);
    bool OpenBookFile(QString path);
    // True, after saying why, when the book at path cannot be opened; checked before the book
    // shown is closed, so that a reader handed such a book keeps its own.
    bool RefuseUnreadableBook(const QString& path);
    // "本页打不开。", after a page that could not be read or drawn.
    void ReportPageCannotOpen();
    void ShowFirstSpread();
    bool ShowPage(int pageNumber);
    // Sets the renderer up for the open book (style, zoom, paper) and hands the book to the view.
    bool PrepareView();
    void ApplyBookLook();
    // Shows the spread at a position of the page list (1 the cover), through the view.
    bool RenderSpreadAt(int position);
    void BuildActions();
    void BuildChrome();
    void ReadSkinColours();
    void BuildBookPanels();
    void BuildSpeech();
    void BuildMusic();
    void BuildWebsiteBar();
    void BuildWallpaper();
    void ApplyBookShape();
    void LayoutPageViewImpl(bool fullWindow, bool refresh);
    TFrameLayout CurrentFrameLayout() const;
    QSize BookSize() const;
    void ShowPopPage(const QPoint& globalPos);
    void ReportOpened(const QString& path) const;

    QString m_startPath;
    bool m_exeBookRequested;
    QString m_exeBookPath; // the extracted book; non-empty means EXE-book mode
    QString m_extractFolder;
    QString m_bookPath;
    bool m_bookOpen = false;
    bool m_soundAvailable = false;
    bool m_quitFlag = false; // set by "退出" and at session end: closing really closes
    bool m_quitRequested = false;
    int m_exitCode = 0;
    bool m_doublePage = true;
    int m_position = 1;
    double m_zoom = 1.0;
    double m_keptZoom = 1.0; // the double-page zoom, set aside in single-page mode
    bool m_layingOut = false; // LayoutPageView -> APageModeTurn -> ShowPage comes back here
    TFrameLayout m_frame; // the strips and widths of the spread on screen
    TBookEdges m_edges;
    QImage m_spineTop;
    QByteArray m_wallpaperBlob; // the book's DefaultWallpaper
    QString m_wallpaperFile;
    int m_wallpaperPanelWidth = -1; // the panel width the wallpaper's shadow was drawn for
    TWallpaperCache m_wallpaperCache;

    TBookDocument m_document; // the book: session, renderer, metrics, look, exports
    TBookSession& m_session; // the document's
    TPageRenderer& m_renderer; // the document's
    TReaderAnnotations* m_annotations = nullptr; // a child of the page view
    TPageView* m_view = nullptr; // the page box, a child of pnl_page

    TActionCollection m_actions { this }; // the window's, the page view's and the panels' actions
    QMenu* Pop_page = nullptr;
    TReaderTray* m_tray = nullptr; // the icon, Pop_tray, ASysShow and ASyshide
    HandOffServer* m_handOff = nullptr;
    QTimer* m_actionTimer = nullptr;
    TAutoPageTurn* m_autoPage = nullptr; // ASysAutoPage and Timer_autopage
    TReaderClock* RxClock1 = nullptr;
    TFrm_Clockprompt* m_clockPrompt = nullptr; // made at the first alarm, kept for the run
    QPointer<TFrm_BookInfo> m_bookInfo;
    QPointer<Tfrm_mag> m_mag;
    TFrm_search* m_search = nullptr; // owned as a child
    std::unique_ptr<TEspeakEngine> m_speechEngine;
    std::unique_ptr<TSpeechController> m_speech;
    TSpeechUi* m_speechUi = nullptr;
    TMusicUi* m_music = nullptr; // a child of the window
    TReaderBookmarks* m_bookmarks = nullptr; // a child of the window
    TReaderContents* m_contents = nullptr; // a child of the window
    TWebsiteBar* m_websites = nullptr; // a child of the window, made after the page box
    QMetaObject::Connection m_focusWatch;

    QPushButton* Button1 = nullptr; // the focus keeper
    TWallpaperBox* pb_bk = nullptr;
    QWidget* pnl_main = nullptr;
    TEdgeStrip* pb_leftEdge = nullptr;
    TEdgeStrip* pb_RightEdge = nullptr;
    QWidget* pnl_s = nullptr; // single-page mode: the roll view
    TBookToolbar* pnl_ToolbarBook = nullptr;
    QMenu* pop_singlepage = nullptr;
    QMenu* Pop_bk = nullptr;
    QWidget* PB_caption = nullptr;
    TReaderBottomBar* m_bottomBar = nullptr; // img_Bottombar and its hot buttons
    QPoint m_dragOrigin;
    bool m_dragging = false;
    bool m_pageErrorPending = false;
};
