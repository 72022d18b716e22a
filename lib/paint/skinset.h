#pragma once

#include "ansistring.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

// One skin: the values of its INI file and the bitmaps cut from its strips. Skins are outside
// input: every metric is range-checked when read, and bitmaps are checked against the metrics
// before they are cut.

// Caption frames are 80 pixels wide whatever the INI's CapWidth says.
inline constexpr int kCaptionFrameWidth = 80;
inline constexpr int kCaptionFrameCount = 6; // active left, tile, right; inactive left, tile, right
inline constexpr int kBorderSliceCount = 7;
inline constexpr int kCaptionButtonCount = 4;

// Limits on what a skin may declare: larger values are clamped to these.
inline constexpr int kMaxCaptionHeight = 128;
inline constexpr int kMaxBorderSize = 32;
inline constexpr int kMaxCaptionButtonSize = 64;
inline constexpr int kMaxIconSize = 64;
inline constexpr int kMaxSkinOffset = 2048;
inline constexpr int kMaxCaptionTextSize = 72;
// Bitmaps wider or taller than this are refused before they are decoded.
inline constexpr int kMaxSkinBitmapSide = 8192;

// Byte limits of the two text fields (the fixed fields hold one byte more for the terminator).
inline constexpr int kSkinTitleBytes = 80;
inline constexpr int kSkinScriptBytes = 258;

// Every key of the skin INI, one field each. Colours are opaque RGB, except hintColor and
// hintTextColor, which stay invalid (meaning "the system's tooltip colours") unless the INI sets
// them.
struct TskinSet
{
    AnsiString Title; // at most kSkinTitleBytes GBK bytes
    AnsiString Script; // at most kSkinScriptBytes GBK bytes
    qint32 CapHeight = 0;
    qint32 CapWidth = 80;
    qint32 CapButtonLeft = 0;
    qint32 CapButtonTop = 0;
    qint32 CapButtonWidth = 0;
    qint32 CapButtonHeight = 0;
    bool ShowFormIcon = false;
    qint32 IconLeft = 0;
    qint32 IconTop = 0;
    qint32 IconWidth = 0;
    qint32 IconHeight = 0;
    // Distances of the buttons' left edges from the caption bar's right edge.
    qint32 MinButtonLeft = 0;
    qint32 MaxButtonLeft = 0;
    qint32 CloseButtonLeft = 0;
    qint32 BorderSize = 0;
    qint32 BorderHeight = 0;
    qint32 CapTextPos = 0;
    qint32 StatusToolBarWidth = 0;
    qint32 StatusToolBarHeight = 0;
    qint32 LoadRegion = 0;
    QColor BackColor;
    QColor BorderColor;
    QColor TextColor;
    QColor TexthotColor;
    QColor WindowTextColor;
    QColor CapTextColor;
    AnsiString CapTextName;
    qint32 CapTextSize = 11;
    QColor InfoColor;
    QColor InfoTextColor;
    QColor hintColor;
    QColor hintTextColor;
    QColor MenuColor;
    QColor MenutextColor;
    QColor MainColumnColor;
    QColor MainColumnTextColor;
    QColor MainColumnTextHotColor;
    qint32 MainColumnwidth = 110;
    quint8 MainColumnImageScale = 0;
    qint32 DrawToolbar = 1;
};

// "r,g,b" (decimal, blanks allowed) to a colour: empty or "default" (any case) gives
// defaultColor; anything that is not three integers gives black. Components are clamped to 0-255.
QColor SkinTextToColor(const AnsiString& text, const QColor& defaultColor);

// Reads the INI file (GBK, sections and keys case-blind). A missing or unreadable file gives
// every default; system colours are taken from the application palette at the time of reading.
TskinSet ReadSkinIni(const QString& iniFileName);
// The same from bytes already in memory.
TskinSet ReadSkinIniBytes(const QByteArray& bytes);

// True when the metrics allow the frame to be drawn: caption height, border size and button size
// all positive.
bool SkinMetricsUsable(const TskinSet& set);

// Slice k of a strip: the rectangle (k*w, 0, w, h) copied into its own image. Empty when the strip
// is smaller than count slices need or a size is not positive. With fuchsiaTransparent the
// result is ARGB32 and every pure fuchsia pixel (255, 0, 255) is fully transparent.
std::vector<QImage> SliceSkinStrip(const QImage& strip, int count, int w, int h, bool fuchsiaTransparent);

inline bool IsFuchsia(QRgb pixel)
{
    return (pixel & 0x00FFFFFFu) == 0x00FF00FFu;
}

// Everything the frame draws with, loaded from one skin folder.
struct TSkinImages
{
    std::vector<QImage> captionFrames; // kCaptionFrameCount, 80 x CapHeight, opaque
    std::vector<QImage> borderSlices; // kBorderSliceCount, BorderSize square, fuchsia transparent
    std::vector<QImage> buttonGlyphs; // close, restore, maximise, minimise; fuchsia transparent
    QImage mainColumn; // optional
    void clear();
    bool complete() const;
};

// Indices of the glyph list.
enum TCaptionGlyph { cgClose = 0, cgRestore = 1, cgMaximize = 2, cgMinimize = 3 };

// Reads folder + name + ".ini" into set (always, even when the result is false), then loads and
// cuts the bitmaps. False when the caption bitmap is missing, a bitmap fails to load or is too
// small for the metrics, or the metrics are unusable; images are then cleared.
bool LoadSkinFiles(const QString& skinFolder, const QString& skinName, TskinSet& set, TSkinImages& images);

// A skin name is one plain folder name: not empty, no "/", "\", ":" or control characters, not
// "." or "..". Anything else is refused, so a settings value cannot point the loader elsewhere.
bool IsPlainSkinName(const QString& name);

// The folder holding all skins: the override when set (tests, tools), else the application
// folder's "skin" folder. Always ends in "/".
QString SkinsRootFolder();
void SetSkinsRootFolder(const QString& folder);

// The folder of one skin (ends in "/"), found case-blind inside the root; empty when the name is
// not a plain name or no such folder exists.
QString FindSkinFolder(const QString& skinName);

// The entry of folder whose name equals fileName case-blind (exact spelling preferred); empty
// when there is none.
QString FindFileCaseBlind(const QString& folder, const QString& fileName);
