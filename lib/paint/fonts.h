#pragma once

// The fonts the system names (Windows families such as "宋体" or "Tahoma") on a machine that has
// other ones: one alias table onto the installed families, and the lookups every program uses.

#include "ansistring.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;

struct TFontAlias
{
    QString name; // the family name the system uses
    QStringList families; // installed stand-ins, best first
};

// The alias table: 宋体, 新宋体, 黑体, 楷体, 仿宋, 微软雅黑 and their Latin spellings onto the CJK
// packages, Tahoma, Verdana, MS Sans Serif, Arial, Times New Roman, Courier New ... onto DejaVu.
const std::vector<TFontAlias>& FontAliasTable();

// Registers the table with Qt's font substitutions, so that QFont("宋体") draws with its
// stand-in. Every program calls it at start, after the application object exists; calling it
// again does nothing. The lookups below call it themselves.
void InstallFontAliases();

// The installed family a name stands for: the first installed stand-in of an alias, else the
// installed family of that name in any of its languages. The answer is the family's English
// name whatever the process's locale ("文泉驿微米黑" gives "WenQuanYi Micro Hei" under zh_CN as
// under C). Empty when nothing installed answers to the name.
QString ResolveFontFamily(const QString& name);

// The name is an installed family (in any of its languages, case-blind) or an alias with an
// installed stand-in.
bool FontExists(const QString& name);
bool FontExists(const AnsiString& name);

// The name itself when FontExists, else "宋体".
QString GetExistingFontName(const QString& name);
AnsiString GetExistingFontName(const AnsiString& name);

// A Chinese font is one whose writing systems include Simplified or Traditional Chinese (the
// resolved family's), whatever the language of its name.
bool IsChineseFont(const QString& name);

// The family every missing font falls back to.
QString DefaultChineseFontName(); // "宋体"

// A font for drawing page text: family, size in points, bold, hinting off.
QFont MakePageFont(const QString& family, qreal pointSize, bool bold);

// A 96-dpi surface for the metrics of text as it is drawn on page images (QFontMetricsF(font,
// &PageMetricsDevice())): point sizes then mean the same on every screen.
const QPaintDevice& PageMetricsDevice();

// A font of the family at a size in pixels, so that no screen resolution moves it.
QFont PixelFont(const QString& family, int pixels, bool bold = false);
