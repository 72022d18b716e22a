#pragma once

#include "ansistring.h"
#include "settings.h"

#include <QString>

#include <memory>
#include <vector>

// Table-of-contents styles: the built-in "默认" and one per picture of the template folder, its
// settings in the section "Main" of application folder + "index/" + picture title + ".idx".

// The font a caller hands in for the defaults (lib/core knows no QFont).
struct TIndexTemplateFont
{
    AnsiString Name;
    qint32 Size = 12; // points
    TColor Color = clWindowText;
};

// One template; owned by the list it was added to.
struct TindexTemplate
{
    AnsiString Name; // the picture's file name up to its first "."
    qint32 Style = 0; // 0..3
    qint32 Scale = 0; // 0..3: how the header picture is placed
    QString Picture; // template folder + picture file name; empty for the built-in one
    bool interlace = false;
    TColor interlaceColor = clBtnFace;
    AnsiString Connectors; // leader text; its first character repeats
    qint32 itemheight = 0; // pixels, 0 = by style
    bool LargeNumber = false;
    qint32 Brackets = 0; // 0 none, 1 [], 2 (), 3 {}, 4 <>, 5 【】
    AnsiString Fontname;
    qint32 Fontsize = 0;
    TColor FontColor = clWindowText;
    bool FontBold = false;
    bool Fontunderline = false;
    AnsiString NumberFontname;
    qint32 NumberFontsize = 0;
    TColor NumberFontColor = clWindowText;
    bool NumberFontBold = false;
    bool NumberFontUnderline = false;
    TColor SelectColor = clHighlight;
    TColor SelectTextColor = clHighlightText;
};

using TIndexTemplateList = std::vector<std::unique_ptr<TindexTemplate>>;

// Ranges the reader can draw; a value outside them in a ".idx" file takes the key's default.
inline constexpr qint32 kMaxIndexStyle = 3;
inline constexpr qint32 kMaxIndexScale = 3;
inline constexpr qint32 kMaxIndexBrackets = 5;
inline constexpr qint32 kMaxIndexItemHeight = 1000;
inline constexpr qint32 kMaxIndexFontSize = 400;
inline constexpr int kMaxIndexTextBytes = 255;
inline constexpr qsizetype kMaxIndexFileSize = 64 * 1024;
inline constexpr int kMaxIndexTemplates = 1000;

// Fills the built-in template "默认": Scale 1, the given font for both texts, system colours.
void LoadDefaultIndexTemplate(TindexTemplate& indexTemplate, const TIndexTemplateFont& font);

// Appends the built-in template, then one template per ".jpg", ".gif", ".png" or ".bmp" file of
// folder (extension case-blind), sorted by name case-blind. A picture whose ".idx" exists but
// cannot be read is left out; a missing ".idx" gives the defaults.
void LoadIndexTemplates(const QString& folder, TIndexTemplateList& list, const TIndexTemplateFont& font);
