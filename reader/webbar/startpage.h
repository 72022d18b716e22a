#pragma once

#include "websitelist.h"

#include <QFont>
#include <QImage>
#include <QRect>

class QPainter;

// The logo drawn when no picture is given: the product name in a framed box, narrow enough to
// end before the first row of level-1 buttons.
QImage DefaultStartPageLogo();

// Paints the start page into area, the empty half beside the cover (its left is the x0 of the
// button layout). The sites must already be laid out for that x0; each level-1 to level-3 site's
// title is drawn where its transparent button lies. showContact draws the "联系合作" caption.
void DrawStartPage(QPainter& painter, const QRect& area, const TWebsites& sites, const QImage& logo,
    const QFont& font, bool rightToLeft, bool showContact);
