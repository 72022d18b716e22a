/*
 * Tests TNcSkinForm, a window that replaces its native frame with skin pieces around a client
 * panel: a caption bar plus left, right and bottom borders, each found by object name. The
 * SkinForm fixture points the skins root at a folder named after the running test and resets it
 * afterwards. Prepare sets a 400 x 300 size before applying the skin, so that size becomes the
 * client panel's. The tests then check window flags, piece geometry, the window mask, and caption
 * and border pixels against the fixture's colour helpers. They also drive synthetic clicks and
 * drags on the caption and borders.
 */
#include "ncskinform.h"
#include "skinfixture.h"
#include "skinuitest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace {

QWidget* Child(QWidget* form, const char* name)
{
    return form->findChild<QWidget*>(QString::fromLatin1(name));
}

class SkinForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skins root folder is named after the current test.
        UseTestSkinsRoot(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    // Resets the skins root so one test's folder does not carry into the next.
    void TearDown() override { SetSkinsRootFolder(QString()); }

    // A form with a 400 x 300 client area and no title, shown on the offscreen screen.
    static void Prepare(TNcSkinForm& form, const char* skin, bool show = true)
    {
        form.setWindowTitle(QString());
        // Resizing before ApplySkin makes 400 x 300 the client size that the frame is built
        // around.
        form.resize(400, 300);
        form.ApplySkin(QString::fromLatin1(skin));
        if (show) {
            form.show();
            EXPECT_TRUE(WaitExposed(&form));
        }
    }
};

} // namespace

TEST_F(SkinForm, EmptySkinName_givesAPlainWindowWithDefaults)
{
    TNcSkinForm form;
    int applied = 0;
    TskinSet received;
    form.OnSkinApplied = [&](TNcSkinForm* sender, const TskinSet& set) {
        EXPECT_EQ(sender, &form);
        received = set;
        ++applied;
    };
    // An empty name gives the plain frame, yet OnSkinApplied still fires once with the form as
    // sender. The window keeps its native frame, the caption bar is hidden, and the panel covers
    // the whole 400 x 300 form.
    Prepare(form, "", false);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(form.IsSkinned());
    EXPECT_FALSE(form.SkinFrameShown());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(received.Title, Gbk("Windows默认"));
    EXPECT_FALSE(Child(&form, "NCSkincaptionBar")->isVisibleTo(&form));
    EXPECT_EQ(form.NcSkinpanel()->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(SkinForm, AUsableSkin_framesTheClientAreaWithoutChangingItsSize)
{
    TNcSkinForm form;
    // Good adds 4-pixel sides and bottom and a 20-pixel caption. The 400 x 300 client therefore
    // grows the form to 400 + 4 + 4 = 408 by 300 + 20 + 4 = 324, with the panel at (4, 20). The
    // form's Window colour comes from the skin.
    Prepare(form, "Good", false);
    EXPECT_TRUE(form.IsSkinned());
    EXPECT_EQ(form.SkinName(), QStringLiteral("Good"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.size(), QSize(408, 324));
    EXPECT_EQ(form.NcSkinpanel()->geometry(), QRect(4, 20, 400, 300));
    EXPECT_EQ(Child(&form, "NCSkincaptionBar")->geometry(), QRect(0, 0, 408, 20));
    EXPECT_EQ(Child(&form, "NcSkinBottomBorder")->geometry(), QRect(0, 320, 408, 4));
    EXPECT_EQ(Child(&form, "NcSkinLeftBorder")->geometry(), QRect(0, 20, 4, 300));
    EXPECT_EQ(Child(&form, "NcSkinRightBorder")->geometry(), QRect(404, 20, 4, 300));
    EXPECT_EQ(form.SkinClientWidth(), 400);
    EXPECT_EQ(form.SkinClientHeight(), 300);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(10, 20, 30));
}

TEST_F(SkinForm, SwitchingSkinsAndPlainAtRunTime_keepsTheClientSizeAndTheWindowShown)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    // The frameless flag follows the name, on for any non-empty skin and off for an empty one,
    // whatever the order of switches.
    for (const char* skin : { "", "Other", "Good", "", "" }) {
        form.ApplySkin(QString::fromLatin1(skin));
        EXPECT_EQ(form.NcSkinpanel()->size(), QSize(400, 300)) << skin;
        EXPECT_TRUE(form.isVisible()) << skin;
        EXPECT_EQ(form.windowFlags().testFlag(Qt::FramelessWindowHint), *skin != 0) << skin;
    }
    // Other has 3-pixel sides and bottom and a 24-pixel caption: 400 + 3 + 3 = 406 by 300 + 24 + 3
    // = 327.
    form.ApplySkin(QStringLiteral("Other"));
    EXPECT_EQ(form.size(), QSize(406, 327));
    EXPECT_EQ(form.NcSkinpanel()->geometry(), QRect(3, 24, 400, 300));
}

TEST_F(SkinForm, BrokenSkins_fallBackToThePlainFrameAndStillHandOverTheirColours)
{
    const QString root = UseTestSkinsRoot(QStringLiteral("broken-skins"));
    TestSkinOptions noCaption;
    noCaption.writeCaption = false;
    WriteTestSkin(root, QStringLiteral("NoCaption"), noCaption);
    TestSkinOptions zeroBorder;
    zeroBorder.borderSize = 0;
    WriteTestSkin(root, QStringLiteral("ZeroBorder"), zeroBorder);
    WriteTestSkin(root, QStringLiteral("BadIni"));
    WriteTestFile(root + QStringLiteral("/BadIni/BadIni.ini"), QByteArray("\xff\xfe garbage [[[ =\r\n", 18));

    // Each case starts skinned with Good and then applies a skin that cannot be used. The cases
    // are a missing caption, a zero border, an ini overwritten with the bytes above, a folder that
    // does not exist, and names that reach outside the root. Each falls back to the plain frame
    // with an empty SkinName and the client size kept.
    for (const char* skin : { "NoCaption", "ZeroBorder", "BadIni", "Missing", "../Good", "Good/.." }) {
        TNcSkinForm form;
        QColor back;
        form.OnSkinApplied = [&back](TNcSkinForm*, const TskinSet& set) { back = set.BackColor; };
        Prepare(form, "Good");
        form.ApplySkin(QString::fromLatin1(skin));
        EXPECT_FALSE(form.IsSkinned()) << skin;
        EXPECT_TRUE(form.SkinName().isEmpty()) << skin;
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint)) << skin;
        EXPECT_EQ(form.NcSkinpanel()->size(), QSize(400, 300)) << skin;
        form.repaint();
        // For NoCaption and ZeroBorder the set handed to OnSkinApplied still carries the back
        // colour (10, 20, 30), despite the fallback.
        if (QByteArray(skin) == "NoCaption" || QByteArray(skin) == "ZeroBorder") {
            EXPECT_EQ(back, QColor(10, 20, 30)) << skin;
        }
    }
}

TEST_F(SkinForm, TheWindowShape_cutsTheFuchsiaCorners)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    // The mask drops the top corner pixels (0, 0) and (407, 0), while (3, 0) on the same row stays
    // in, and so does the bottom-right corner.
    const QRegion mask = form.mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(407, 0)));
    EXPECT_TRUE(mask.contains(QPoint(3, 0)));
    EXPECT_TRUE(mask.contains(QPoint(200, 150)));
    EXPECT_TRUE(mask.contains(QPoint(407, 323)));
    // Resizing recomputes the mask for the new width, and switching to the plain frame leaves no
    // mask.
    form.resize(500, 400);
    EXPECT_FALSE(form.mask().contains(QPoint(499, 0)));
    EXPECT_TRUE(form.mask().contains(QPoint(499, 399)));
    form.ApplySkin(QString());
    EXPECT_TRUE(form.mask().isEmpty());
}

TEST_F(SkinForm, APlainWindowSkinnedAfterAnotherWindow_stillGetsTheSkinFrame)
{
    TNcSkinForm first;
    Prepare(first, "", false);
    TNcSkinForm second;
    Prepare(second, "Good", false);
    // first starts plain, another form is skinned, and only then is first given the skin. It must
    // still show the caption bar and get the frameless flag.
    first.ApplySkin(QStringLiteral("Good"));
    EXPECT_TRUE(first.SkinFrameShown());
    EXPECT_TRUE(first.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(Child(&first, "NCSkincaptionBar")->isVisibleTo(&first));
}

TEST_F(SkinForm, CaptionButtons_closeMinimiseMaximiseAndRestore)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    QWidget* caption = Child(&form, "NCSkincaptionBar");
    const int w = form.width();
    const QRect normal = form.geometry();

    // The kTest...Left constants are offsets from the right edge, so each click lands 6 pixels
    // into a button. Maximising fills the screen's available geometry, so the second click uses
    // the new width, and restoring returns to the earlier geometry.
    Click(caption, QPoint(w - kTestMaxLeft + 6, 10));
    EXPECT_TRUE(form.IsMaximized());
    EXPECT_EQ(form.geometry(), form.screen()->availableGeometry());
    EXPECT_EQ(form.FormWindowState(), wsMaximized);
    Click(caption, QPoint(form.width() - kTestMaxLeft + 6, 10));
    EXPECT_FALSE(form.IsMaximized());
    EXPECT_EQ(form.geometry(), normal);

    Click(caption, QPoint(w - kTestMinLeft + 6, 10));
    EXPECT_TRUE(form.isMinimized());
    form.Restore();
    EXPECT_FALSE(form.isMinimized());

    Click(caption, QPoint(w - kTestCloseLeft + 6, 10));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SkinForm, WithMaximiseHidden_theMinimiseZoneStillMinimises)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    form.SetMaxButtonVisible(false);
    // Hiding maximise does not move the minimise zone, so a click at its usual offset still
    // minimises.
    Click(Child(&form, "NCSkincaptionBar"), QPoint(form.width() - kTestMinLeft + 6, 10));
    EXPECT_TRUE(form.isMinimized());
}

TEST_F(SkinForm, DoubleClickOnTheCaption_maximisesExceptForDialogs)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    QWidget* caption = Child(&form, "NCSkincaptionBar");
    DoubleClick(caption, QPoint(100, 10));
    EXPECT_TRUE(form.IsMaximized());
    DoubleClick(caption, QPoint(100, 10));
    EXPECT_FALSE(form.IsMaximized());

    // The dialog frame style turns off double-click maximise.
    form.SetFrameStyle(bsFormDialog);
    DoubleClick(caption, QPoint(100, 10));
    EXPECT_FALSE(form.IsMaximized());
}

TEST_F(SkinForm, DraggingTheCaptionWithoutAWindowManager_movesTheWindow)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    form.move(50, 60);
    const QPoint before = form.pos();
    // With no window manager on the offscreen screen, the form moves itself by the drag delta.
    Drag(Child(&form, "NCSkincaptionBar"), QPoint(100, 10), QPoint(30, 20));
    EXPECT_EQ(form.pos(), before + QPoint(30, 20));
    // A drag that starts on a button is no move.
    Drag(Child(&form, "NCSkincaptionBar"), QPoint(form.width() - kTestCloseLeft + 6, 10), QPoint(-200, 40));
    EXPECT_EQ(form.pos(), before + QPoint(30, 20));
}

TEST_F(SkinForm, DraggingTheFrame_sizesTheWindowButNotADialog)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    QWidget* bottom = Child(&form, "NcSkinBottomBorder");
    // The press at width - 3 is at the bottom border's right end, so the drag by (50, 40) grows
    // both sides. The form becomes 408 + 50 = 458 by 324 + 40 = 364, and the client 450 x 340.
    Drag(bottom, QPoint(form.width() - 3, 2), QPoint(50, 40));
    EXPECT_EQ(form.size(), QSize(458, 364));
    EXPECT_EQ(form.NcSkinpanel()->size(), QSize(450, 340));
    EXPECT_EQ(form.SkinClientWidth(), 450);

    // The left edge moves the window's left side and keeps its right side.
    QWidget* left = Child(&form, "NcSkinLeftBorder");
    const int right = form.geometry().right();
    Drag(left, QPoint(1, 100), QPoint(-20, 0));
    EXPECT_EQ(form.width(), 478);
    EXPECT_EQ(form.geometry().right(), right);

    // Never below the minimum size.
    Drag(bottom, QPoint(form.width() - 3, 2), QPoint(-1000, -1000));
    EXPECT_EQ(form.size(), form.minimumSize());

    TNcSkinForm dialog;
    Prepare(dialog, "Good");
    // Dialog frames ignore border drags, so the size stays the same.
    dialog.SetFrameStyle(bsFormDialog);
    const QSize size = dialog.size();
    Drag(Child(&dialog, "NcSkinBottomBorder"), QPoint(dialog.width() - 3, 2), QPoint(50, 40));
    EXPECT_EQ(dialog.size(), size);
}

TEST_F(SkinForm, SaveFormState_recordsAtCloseAndKeepsTheSizeWhenMinimised)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    form.SetSaveFormState(true);
    // The saved size is the client's 400 x 300, not the framed 408 x 324.
    form.close();
    EXPECT_EQ(form.SavedWindowState(), wsNormal);
    EXPECT_EQ(form.SavedWidth(), 400);
    EXPECT_EQ(form.SavedHeight(), 300);

    form.show();
    // Closing while maximised records wsMaximized but keeps the normal width of 400.
    form.Maximize();
    form.close();
    EXPECT_EQ(form.SavedWindowState(), wsMaximized);
    EXPECT_EQ(form.SavedWidth(), 400);

    // A restore and then a minimise before closing record wsNormal and keep 111 x 222, so a close
    // while minimised does not overwrite the saved size.
    form.SetSavedFormState(wsMaximized, 111, 222);
    form.show();
    form.Restore();
    form.Minimize();
    form.close();
    EXPECT_EQ(form.SavedWindowState(), wsNormal);
    EXPECT_EQ(form.SavedWidth(), 111);
    EXPECT_EQ(form.SavedHeight(), 222);

    TNcSkinForm off;
    Prepare(off, "Good");
    // off never calls SetSaveFormState(true), so its close leaves the values set by
    // SetSavedFormState.
    off.SetSavedFormState(wsMaximized, 5, 6);
    off.close();
    EXPECT_EQ(off.SavedWidth(), 5);
}

TEST_F(SkinForm, ControlsOfTheWindow_moveOntoTheClientPanel)
{
    TNcSkinForm form;
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(10, 10, 100, 20);
    auto* own = new QWidget(&form);
    own->setObjectName(QStringLiteral("ncskinExtra"));
    // Widgets made on the form before the skin is applied move onto the client panel with the same
    // geometry and stay visible. The one named ncskinExtra stays on the form itself.
    Prepare(form, "Good");
    EXPECT_EQ(edit->parentWidget(), form.NcSkinpanel());
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 100, 20));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(own->parentWidget(), &form);
}

TEST_F(SkinForm, TheCaption_drawsTheActiveOrInactiveFramesAndTheVisibleGlyphs)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    QWidget* caption = Child(&form, "NCSkincaptionBar");
    const int w = form.width();
    // The TestFrameColour and TestGlyphColour indices pick slices and glyphs of the fixture skin.
    // The active look shows frame slices 0 to 2 and the close, maximise and minimise glyphs.
    form.SetActiveLook(true);
    QImage shot = caption->grab().toImage();
    EXPECT_EQ(shot.pixel(40, 18), TestFrameColour(0));
    EXPECT_EQ(shot.pixel(120, 18), TestFrameColour(1));
    EXPECT_EQ(shot.pixel(w - 70, 18), TestFrameColour(2));
    EXPECT_EQ(shot.pixel(w - kTestCloseLeft + 5, 8), TestGlyphColour(0));
    EXPECT_EQ(shot.pixel(w - kTestMaxLeft + 5, 8), TestGlyphColour(2));
    EXPECT_EQ(shot.pixel(w - kTestMinLeft + 5, 8), TestGlyphColour(3));

    // The inactive look uses slices 3 and 4. With maximise hidden, both the maximise and minimise
    // positions show frame slice 5 instead of a glyph.
    form.SetActiveLook(false);
    form.SetMaxButtonVisible(false);
    shot = caption->grab().toImage();
    EXPECT_EQ(shot.pixel(40, 18), TestFrameColour(3));
    EXPECT_EQ(shot.pixel(120, 18), TestFrameColour(4));
    EXPECT_EQ(shot.pixel(w - kTestCloseLeft + 5, 8), TestGlyphColour(0));
    // Without the maximise button there is no minimise glyph either.
    EXPECT_EQ(shot.pixel(w - kTestMaxLeft + 5, 8), TestFrameColour(5));
    EXPECT_EQ(shot.pixel(w - kTestMinLeft + 5, 8), TestFrameColour(5));

    form.SetMaxButtonVisible(true);
    // While maximised, the maximise position shows glyph 1. The width is read from the caption
    // because maximising changed it.
    form.Maximize();
    shot = caption->grab().toImage();
    EXPECT_EQ(shot.pixel(caption->width() - kTestMaxLeft + 5, 8), TestGlyphColour(1));
}

TEST_F(SkinForm, ADialogStyleCaption_showsOnlyTheCloseGlyph)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    // The dialog style hides minimise. With the active look, the maximise and minimise positions
    // then show frame slice 2.
    form.SetFrameStyle(bsFormDialog);
    EXPECT_FALSE(form.MinButtonVisible());
    form.SetActiveLook(true);
    const QImage shot = Child(&form, "NCSkincaptionBar")->grab().toImage();
    const int w = form.width();
    EXPECT_EQ(shot.pixel(w - kTestCloseLeft + 5, 8), TestGlyphColour(0));
    EXPECT_EQ(shot.pixel(w - kTestMaxLeft + 5, 8), TestFrameColour(2));
    EXPECT_EQ(shot.pixel(w - kTestMinLeft + 5, 8), TestFrameColour(2));
}

TEST_F(SkinForm, TheBorders_tileTheirSlicesUnderTheTopEndsAndBetweenTheCorners)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    // On the left border the top pixel shows slice 1 and the rest slice 0. On the right border it
    // is slice 4 at the top and 3 below. The bottom border has slice 2 at its left end, 5 at its
    // right end and 6 tiled between.
    const QImage left = Child(&form, "NcSkinLeftBorder")->grab().toImage();
    EXPECT_EQ(left.pixel(1, 1), TestBorderColour(1));
    EXPECT_EQ(left.pixel(1, 100), TestBorderColour(0));
    const QImage right = Child(&form, "NcSkinRightBorder")->grab().toImage();
    EXPECT_EQ(right.pixel(1, 1), TestBorderColour(4));
    EXPECT_EQ(right.pixel(1, 299), TestBorderColour(3));
    const QImage bottom = Child(&form, "NcSkinBottomBorder")->grab().toImage();
    EXPECT_EQ(bottom.pixel(1, 1), TestBorderColour(2));
    EXPECT_EQ(bottom.pixel(200, 1), TestBorderColour(6));
    EXPECT_EQ(bottom.pixel(form.width() - 2, 1), TestBorderColour(5));
}

TEST_F(SkinForm, MovingOverTheCaption_setsTheButtonHints)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    QWidget* caption = Child(&form, "NCSkincaptionBar");
    const int w = form.width();
    const struct
    {
        int x;
        const char* hint;
    } cases[] = { { w - kTestCloseLeft + 4, "关闭" }, { w - kTestMaxLeft + 4, "最大化" },
        { w - kTestMinLeft + 4, "最小化" }, { 150, "" } };
    // A move with no button down sets the caption's tooltip to the hint of the button under the
    // cursor, and to empty text over the bare caption at x 150.
    for (const auto& c : cases) {
        const QPoint p(c.x, 10);
        SendMouse(caption, QEvent::MouseMove, p, caption->mapToGlobal(p), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(caption->toolTip(), QString::fromUtf8(c.hint)) << c.x;
    }
}

TEST_F(SkinForm, ChangingTheSkinOfAMaximisedWindow_keepsItMaximised)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    const QRect normal = form.geometry();
    form.Maximize();
    // Switching to Other while maximised keeps the screen-filling geometry and puts the panel at
    // Other's (3, 24), sized by SkinnedClientSize of the maximised size. Restore then returns to
    // the geometry recorded under Good.
    form.ApplySkin(QStringLiteral("Other"));
    EXPECT_TRUE(form.IsMaximized());
    EXPECT_EQ(form.geometry(), form.screen()->availableGeometry());
    EXPECT_EQ(
        form.NcSkinpanel()->geometry(), QRect(QPoint(3, 24), SkinnedClientSize(form.size(), form.SkinSet())));
    form.Restore();
    EXPECT_EQ(form.geometry(), normal);
}

TEST_F(SkinForm, HookedControls_takeTheSkinBackgroundAndTabColours)
{
    TNcSkinForm form;
    Prepare(form, "Good");
    auto* plain = new QWidget(form.NcSkinpanel());
    plain->setGeometry(0, 0, 40, 40);
    // HookSkinItemBack paints a plain widget in the skin's back colour.
    form.HookSkinItemBack(plain);
    EXPECT_EQ(plain->grab().toImage().pixel(20, 20), qRgb(10, 20, 30));

    auto* list = new QListWidget(form.NcSkinpanel());
    list->addItems({ QStringLiteral("一"), QStringLiteral("二") });
    // HookSkinItemCallbacks gives the list rows a height of 16.
    form.HookSkinItemCallbacks(list);
    EXPECT_EQ(list->sizeHintForRow(0), 16);

    auto* tabs = new QTabWidget(form.NcSkinpanel());
    tabs->addTab(new QWidget, QStringLiteral("常规"));
    // SkinTabControl writes the same back colour into the tab bar style sheet as #0a141e, the hex
    // form of 10, 20, 30.
    form.SkinTabControl(tabs);
    EXPECT_TRUE(tabs->tabBar()->styleSheet().contains(QStringLiteral("#0a141e")));
}
