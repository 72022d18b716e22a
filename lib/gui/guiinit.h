#pragma once

#include <QCursor>
#include <QIcon>
#include <QLocale>

class QWidget;

// The widget side of the library start-up, run once after LibInit and after the QApplication
// exists, before the first window: installs the font aliases, registers the screen cursors, routes the
// messages and addresses of the non-widget libraries (RunProgram's "未找到", OpenHomePage) to a message box
// and the default browser (http and https only), and installs the Chinese interface below.
void GuiLibInit();
// The icon of program k of the program table (the application icon GuiLibInit sets): the maker's
// own, the book on a blue tile for the others.
QIcon ProgramIcon(int programIndex);

// The locale of the interface: Simplified Chinese, whatever the environment says.
QLocale InterfaceLocale();
// Makes InterfaceLocale() the default locale (dates the programs show) and loads Qt's own Chinese
// translations, so the stock dialogs speak as the rest of the interface. Once per process; part of
// GuiLibInit.
void InstallQtTranslations();

// Screen cursor numbers; 8 is not assigned.
enum ScreenCursorNumber : int {
    crDrag = 1,
    crDrag2 = 2,
    crPencil = 3,
    crBrush = 4,
    crCross = 5,
    crMove = 6,
    crText = 7,
    crLabel = 9,
    crPen = 10,
    crPen2 = 11,
    crMemo = 12,
    crBrush2 = 13,
    crTurn = 14,
    crHandTurnPage = 15,
    crHandTurnPage2 = 16,
    crZoom = 17,
};
inline constexpr int kScreenCursorCount = 16;

// The name a number is registered under ("cr_drag" for 1, ...); empty for an unassigned number.
const char* ScreenCursorName(int number);
// The number registered under a name (exact spelling), or 0.
int ScreenCursorNumber(const char* name);

// Registers the 16 cursors: those with a standard shape map to it (open and closed hand, cross,
// move, text beam, pointing hand), the rest are painted at 32 x 32 with their hot spots.
void RegisterScreenCursors();
bool ScreenCursorsRegistered();
// The cursor registered under number; the arrow for any other number or before registration.
QCursor ScreenCursor(int number);

// The modal dialog that is open, or nullptr; hand-off receivers ignore or defer requests while
// one is up.
QWidget* FindModalForm();
