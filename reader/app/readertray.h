#pragma once

// The reader's tray icon and its menu Pop_tray, and the window hidden to it and shown again
// (ASyshide, ASysShow). The icon is made only where the desktop shows one, so that hiding never
// leaves a running reader out of reach.

#include "actioncollection.h"
#include "ansistring.h"

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

class TReaderTray : public QObject
{
    Q_OBJECT
public:
    // window: the reader window, which the actions belong to and which is hidden and shown.
    explicit TReaderTray(QWidget* window);

    // "ASysShow", "ASyshide".
    const TActionCollection& Actions() const { return m_actions; }
    QAction* Action(const char* name) const { return m_actions.Action(name); }
    QMenu* Pop_tray() const { return m_menu; }

    // The icon with the reader's hint, when BossKey asks for it and the desktop has a tray.
    void Start();
    // Whether the window hides to an icon: closing the window then hides it.
    bool IconShown() const { return m_icon != nullptr; }
    // The hint of an open book.
    void SetBookTitle(const AnsiString& title);

    void ASysShow();
    void ASyshide();
    // A click on the icon: a shown window hides (unless a dialog is open over it), a hidden or
    // minimised one comes back.
    void TrayActivated(int reason);

    // Run before the window hides: what plays or speaks stops.
    std::function<void()> beforeHide;

private:
    QWidget* m_window;
    TActionCollection m_actions;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
};
