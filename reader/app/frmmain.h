#pragma once

// The reader's main window: a plain window in the skin's colours that opens the start book (or
// the book inside an EXE book), shows it in its page view, hides to the tray, takes books handed
// over by other programs, saves the last-read position, compacts the book at close, and carries
// the menus. The book's layout on the screen, the commands on the book file and the feature
// panels are parts of their own that the window places and whose actions it includes.

#include "actioncollection.h"
#include "bookdocument.h"
#include "booksession.h"
#include "frminfo.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class HandOffServer;
class QAction;
class QMenu;
class QPushButton;
class QTimer;
class TAutoPageTurn;
class TEspeakEngine;
class TFocusReturn;
class TFrm_BookInfo;
class TFrm_search;
class TFrm_Set;
class Tfrm_mag;
class TMusicUi;
class TPageView;
class TReaderAnnotations;
class TReaderBookCommands;
class TReaderBookmarks;
class TReaderContents;
class TReaderLayout;
class TReaderSessionUi;
class TReaderTray;
class TSpeechController;
class TSpeechUi;
class TWebsiteBar;

class TFrm_main : public QWidget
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

    bool BookOpen() const { return m_document.IsOpen(); }
    QString BookPath() const { return m_document.Path(); }
    bool ExeBookMode() const { return !m_exeBookPath.isEmpty(); }
    TBookSession& Session() { return m_session; }
    TBookDocument& Document() { return m_document; }
    const QImage& ShownSpread() const;
    TReaderLayout& Layout() const { return *m_layout; }
    double Zoom() const;
    bool DoublePage() const;
    // The screen area the book is sized to: the available area of the window's screen.
    QRect WorkArea() const;
    TReaderAnnotations* Annotations() const { return m_annotations; }

    // The colours read from the skin's INI file at creation.
    QColor BackColor, TextColor, HintTextColor, HintColor;

    // The desktop session ends: closes as "退出" does, asking nothing.
    void EndSession();

    // Commands.
    void ASysClose();
    // Shows the window full screen or normally, as the setting FullScreen says.
    void ShowAsSet();
    void AOpenbookfromDialog();
    void AGotoLastReadExecute();
    void ApplicationEvents1ActionUpdate();
    // The settings dialog, on its first tab or on "阅读提醒".
    void ASysSet(bool reminderTab);
    // The settings dialog over this window's document, its changes applied to the window.
    std::unique_ptr<TFrm_Set> MakeSettingsDialog();
    // The search dialog, made at its first use and kept while the book is open.
    void ASearch();
    TFrm_search* SearchDialog();
    // The whole-book magnifier; FreeMagnifier before the page layout changes.
    void AMag2();
    void FreeMagnifier();
    Tfrm_mag* Magnifier() const;
    // The about box, or the book's own information for an EXE book.
    void ASysAbout();
    // After a change of the book's display columns or of the reader's look settings: style, paper,
    // edges and wallpaper read again and the page laid out and drawn anew.
    void ReloadBookLook();

protected:
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    // The jigsaw game over the shown spread and the cover.
    void APintu();
    bool FormCloseQuery();
    // The page shown left: its annotations and its ribbon's place saved with it.
    void SavePageState(bool freeAnnotations);
    bool OpenBookFile(QString path);
    // True, after saying why, when the book at path cannot be opened; checked before the book
    // shown is closed, so that a reader handed such a book keeps its own.
    bool RefuseUnreadableBook(const QString& path);
    // The window's own features hear of every book change from the document.
    void FollowTheBook();
    // "本页打不开。", after a page that could not be read or drawn.
    void ReportPageCannotOpen();
    void ShowFirstSpread();
    bool ShowPage(int pageNumber);
    // Sets the renderer up for the open book (style, zoom, paper) and hands the book to the view.
    bool PrepareView();
    // Shows the spread at a position of the page list (1 the cover), through the view.
    bool RenderSpreadAt(int position);
    void BuildActions();
    void BuildChrome();
    void BuildBottomBar();
    void BuildMenus();
    void BuildSpeech();
    // The steps of FormCreate after the hand-off endpoint listens.
    bool CreateParts();
    void ListenForHandOffs();
    void BuildMusic();
    void BuildWebsiteBar();
    void ShowPopPage(const QPoint& globalPos);
    void ReportOpened(const QString& path) const;

    QString m_startPath;
    bool m_exeBookRequested;
    QString m_exeBookPath; // the extracted book; non-empty means EXE-book mode
    QString m_extractFolder;
    bool m_soundAvailable = false;
    bool m_quitFlag = false; // set by "退出" and at session end: closing really closes
    bool m_quitRequested = false;
    std::optional<MainThreadBusyScope> m_listWaitBusy; // while something waits for the page list
    int m_exitCode = 0;
    int m_position = 1;

    TBookDocument m_document; // the book: session, renderer, metrics, look, exports
    TBookSession& m_session; // the document's
    TPageRenderer& m_renderer; // the document's
    std::unique_ptr<TReaderSessionUi> m_sessionUi;
    TReaderLayout* m_layout = nullptr; // the book panel and everything placed around the page box
    TReaderAnnotations* m_annotations = nullptr; // a child of the page view
    TPageView* m_view = nullptr; // the page box, a child of the book panel

    TActionCollection m_actions { this }; // the window's, the page view's and the panels' actions
    QMenu* Pop_page = nullptr;
    TReaderTray* m_tray = nullptr; // the icon, Pop_tray, ASysShow and ASyshide
    HandOffServer* m_handOff = nullptr;
    // While FormCreate runs (its start-up questions may be up), what other programs send waits:
    // the last book handed over opens, and a close request closes, once the window is made.
    bool m_creating = false;
    std::optional<AnsiString> m_handedWhileCreating;
    bool m_closeWhileCreating = false;
    QTimer* m_actionTimer = nullptr;
    TAutoPageTurn* m_autoPage = nullptr; // ASysAutoPage and Timer_autopage
    TReaderBookCommands* m_bookCommands = nullptr;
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
    TFocusReturn* m_focusReturn = nullptr; // a child of the window
    bool m_pageErrorPending = false;
};
