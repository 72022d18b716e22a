/*
 * Keeps the reader window's tray icon, its menu and the show and hide actions. The constructor
 * makes the actions and the menu at once, both parented to the window. Start adds the icon later,
 * at most once, and only when BossKey is set and the desktop has a tray; until then SetBookTitle
 * does nothing. A click on the icon toggles the window through ASysShow and ASyshide, and hiding
 * runs beforeHide first.
 */
#include "readertray.h"

#include "booksession.h"
#include "guiinit.h"
#include "programtable.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TReaderTray::TReaderTray(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_actions(window)
{
    setObjectName(QStringLiteral("Tray"));
    m_actions.Add({
        { "ASysShow", QStringLiteral("显示"), {}, {}, [this] { ASysShow(); } },
        { "ASyshide", QStringLiteral("隐藏"), {}, {}, [this] { ASyshide(); } },
    });
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("Pop_tray"));
}

void TReaderTray::Start()
{
    if (m_icon || !TavioSet.BossKey || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setIcon(QApplication::windowIcon());
    m_icon->setToolTip(QStringLiteral("Tavio 真书的感受\r\n版本:")
        + QString::fromLatin1(ProgramTable[kProgramReader].Version));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(int(reason)); });
    m_icon->show();
}

void TReaderTray::SetBookTitle(const AnsiString& title)
{
    if (m_icon)
        m_icon->setToolTip(FromAnsi(BookTrayHint(title)));
}

void TReaderTray::ASysShow()
{
    // A shown but minimised window needs showNormal; show alone would leave it minimised.
    if (m_window->isVisible() && m_window->isMinimized()) {
        m_window->showNormal();
        m_window->raise();
    } else if (!m_window->isVisible()) {
        m_window->show();
    }
    m_window->raise();
    m_window->activateWindow();
}

void TReaderTray::ASyshide()
{
    if (beforeHide)
        beforeHide();
    m_window->hide();
}

void TReaderTray::TrayActivated(int reason)
{
    // Only a single click toggles; double clicks and the context menu are left alone.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (m_window->isVisible() && m_window->isMinimized())
        m_window->showNormal();
    else if (m_window->isVisible()) {
        if (!FindModalForm())
            ASyshide();
    } else {
        ASysShow();
    }
}
