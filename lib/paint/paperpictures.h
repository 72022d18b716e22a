#pragma once

// The default paper and wallpaper: painted here, written into the application folder by the build,
// and painted again by the reader when the files are missing.

#include <QImage>
#include <QSize>
#include <QString>

// Where the defaults live, relative to the application folder.
QString DefaultPaperFile(); // "paper/TavioPaper.jpg"
QString DefaultWallpaperFile(); // "Wallpaper/TavioWallpaper.jpg"

// The built-in two-page paper texture (left half for left-hand pages) and the default desk.
// Deterministic.
QImage PaintDefaultPaper(QSize size = QSize(1200, 860));
QImage PaintDefaultWallpaper(QSize size = QSize(1024, 768));
