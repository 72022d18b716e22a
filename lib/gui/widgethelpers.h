#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QObject;
class QFont;
class QPainter;
class QSoundEffect;
class QTextEdit;
class QToolBar;
class QToolButton;

// Small widget helpers the programs share.

// The folder of the Qt resources that hold the programs' WAVE sounds.
inline constexpr char kWaveResourceFolder[] = ":/wave";

// The file in folder whose name, with or without ".wav", equals name (ASCII letters compared
// case-blind); empty when there is none. Names with a path separator find nothing.
QString FindWaveResource(
    const QString& name, const QString& folder = QString::fromLatin1(kWaveResourceFolder));

// Plays the WAVE resource of that name without waiting. Nothing happens when it is missing or
// the machine has no audio output. The sound is loaded once and kept for the next call.
// Returns the effect that plays it (owned by the application, the same one for every call on
// that file), or nullptr when nothing plays.
QSoundEffect* PlayWaveResource(const QString& name);
// The same for a sound in any folder (the resource folder above by default).
QSoundEffect* PlayWaveFrom(const QString& folder, const QString& name);

// Runs handler after every change of the view's selection, once the view has applied it. A mouse
// press moves the current item first and selects it afterwards, so a handler tied to the
// current-row change sees the old selection on a click (the arrow keys select first). Clicks, keys
// and code that selects all reach this one. The connection ends with context.
void OnSelectionChange(QAbstractItemView* view, QObject* context, std::function<void()> handler);
// The same, and also when a click lands on the item that is selected already: for lists whose click
// shows an item afresh (a state that changed since it was last shown).
void OnItemChosen(QAbstractItemView* view, QObject* context, std::function<void()> handler);
// The lowest row the view's selection holds (the selected row of a single-selection list); -1 when
// nothing is selected.
int SelectedRow(const QAbstractItemView* view);

// Sets the box's state without firing its clicked/toggled/stateChanged handlers.
void SetCheckedSilently(QAbstractButton* box, bool checked);

// A tool button that drops its menu down at a click (InstantPopup) has the style draw the menu's
// arrow in its bottom right corner, inside the width of its caption: over the caption's last
// character. This widens the button by the arrow, so that both are seen whole. Call it once the
// button has its caption and font.
void MakeRoomForMenuArrow(QToolButton* button);

// Width in pixels of the text in the font as the text extent counts it: the sum of the
// characters' advances, blanks included, measured by the shared measurer on a 96-dpi surface and
// rounded. Only the first line of a text with line breaks is measured.
int GetTextWidth(const QFont& font, const QString& text);
// In the painter's current font.
int GetTextWidth(const QPainter& canvas, const QString& text);

// Qt gives a menu only the accelerators its texts mark with "&": it never assigns them on its own,
// so every menu of a tool bar already has manual accelerators and nothing needs changing.
inline void SetToolbarMenusManual(QToolBar*) { }

// The selection of the edit in a format: 1 rich text (HTML, Qt's rich-text form), 0 plain text
// (paragraphs separated by CR LF). Empty without a selection. The edit is left as it was.
inline constexpr int kRichEditFormatPlain = 0;
inline constexpr int kRichEditFormatRich = 1;
QString GetRichEditSelection(const QTextEdit* edit, int format);
