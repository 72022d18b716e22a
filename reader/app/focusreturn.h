#pragma once

// The keys back with the book after a dialog, a message box or another window of the program
// closes. Without a window manager that hands the focus on (and with some that do not), the X
// server gives it to no window when the one holding it goes: the reader would hear no key, and its
// rules would grey out the page commands, until the page is clicked.

#include <QObject>
#include <QPointer>

class QWidget;

class TFocusReturn : public QObject
{
    Q_OBJECT
public:
    // window: the main window, the parent; focusKeeper: takes the focus when the control that had
    // it before is gone. Watches every window of the program from now on.
    TFocusReturn(QWidget* window, QWidget* focusKeeper);

private:
    // What a closed window leaves: the modal window still open, else the main window when it is on
    // the screen, made active, the focus inside it on a control that can take it.
    void ReturnFocus();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget* m_window;
    QPointer<QWidget> m_focusKeeper;
    bool m_queued = false;
};
