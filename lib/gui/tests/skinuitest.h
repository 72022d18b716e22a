/*
 * Header-only helpers that feed made-up mouse and key events straight to a widget with
 * QApplication::sendEvent, plus a wait until a window is exposed. Each mouse helper works out the
 * global position once with mapToGlobal and sends it with every event of the sequence. sendEvent
 * delivers synchronously, so the widget has handled every event by the time a helper returns.
 */
#pragma once

// Mouse and window helpers for the widget tests: events go straight to the widget, with the
// global position given, so drags work the same on every platform plugin.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    // button is the button whose state changes, and buttons is the set held after the event.
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void Click(QWidget* target, QPoint local)
{
    const QPoint global = target->mapToGlobal(local);
    SendMouse(target, QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton);
    // The release names the left button as the one that changed, with no buttons left held.
    SendMouse(target, QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton);
}

inline void DoubleClick(QWidget* target, QPoint local)
{
    const QPoint global = target->mapToGlobal(local);
    // Press, release, double-click event and a second release, the order Qt gives for a real
    // double click.
    Click(target, local);
    SendMouse(target, QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton);
}

// Press at local, drag by delta with the left button held, release.
inline void Drag(QWidget* target, QPoint local, QPoint delta)
{
    const QPoint global = target->mapToGlobal(local);
    SendMouse(target, QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton);
    // Two moves, halfway and at the end, each with no changing button and the left button held.
    // QPoint division rounds, so a delta of (5,0) first moves to local + (3,0).
    SendMouse(target, QEvent::MouseMove, local + delta / 2, global + delta / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, local + delta, global + delta, Qt::NoButton, Qt::LeftButton);
    SendMouse(
        target, QEvent::MouseButtonRelease, local + delta, global + delta, Qt::LeftButton, Qt::NoButton);
}

// Pumps events in slices of up to 20 ms until the native window exists and reports itself exposed.
// It returns false after the timeout, 3000 ms by default. windowHandle is null until the widget
// has a native window.
inline bool WaitExposed(QWidget* window, int milliseconds = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window->windowHandle() && window->windowHandle()->isExposed())
            return true;
    }
    return false;
}

// Sends a press and a release of the same key and modifiers to the given widget, without going
// through the focus widget.
inline void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}
