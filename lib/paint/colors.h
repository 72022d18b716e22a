#pragma once

// TColor (0x00BBGGRR, as settings and book files store colours) to QColor and back.

#include "settings.h"

#include <QColor>

// The low three bytes as red, green and blue. A system colour (negative) is not looked up: callers
// that honour system colours test for them first.
QColor ToQColor(TColor colour);
TColor ToTColor(const QColor& colour);
