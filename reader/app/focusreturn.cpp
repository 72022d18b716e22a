#include "focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TFocusReturn::TFocusReturn(QWidget* window, QWidget* focusKeeper)
    : QObject(window)
    , m_window(window)
    , m_focusKeeper(focusKeeper)
{
    qApp->installEventFilter(this);
}

bool TFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto* closing = static_cast<QWidget*>(watched);
    if (!closing->isWindow() || closing == m_window)
        return false;
    // Menus, lists dropped down and tips give the focus back themselves.
    const Qt::WindowType type = closing->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    // Only a window that held the focus as it went: when the user had gone to another program,
    // the focus stays there.
    QWindow* focused = QGuiApplication::focusWindow();
    if (!focused || focused != closing->windowHandle() || m_queued)
        return false;
    // Once the window has gone and the dialog's own loop has returned.
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        ReturnFocus();
    });
    return false;
}

void TFocusReturn::ReturnFocus()
{
    if (QApplication::activePopupWidget())
        return;
    QWidget* active = QApplication::activeWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        if (active != modal)
            modal->activateWindow();
        return;
    }
    if (!m_window->isVisible() || m_window->isMinimized())
        return;
    if (active && active != m_window)
        return; // another window of the program has it
    if (!active)
        m_window->activateWindow();
    // The control that had the focus takes it back when it is still there; else the book does.
    QWidget* control = m_window->focusWidget();
    if ((!control || !control->isVisible() || !control->isEnabled()) && m_focusKeeper)
        m_focusKeeper->setFocus();
}
