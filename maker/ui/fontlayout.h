#pragma once

// The values behind the font and layout dialog, without widgets: the nine layout presets, the
// scaled page preview, and the copying between the dialog's values and the maker settings.

#include "ansistring.h"
#include "settings.h"

#include <QRect>

// Ranges of the dialog's controls (pixels, points).
inline constexpr int kFontSizeMin = 9, kFontSizeMax = 24;
inline constexpr int kLineSpacingMin = 5, kLineSpacingMax = 50;
inline constexpr int kMarginMin = 20, kMarginMax = 100;
inline constexpr int kGutterMin = 10, kGutterMax = 100;
inline constexpr int kPageWidthMin = 300, kPageWidthMax = 800;
inline constexpr int kPageHeightMin = 430, kPageHeightMax = 1130;

inline constexpr char kMsgRepageQuestion[] = "您改变了字体或版式，要确认改变并重排段落吗？";

struct LayoutPreset
{
    int px = 0; // outer margin
    int py = 0; // top and bottom margin
    int gutter = 0;
    int width = 0;
    int height = 0;
    int lineSpacing = 10;
};

// widthClass 0 narrow, 1 standard, 2 wide; sizeClass 0 small (0.85), 1 medium, 2 large
// (1.1764706). Outside 0..2 both are clamped.
LayoutPreset LayoutPresetValues(int widthClass, int sizeClass);
// The menu items carry tags 1 to 9; false for another tag.
bool PresetClassesOfTag(int tag, int& widthClass, int& sizeClass);

// The two-page preview of the dialog: the panel's client size and the two text areas in it.
struct PagePreviewGeometry
{
    int clientWidth = 0;
    int clientHeight = 0;
    QRect left;
    QRect right;
};
PagePreviewGeometry ComputePagePreview(int pageWidth, int pageHeight, int px, int py, int gutter);

// What the dialog edits, in the units of the settings.
struct FontLayoutValues
{
    AnsiString fontName;
    int fontSize = 13;
    TColor fontColor = 0;
    bool bold = true;
    bool antialias = true;
    int lineSpacing = 10;
    int py = 48;
    int px = 30;
    int gutter = 60;
    int pageWidth = 460;
    int pageHeight = 650;
    bool vertical = false;
    bool rightToLeft = false;
};

// The settings as the controls take them: every number clamped into its control's range, so a
// hand-edited settings file cannot put the dialog outside it.
FontLayoutValues FontLayoutFromSettings(const TTavioSet& settings);
// Font name, size, bold, gutter, margins, line spacing, page size, vertical text, turning.
void StoreLayoutSettings(const FontLayoutValues& values, TTavioSet& settings);
// Colour and smoothing only.
void StoreFontColorSettings(const FontLayoutValues& values, TTavioSet& settings);

// What OK does with the settings and the pages.
enum class FontTextAction {
    StoreAll, // an empty list: store everything and save
    StoreColorOnly, // pages and no change, or the question answered No
    StoreAndRepage, // pages, a change, and Yes: store, save, page the material again
};
// askRepage is asked only when there are pages and something changed.
template <typename Ask> FontTextAction DecideFontTextAction(bool hasPages, bool changed, Ask askRepage)
{
    if (!hasPages)
        return FontTextAction::StoreAll;
    if (changed && askRepage())
        return FontTextAction::StoreAndRepage;
    return FontTextAction::StoreColorOnly;
}
