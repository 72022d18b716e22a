#include "focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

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
    // Only while the program has the focus: when the user had gone to another one, it stays
    // there. The window going may not have heard yet that the focus came to it; the X server
    // took it away from the others all the same.
    if (!QGuiApplication::focusWindow() || m_queued)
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
    // Also to a window that believes it is active: the focus it lost to the window that went may
    // not have been reported yet.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        modal->activateWindow();
        return;
    }
    if (!m_window->isVisible() || m_window->isMinimized())
        return;
    if (QWidget* active = QApplication::activeWindow(); active && active != m_window)
        return; // another window of the program has it
    m_window->activateWindow();
    // The control that had the focus takes it back when it is still there; else the book does.
    QWidget* control = m_window->focusWidget();
    if ((!control || !control->isVisible() || !control->isEnabled()) && m_focusKeeper)
        m_focusKeeper->setFocus();
}
