#pragma once

// Cover templates: a picture in the application folder's "Cover/" with a ".cov" INI file beside
// it that places three text blocks (title, writer, maker) on it. The records, the .cov reading
// and writing, and the drawing of the blocks live here without any dialog, because the maker
// draws its automatic front covers from the same files.

#include "ansistring.h"
#include "settings.h"

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

// Title effects, as "fontEffect" numbers them.
enum TCoverEffect : std::uint8_t {
    ceNone = 0,
    ceShadow = 1, // effect colour moved by (+2, +2) under the text
    ceEmbossOne = 2, // effect colour moved by (-1, -1)
    ceEmbossTwo = 3, // effect colour moved by (+1, +1)
    ceOutline = 4, // hollow letters: a 3-pixel outline in the font colour, filled unless colour 0
};

// The three blocks of a cover, in the order the dialog's pages show them.
enum TCoverBlock { cbTitle = 0, cbWriter = 1, cbMaker = 2 };

// Texts are GBK; a "text of N" field holds at most N bytes once read.
struct TCoverTextBlock
{
    AnsiString FontName = A("宋体"); // 100
    quint8 FontSize = 18; // points
    TColor FontColor = 0; // 0x00BBGGRR
    bool FontBold = false;
    quint8 FontEffect = ceNone; // title only; the writer and maker blocks never carry one
    TColor EffectColor = 0;
    quint8 Alignment = 0; // 0 left, 1 centre, 2 right (in vertical text: top, middle, bottom)
    quint8 Direction = 0; // 0 horizontal, 1 vertical
    // The layout rectangle in picture pixels. A width or height of 0 means no limit that way.
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;

    QRect Rect() const { return QRect(Left, Top, Width, Height); }
};

struct TCoverReco
{
    QString PicturePath; // the template picture; its .cov lies beside it
    AnsiString Script; // 255, the description shown in the template list
    AnsiString Maker; // 100, the template's author
    AnsiString Url; // 255
    AnsiString QQ; // 20
    AnsiString Email; // 100
    AnsiString Date; // 10
    TCoverTextBlock Title;
    TCoverTextBlock Writer;
    TCoverTextBlock MakerBlock;

    TCoverReco() { Title.FontSize = 30; }
};

// Largest rectangle coordinate a .cov may set; values beyond are clamped so that no layout
// arithmetic overflows and no text is laid out far outside any picture.
inline constexpr qint32 kCoverMaxCoordinate = 20000;

// The file a cover drawn from a template is saved to: application folder + "temp/Taviocover.jpg".
QString CoverOutputPath();

// The .cov file of a template picture: the same path with the extension replaced.
QString CoverSettingsPath(const QString& picturePath);

// The template pictures of folder: every file (not sub-folders) whose extension, case-blind, is
// .gif, .jpg, .bmp or .png and that has a .cov beside it; sorted by template name (case-blind).
QStringList ListCoverTemplates(const QString& folder);

// The name a template is listed under: the picture's file name up to its first ".".
QString CoverTemplateName(const QString& picturePath);

// Reads the .cov of picturePath into record (PicturePath set too). Keys that are missing or
// malformed keep their defaults; a file that cannot be read gives false and the defaults.
bool LoadTemplateFile(const QString& picturePath, TCoverReco& record);

// Writes the title, writer and maker sections of the .cov of picturePath; the memo section and
// every key this does not own stay as they were. The writer and maker are written with
// fontEffect and Effectcolor 0. False when the file exists but cannot be read, or writing fails.
bool SaveTemplateFile(const QString& picturePath, const TCoverReco& record);

// The font a block draws with, for a 96-dpi picture.
QFont CoverBlockFont(const TCoverTextBlock& block, bool regularStyle = false);

// The outline of text laid out in block's rectangle as the block draws it (alignment, wrapping,
// direction), moved by offset, for a picture of the given size. Fill and outline effects both
// paint this one path, so they always agree.
QPainterPath CoverTextPath(const QString& text, const TCoverTextBlock& block, const QFont& font,
    QSize pictureSize, QPointF offset = QPointF());

// Draws one block's text with its effect (effects only when allowEffect) onto painter.
void DrawCoverBlockText(QPainter& painter, const QString& text, const TCoverTextBlock& block,
    bool allowEffect, QSize pictureSize);

// Draws the three blocks onto bitmap: the title with its effect, then the writer + " 著" and the
// maker + " 制作", each only when its text is not empty. With showFrame, a red frame marks the
// rectangle of activeBlock. The bitmap is converted to 32 bits and pinned to 96 dpi first, so
// point sizes mean the same on every picture.
void DrawTextBlock(const AnsiString& title, const AnsiString& writer, bool showFrame,
    const TCoverReco& record, QImage& bitmap, const AnsiString& maker, int activeBlock = cbTitle);

// Decodes a template picture with the library's allocation limit (pictures are outside input).
bool LoadCoverPicture(const QString& picturePath, QImage& picture);
