#pragma once

#include "actioncollection.h"
#include "shellrules.h"
#include "skintemplates.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

#include <functional>

class HandOffServer;
class QAction;
class QActionGroup;
class QMenu;
class QStackedWidget;
class QSystemTrayIcon;
class TChapterViewer;
class TDownloadPage;
class TQvComboBox;
class TQvHotButton;
class TShelfView;
class TUpdateCheck;

// The shell's main window: three pages (the web start page, the bookshelf, the online search with
// its downloads), each under its own tool bar, the left column that switches them, and the
// notification-area icon. Closing hides the window; it ends only by "退出", a hand-off with code 2,
// the end of the session, or a skin change that needs a restart.
class TFrm_Shellmain : public TFrm_SkinTemp
{
    Q_OBJECT
public:
    enum Page { PageWeb = 0, PageFolder = 1, PageSearch = 2 };

    explicit TFrm_Shellmain(QWidget* parent = nullptr);
    ~TFrm_Shellmain() override;

    // The creation steps after the template's: menus, settings, tray icon, data folders, pages.
    void FormCreate();
    // Listens for hand-offs from the other programs (the first instance only).
    bool ListenForHandOffs();

    void SkinApplied(TNcSkinForm* sender, const TskinSet& set) override;

    void ShowPage(int page);
    int CurrentPage() const;
    // A hand-off of another program, as the socket delivers it.
    void WMCopyData(int code, const AnsiString& text);
    // Sets the quit flag and closes (the session ends, a signal, "退出", code 2).
    void QuitShell();

    bool QuitFlag() const { return m_quitFlag; }
    bool HasTray() const { return m_tray != nullptr; }
    // Whether the system reports a network connection; tests replace it.
    std::function<bool()> IsConnected;
    // The web view; created when the web page is first shown.
    QWebEngineView* WebView() const { return m_web; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void MakeActions();
    void MakeMenus();
    void MakeSkinMenu();
    void MakeToolbars();
    void MakeColumn();
    void MakeTray();
    QWidget* MakeToolbar(const char* name, const QList<QWidget*>& buttons);
    TQvHotButton* HotButton(QWidget* parent, const char* name, QAction* action, const QString& caption = {},
        const QString& hint = {}, QMenu* dropdown = nullptr);
    QWidget* ToolsButton(QWidget* parent);
    QWidget* AboutButton(QWidget* parent);
    void EnsureWebView();
    void OpenWebAddress(const QUrl& url);
    void ShowStatus(const QString& text);
    void WebLinkHovered(const QString& link);
    void RememberFormState();
    void SaveOnQuit();

    void ASysShow();
    void ASyshide();
    void AOpenOther();
    void AMakeBook();
    void AGoHome();
    void AGoBBS();
    void AHelp();
    void AEmail();
    void AWebBack();
    void AwebForword();
    void AWebRefresh();
    void AWebStop();
    void AABout();
    void ASet();
    void ASearchBook();
    void ChooseSkin(const QString& name);
    void TrayActivated();

    // Tests find the controls, menus and actions by objectName.
    QStackedWidget* Pages = nullptr;
    QWidget* pnl_web = nullptr;
    QWidget* Pnl_Folder = nullptr;
    QWidget* pnl_search = nullptr;
    QStackedWidget* pnl_toolbar = nullptr;
    QWidget* pnl_toolbarweb = nullptr;
    QWidget* pnl_toolbarFolder = nullptr;
    QWidget* pnl_toolbarSearch = nullptr;
    QWidget* Pnl_Column = nullptr;
    QWidget* pnl_ad = nullptr;
    TQvComboBox* cmb_SearchBook = nullptr;
    TShelfView* Shelf = nullptr;
    TDownloadPage* Download = nullptr;
    TChapterViewer* Viewer = nullptr;
    TUpdateCheck* Update = nullptr;
    QMenu* Pop_about = nullptr;
    QMenu* Pop_tools = nullptr;
    QMenu* Pop_skin = nullptr;
    QMenu* Pop_tray = nullptr;
    QStringList SearchHistory;

    TActionCollection m_actions { this };
    QList<TQvHotButton*> m_hotButtons;
    QList<TQvHotButton*> m_columnButtons;
    QActionGroup* m_skinItems = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    HandOffServer* m_handOff = nullptr;
    QPointer<QWebEngineView> m_web;
    // What the status bar said before the pointer came onto a link of the web page.
    QString m_statusBeforeLink;
    bool m_hoveringLink = false;
    bool m_quitFlag = false;
    bool m_closing = false;
};
