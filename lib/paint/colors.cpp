/*
 * Converts between TColor's byte order, with red lowest, and QColor, ignoring alpha.
 */
#include "colors.h"

QColor ToQColor(TColor colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

TColor ToTColor(const QColor& colour)
{
    return RGBColor(colour.red(), colour.green(), colour.blue());
}
