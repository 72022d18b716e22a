/*
 * Tests the about picture and the two about windows. AboutPicture takes logo/about.png from the
 * application folder when that file is readable and of a usable size, and otherwise returns
 * PaintAboutPicture. AppFolderScope points the application folder at a test folder for the life of
 * the scope. Tfrm_logo serves both as a splash, started by ShowSplash and closed by Timer1 or a
 * click, and as a modal about box, while TFrm_slogo is a separate about box. Tests that change the
 * skin or the web host save the old value and put it back.
 */
#include "dialogtest.h"
#include "frmlogo.h"
#include "guiinit.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "skinset.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Points the application folder at a test folder for one test.
class AppFolderScope
{
public:
    explicit AppFolderScope(const QString& folder) { SetAppFolder(folder); }
    // Resetting to an empty QString on destruction means a failed assertion cannot leave the
    // folder pointing at a test folder.
    ~AppFolderScope() { SetAppFolder(QString()); }
};

// This writes a solid green PNG of the given size, creating the folder first. ASSERT_TRUE in a
// void helper only leaves the helper on failure, so the calling test carries on.
void WriteLogo(const QString& appFolder, const QString& folderName, const QString& fileName, QSize size)
{
    QDir().mkpath(appFolder + QLatin1Char('/') + folderName);
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(0, 160, 0));
    ASSERT_TRUE(image.save(appFolder + QLatin1Char('/') + folderName + QLatin1Char('/') + fileName, "PNG"));
}

struct PictureCase
{
    const char* name;
    const char* folder; // empty: no file
    const char* file;
    QSize size;
    bool fromFile;
};

TEST(AboutPicture, aReadableFileOfTheApplicationFolderIsTakenElseThePictureIsPainted)
{
    // Folder and file names are found whatever their letter case. A 100 by 60 file is rejected as
    // too small and a 2400 by 300 file as too large, and both fall back to the painted picture.
    const PictureCase cases[] = {
        { "no file", "", "", QSize(), false },
        { "the file", "logo", "about.png", QSize(300, 200), true },
        { "names in another case", "Logo", "ABOUT.PNG", QSize(300, 200), true },
        { "too small for the click area", "logo", "about.png", QSize(100, 60), false },
        { "too large to load", "logo", "about.png", QSize(2400, 300), false },
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = MakeTestFolder(QStringLiteral("logo-app"));
        if (*c.folder)
            WriteLogo(app, QString::fromLatin1(c.folder), QString::fromLatin1(c.file), c.size);
        // The scope is declared after the file is written and ends with each loop iteration, so
        // every case resets the folder.
        AppFolderScope scope(app);
        const QImage picture = AboutPicture();
        if (c.fromFile) {
            EXPECT_EQ(picture.size(), c.size);
            // The green pixel at (5, 5) proves that the file's content was used, not just a
            // picture of the same size.
            EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 160, 0));
        } else {
            EXPECT_EQ(picture, PaintAboutPicture());
        }
    }
}

TEST(AboutPicture, theBuildPaintsBothPicturesIntoTheApplicationFolder)
{
    // These files are expected in the built application folder, not in a test folder.
    const QImage about(QStringLiteral(TAVIO_APP_DIR "/logo/about.png"));
    const QImage icon(QStringLiteral(TAVIO_APP_DIR "/logo/maker.png"));
    EXPECT_EQ(about.size(), PaintAboutPicture().size());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_GE(about.width(), kAboutPictureMinSize.width());
}

TEST(Tfrm_logo, showsTheShellsVersionOverThePictureWithTheHomePageArea)
{
    AppFolderScope scope(MakeTestFolder(QStringLiteral("logo-plain")));
    Tfrm_logo logo;
    EXPECT_EQ(
        logo.lab_version->text(), QStringLiteral("版本:") + QString::fromLatin1(ProgramTable[1].Version));
    EXPECT_EQ(logo.lab_version->pos(), QPoint(39, 113));
    EXPECT_EQ(logo.Lab_url->geometry(), QRect(39, 56, 98, 46));
    EXPECT_TRUE(logo.Lab_url->text().isEmpty());
    EXPECT_EQ(logo.Lab_url->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(logo.Timer1->interval(), 2000);
    // Building the window alone must not start the timer; only ShowSplash does.
    EXPECT_FALSE(logo.Timer1->isActive());
    EXPECT_EQ(logo.Panel1->geometry(), QRect(QPoint(0, 0), PaintAboutPicture().size()));
    EXPECT_EQ(logo.size(), PaintAboutPicture().size());
    EXPECT_TRUE(logo.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(logo.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    logo.show();
    ASSERT_TRUE(WaitExposed(&logo));
    SaveShot(&logo, QStringLiteral("about_box.png"));
}

TEST(Tfrm_logo, theSplashGoesAwayByItselfAfterTwoSeconds)
{
    QElapsedTimer clock;
    clock.start();
    QPointer<Tfrm_logo> splash = Tfrm_logo::ShowSplash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->Timer1->isActive());
    // The loop polls for up to 5 seconds. A lower bound of 1900 ms leaves 100 ms of slack against
    // the 2000 ms interval checked in the test above.
    while (splash && clock.elapsed() < 5000)
        Pump(1);
    EXPECT_TRUE(splash.isNull());
    EXPECT_GE(clock.elapsed(), 1900);
}

TEST(Tfrm_logo, aClickOnThePictureOrTheVersionEndsTheSplashAtOnce)
{
    for (const char* target : { "image1", "lab_version" }) {
        SCOPED_TRACE(target);
        QPointer<Tfrm_logo> splash = Tfrm_logo::ShowSplash();
        // The children are looked up by object name, so the names "image1" and "lab_version" must
        // stay as they are.
        QWidget* face = splash->findChild<QWidget*>(QString::fromLatin1(target));
        ASSERT_NE(face, nullptr);
        Click(face, QPoint(3, 3));
        Pump();
        EXPECT_TRUE(splash.isNull());
    }
}

TEST(Tfrm_logo, theHomePageAreaOpensTheHomePageAndLeavesTheBoxOpen)
{
    ScopedGuiLibInit init;
    ScopedDialogAnswers answers;
    const QString host = MakerWebHost();
    // The old host is restored before any assertion, so a failing ASSERT cannot leave the changed
    // host behind for later tests.
    SetMakerWebHost(QStringLiteral("www.example.com"));
    Tfrm_logo logo;
    logo.show();
    Click(logo.Lab_url, QPoint(10, 10));
    SetMakerWebHost(host);
    // The click must lead to exactly one recorded address, and that address must use the host set
    // above.
    ASSERT_EQ(answers.OpenedUrls().size(), 1);
    EXPECT_EQ(answers.OpenedUrls()[0].host(), QStringLiteral("www.example.com"));
    EXPECT_TRUE(logo.isVisible());
}

TEST(Tfrm_logo, asAnAboutBoxAClickOnThePictureEndsItsModalRun)
{
    Tfrm_logo logo;
    WhenModal([&](QWidget* modal) {
        EXPECT_EQ(modal, &logo);
        // The callback runs while exec's modal loop is active. A click inside the picture must end
        // that loop, which lets exec return.
        Click(logo.image1, QPoint(200, 20));
    });
    logo.exec();
    EXPECT_FALSE(logo.isVisible());
}

TEST(TFrm_slogo, isTheMakersAboutBoxWithItsVersionAndCloses)
{
    TFrm_slogo about;
    EXPECT_EQ(about.SkinCaption(), QStringLiteral("关于"));
    EXPECT_EQ(
        about.Lab_version->text(), QStringLiteral("版本:") + QString::fromLatin1(ProgramTable[2].Version));
    EXPECT_EQ(about.Label9->text(), QStringLiteral("Bindra"));
    EXPECT_TRUE(about.Label9->font().bold());
    EXPECT_EQ(about.Label14->text(), QStringLiteral("Tavio书籍制作工具"));
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(about.Button1->text(), QStringLiteral("确定"));
    EXPECT_EQ(about.Button1->geometry(), QRect(140, 156, 75, 25));
    EXPECT_TRUE(about.Label3->font().underline());
    WhenModal([&](QWidget*) {
        SaveShot(&about, QStringLiteral("maker_about_box.png"));
        about.Button1->click();
    });
    about.exec();
    EXPECT_FALSE(about.isVisible());
}

TEST(TFrm_slogo, underTheMakersSkinTheClientAreaKeepsItsSize)
{
    // This follows the same save, skin and restore pattern as the input dialog test, with the
    // dialog destroyed before the settings are restored.
    const AnsiString skin = TavioSet.skinname;
    SetSkinsRootFolder(QStringLiteral(TAVIO_APP_DIR "/skin"));
    TavioSet.skinname = "Tavio";
    {
        TFrm_slogo about;
        about.show();
        ASSERT_TRUE(WaitExposed(&about));
        EXPECT_TRUE(about.IsSkinned());
        // Under the skin, the client panel must keep its unskinned size of 364 by 199.
        EXPECT_EQ(about.NcSkinpanel()->size(), QSize(364, 199));
        SaveShot(&about, QStringLiteral("maker_about_box_skinned.png"));
    }
    TavioSet.skinname = skin;
    SetSkinsRootFolder(QString());
}

} // namespace
