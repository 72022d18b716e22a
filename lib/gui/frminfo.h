#pragma once

#include "ansistring.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QLabel;

// The info pop-up: a shaped, always-on-top window with one line or paragraph of progress text,
// shown while long work runs on the main thread. Its face is a picture whose pure red pixels are
// cut away (a window mask, so no compositor is needed); the whole face drags the window.
class TFrm_info : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_info(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    bool Image1MouseDown(QMouseEvent* event);

    bool m_manualDrag = false;
    QPoint m_dragOffset;
};

// The picture of the pop-up's face: 391 x 162, pure red (255, 0, 0) where the window is cut away;
// the text box (40, 48, 325 x 97) lies inside the shape.
QImage InfoWindowPicture();
inline constexpr QRgb kInfoTransparentColor = 0xFFFF0000;

// Creates the program's one pop-up on first use, shows it topmost without moving it or taking
// the focus when it is hidden, and sets its text (shown as plain text). Callers pump events.
void ShowInfoWindow(const QString& text);
void ShowInfoWindow(const AnsiString& text);
// Frees the pop-up when there is one; the next ShowInfoWindow makes a new one.
void CloseInfoWindow();
// The pop-up while it exists, else nullptr.
TFrm_info* InfoWindow();

// Long work on the main thread that keeps the pop-up up. While a MainThreadBusyScope lives,
// MainThreadBusy() is true; hand-off receivers and close handlers test it (only raise the window,
// refuse to close), so nothing re-enters the work from the events it pumps. Scopes nest.
class MainThreadBusyScope
{
public:
    MainThreadBusyScope();
    ~MainThreadBusyScope();
    MainThreadBusyScope(const MainThreadBusyScope&) = delete;
    MainThreadBusyScope& operator=(const MainThreadBusyScope&) = delete;
};
bool MainThreadBusy();
// Lets painting, timers and sockets run, but no keyboard or mouse input from the window system.
void PumpBusyEvents();
