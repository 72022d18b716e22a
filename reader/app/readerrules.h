#pragma once

// Rules of the reader's main window that need no widget: which actions are enabled and shown,
// when a book is compacted at close, where the bottom bar and its buttons stand, and which bar
// pictures the "工具栏风格" menu offers.

#include "actionstate.h"

#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the action rules look at.
struct TActionFacts
{
    bool F = true; // the focus keeper has the focus
    bool I = true; // no page is being turned with the mouse
    bool S = false; // setting FullScreen
    bool D = true; // double-page mode
    bool E = false; // EXE-book mode
    bool P = false; // the current spread is past the first
    bool showAssistLine = false;
    bool ribbonShown = false; // the page's bookmark ribbon
    bool bookmarkSelected = false;
    int bookmarkCount = 0;
    int indexCount = 0; // table-of-contents items
    int indexSelected = -1; // selected table-of-contents item, -1 for none
    bool textBook = false;
    bool readingAloud = false;
    bool returnPageExists = false;
    bool textPageShown = true; // a page of the spread is a text page
    int playlistCount = 0;
};

// Every ruled action or control by its object name ("APageModeTurn", "Cmb_Zoom", ...).
QHash<QByteArray, TActionState> ApplicationEvents1ActionUpdate(const TActionFacts& facts);

// Compaction at close.
inline constexpr qint64 kSilentCompactLimit = 30000000; // bytes; smaller books are compacted unasked
enum class CompactChoice {
    CompactSilently, // below the limit: no question, no notice
    Ask, // PromptCompact: ask first
    CompactWithNotice, // AutoCompact without a prompt: the notice only
    LeaveAlone, // AutoCompact off
};
CompactChoice DecideCompaction(qint64 fileSize, bool autoCompact, bool promptCompact);

// The answer to the compaction prompt: the settings it leaves. "以后不再提示我" stops the
// question; with "否" it also stops compacting, so that the user's no holds for later books.
struct TCompactAnswer
{
    bool compact = false;
    bool autoCompact = true;
    bool promptCompact = true;
};
TCompactAnswer ApplyCompactAnswer(bool yes, bool dontAskAgain, bool autoCompact);

// The bottom bar: the nine hot buttons stand at bar left + 8 + 66k, bar top + 17.
inline constexpr int kBottomBarButtons = 9;
inline constexpr int kBottomBarHiddenDrop = 58; // pixels the hidden bar sinks below the panel's bottom
QPoint BottomBarButtonPos(QPoint barTopLeft, int k);
// The bar raised fully into the page panel, and hidden (sunk by kBottomBarHiddenDrop).
int BottomBarTop(int panelHeight, int barHeight, bool hidden);
// Left of the hidden bar: centred under the pages, after the left edge strip.
int BottomBarLeft(int pageWidth, int barWidth, int leftStripWidth);
// Where the music and speech panels stand when their hot button is clicked: the left edge at the
// smaller of (window width - panel width) and (main panel left + button left), the top at main
// panel top + bottom bar top - panel height + 16.
QPoint BarPanelPlace(
    int windowWidth, QSize panel, int mainPanelLeft, int mainPanelTop, int bottomBarTop, int buttonLeft);

// The items of the "工具栏风格" menu: one per ".png" file of folder (extension compared
// lower-case), sorted by name; caption = the file name before its first dot.
struct TToolbarStyleItem
{
    QString caption;
    QString fileName;
    bool checked = false; // caption + ".png" equals the current setting
};
QList<TToolbarStyleItem> ListBottombarPictures(const QString& folder, const QString& current);
