#pragma once

#include <QImage>
#include <QSize>

// Pictures of the about boxes: files of the application folder's "logo/" folder (painted there by
// the build, and replaceable), else painted by the same code here.
inline constexpr char kLogoFolderName[] = "logo";
inline constexpr char kAboutPictureFile[] = "about.png";
inline constexpr char kMakerIconFile[] = "maker.png";

// The about picture of the reader and the shell. The click area of the home page lies at
// (39, 56, 98 x 46) and the version is written at (39, 113), so the picture is at least
// kAboutPictureMinSize.
QImage PaintAboutPicture();
inline constexpr QSize kAboutPictureMinSize(180, 140);
// The maker's 32 x 32 program icon.
QImage PaintMakerIcon();
// The icon of the other programs (the book on a blue tile), side x side pixels.
QImage PaintBookIcon(int side);
// The picture from the application folder when it is readable and large enough, else painted.
QImage AboutPicture();
QImage MakerIcon();
