#pragma once

// The pictures of the two built-in bookmark styles ("BkMark/Tavio1.bkm", "BkMark/Tavio2.bkm"),
// ribbons with a notched end, and the small bookmark icon of the list. Painted at build time
// into the application folder and by the same code wherever a picture is needed.

#include <QImage>

// style 1: a red silk ribbon; style 2: a blue ribbon with a tassel.
QImage PaintBookmarkRibbon(int style);
// 16 x 16, fuchsia where it is transparent.
QImage PaintBookmarkIcon();
