/*
 * Tests the picture preview window. It opens on top with copying disabled, and it sizes its image
 * label and client area to the picture shown. It keeps the previous picture when a file fails to
 * load, toggles stay-on-top and translucency from its menu, and emits closed once for each close.
 * Pictures are solid-colour files written into a folder per test, and the window's actions and
 * labels are looked up by object name.
 */
#include "picturepreview.h"

#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Writes a solid w by h picture in the given colour to folder/name, in the format QImage::save
// picks from the suffix, and returns the path.
QString Picture(const QString& folder, const char* name, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    image.save(path);
    return path;
}

} // namespace

// The copy action stays disabled until a picture is shown. After a bad file, ShowPicture returns
// false and the 120 by 90 picture remains.
TEST(PicturePreview, ShowsThePictureAtItsOwnSizeAndKeepsItOnABadFile)
{
    const QString folder = MakeTestFolder(QStringLiteral("preview"));
    Tfrm_preview preview;
    EXPECT_TRUE(preview.StaysOnTop());
    EXPECT_TRUE(FindNamed<QAction>(&preview, "m_topmost")->isChecked());
    EXPECT_FALSE(FindNamed<QAction>(&preview, "m_copy")->isEnabled());
    ASSERT_TRUE(preview.ShowPicture(Picture(folder, "a.png", 120, 90, Qt::red)));
    EXPECT_EQ(FindNamed<QLabel>(&preview, "Image1")->size(), QSize(120, 90));
    EXPECT_EQ(preview.SkinClientWidth(), 120);
    EXPECT_EQ(preview.SkinClientHeight(), 90);
    WriteTestFile(folder + QStringLiteral("/bad.jpg"), "not a picture");
    EXPECT_FALSE(preview.ShowPicture(folder + QStringLiteral("/bad.jpg")));
    EXPECT_EQ(preview.Picture().size(), QSize(120, 90));
    preview.show();
    preview.grab().save(TestOutputFolder() + QStringLiteral("/picture-preview.png"));
}

// The window is shown and holds a 400 by 300 picture before the smaller ones, so each case must
// shrink the window. processEvents lets pending resizes land before the skin panel and label are
// measured, including the narrow 150 by 35 and tall 40 by 200 shapes.
TEST(PicturePreview, TheWindowFitsPicturesSmallerThanADialog)
{
    const QString folder = MakeTestFolder(QStringLiteral("preview-small"));
    Tfrm_preview preview;
    preview.show();
    ASSERT_TRUE(preview.ShowPicture(Picture(folder, "wide.png", 400, 300, Qt::blue)));
    for (const QSize size : { QSize(150, 35), QSize(40, 200), QSize(400, 300) }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        ASSERT_TRUE(preview.ShowPicture(Picture(folder, "p.png", size.width(), size.height(), Qt::green)));
        QApplication::processEvents();
        EXPECT_EQ(preview.NcSkinpanel()->size(), size) << "the client area is the picture";
        EXPECT_EQ(FindNamed<QLabel>(&preview, "Image1")->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST(PicturePreview, MenuTogglesStayOnTopAndTranslucency)
{
    Tfrm_preview preview;
    preview.show();
    // Stay-on-top starts on, so one trigger turns it off, and the window must still be visible
    // after its flags change.
    FindNamed<QAction>(&preview, "m_topmost")->trigger();
    EXPECT_FALSE(preview.StaysOnTop());
    EXPECT_FALSE(FindNamed<QAction>(&preview, "m_topmost")->isChecked());
    EXPECT_TRUE(preview.isVisible());
    // Translucency toggles between an opacity of 200/255 and fully opaque.
    FindNamed<QAction>(&preview, "m_alpha")->trigger();
    EXPECT_TRUE(preview.Translucent());
    EXPECT_NEAR(preview.windowOpacity(), 200 / 255.0, 0.01);
    FindNamed<QAction>(&preview, "m_alpha")->trigger();
    EXPECT_NEAR(preview.windowOpacity(), 1.0, 0.01);
}

// Counts closed signals across a menu close and an Escape sent to the image label; each must count
// exactly once and hide the window.
TEST(PicturePreview, EveryWayOfClosingIsReported)
{
    Tfrm_preview preview;
    int closed = 0;
    QObject::connect(&preview, &Tfrm_preview::closed, &preview, [&] { ++closed; });
    preview.show();
    FindNamed<QAction>(&preview, "m_topmost")->trigger(); // a change of flags is no close
    EXPECT_EQ(closed, 0);
    FindNamed<QAction>(&preview, "m_close")->trigger();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(preview.isVisible());
    preview.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(FindNamed<QLabel>(&preview, "Image1"), &escape);
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(preview.isVisible());
}
