#pragma once

// The inner covers: the design kept in "Cover2/TaviomakeCover2.ini" and the drawing of the inside
// front cover (a page with a flap carrying a strip of the picture, the title and the summary) and
// of the inside back cover (the same page mirrored, without texts). No widgets: batch runs and
// the designer dialog draw through the same routine.

#include "ansistring.h"
#include "covertemplate.h"
#include "settings.h"

#include <QImage>
#include <QRect>
#include <QString>

struct TCover2Settings
{
    int WidthStyle = 1; // flap width: 0 narrow 38.2 %, 1 middle 61.8 %, 2 wide 80 % of the page
    int CutStyle = 0; // picture strip: 0 the whole flap, 1 60 px, 2 30 px, 3 none
    bool AutoWrap = true; // true: the picture's rightmost columns unscaled; false: squeezed in
    int PicEffect = 0; // 0 normal, 1 grey, 2 black and white, 3 inverted
    TColor PageColor = 0xFFFFFF; // the flap, 0x00BBGGRR
    TColor PageBkColor = 0xFFFFFF; // the page
    TCoverTextBlock Title;
    TCoverTextBlock Content; // its effect is kept in the file but never drawn

    TCover2Settings();
};

// Application folder + "Cover2/TaviomakeCover2.ini".
QString Cover2SettingsPath();

// Reads the file into settings, every missing key at its default. False when the file cannot be
// read (settings then hold the defaults).
bool LoadCover2Settings(TCover2Settings& settings, const QString& path = Cover2SettingsPath());
// Writes the three sections in their fixed key order (a temporary file renamed over the old one).
bool SaveCover2Settings(const TCover2Settings& settings, const QString& path = Cover2SettingsPath());

// The flap width for a page width: round half to even of 0.382, 0.618 or 0.8 of it.
int Cover2FlapWidth(int widthStyle, int pageWidth);
// The picture strip width for a flap width.
int Cover2StripWidth(int cutStyle, int flapWidth);

// Which text block carries the selection frame.
enum class Cover2Frame { None, Title, Content };

struct Cover2Rendered
{
    QRect titleRect; // the layout rectangles last drawn, for the designer's frame
    QRect contentRect;
};

// Draws the inside front cover onto page (which holds the loaded picture and so fixes the size;
// it is converted to 32-bit ARGB) and, with backPage non-null, makes *backPage the inside back
// cover. picture is the source of the strip. Right-turn books get their flap on the right and a
// dark spine shading. An empty page draws nothing.
Cover2Rendered RenderInnerCover(const AnsiString& title, const AnsiString& content, Cover2Frame frame,
    QImage* backPage, QImage& page, const TCover2Settings& settings, const QImage& picture, bool rightTurn);
