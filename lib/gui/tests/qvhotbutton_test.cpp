/*
 * Tests TQvHotButton and its free layout helpers with Google Test. Table-driven cases pin the pure
 * functions LayoutHotButton and HotBorderSplit. The widget tests drive a real button with
 * synthetic enter, leave and mouse events, then read back its state, signal counts and painted
 * pixels. MakeOpaque gives a known dark background, so any hot wash or border shows up as a
 * changed pixel in the RGB32 screenshot. Order matters: the paint checks call Enter before
 * grabbing, because the hot look only appears after it.
 */
#include "ncskinform.h"
#include "qvhotbutton.h"
#include "skinfixture.h"
#include "skinuitest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

namespace {

// Sends an enter event at local point (2, 2) with the matching global point, which is what makes
// the button hot in the tests below.
void Enter(QWidget* w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(w, &event);
}

void Leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

void Press(QWidget* w, QPoint p)
{
    // The buttons argument is LeftButton because Qt reports the button state after the event, and
    // the left button is then down.
    SendMouse(w, QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton);
}

void Release(QWidget* w, QPoint p)
{
    // After the release no button is down, so the state passed is NoButton and the widget sees the
    // press end.
    SendMouse(w, QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton);
}

// An opaque button on a known background, so pixels tell what was drawn.
void MakeOpaque(TQvHotButton& b)
{
    // With transparency off the button fills with (10, 10, 10), the value the pixel checks compare
    // against, and the empty caption keeps text off the sampled pixels.
    b.SetIsTransparent(false);
    b.SetColor(QColor(10, 10, 10));
    b.SetCaption(QString());
}

// Counts the emissions of one signal for the life of the counter.
struct SignalCount
{
    template <typename Sender, typename Signal> SignalCount(Sender* sender, Signal signal)
    {
        // The sender is the connection's context, so the connection ends when the sender is
        // destroyed. The lambda holds this, so each counter is declared after its sender and read
        // while still in scope.
        QObject::connect(sender, signal, sender, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

QImage Shot(QWidget& w)
{
    // Converting to RGB32 makes pixel() return opaque values, which compare directly with
    // qRgb(...).
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// In the plain left row, glyph, 2-pixel gap and caption are centred together: gx = (70 - 16 - 30 -
// 2) / 2 = 11, cx = 11 + 16 + 2 = 29, gy = (24 - 16) / 2 = 4. Top rows stack them: gy = (50 - 16 -
// 12 - 2) / 2 = 10 and cy = 10 + 16 + 2 = 28. The preferred size adds 8 to the content, so an
// empty button prefers 8 x 8. Forced left lays them side by side from x 4, even for ilTop.
TEST(LayoutHotButton, PlacesGlyphAndCaptionWithTruncatingHalves)
{
    const struct
    {
        const char* name;
        QSize glyph, text, button;
        bool forceLeft;
        TGlyphLayout layout;
        int gx, gy, cx, cy;
        QSize preferred;
    } cases[] = {
        { "forced left", { 16, 16 }, { 30, 12 }, { 70, 24 }, true, ilTop, 4, 4, 22, 6, { 56, 24 } },
        { "forced left, no glyph", { 0, 0 }, { 30, 12 }, { 70, 24 }, true, ilTop, 4, 12, 4, 6, { 38, 20 } },
        { "forced left, no caption", { 16, 16 }, { 0, 0 }, { 70, 24 }, true, ilLeft, 4, 4, 22, 12,
            { 26, 24 } },
        { "top", { 16, 16 }, { 30, 12 }, { 70, 50 }, false, ilTop, 27, 10, 20, 28, { 38, 38 } },
        { "top, odd sizes", { 15, 15 }, { 31, 13 }, { 71, 51 }, false, ilTop, 28, 10, 20, 27, { 39, 38 } },
        { "left", { 16, 16 }, { 30, 12 }, { 70, 24 }, false, ilLeft, 11, 4, 29, 6, { 56, 24 } },
        // (19 - 16 - 30 - 2) / 2 is -14: halves truncate towards zero, they do not floor.
        { "left, too small", { 16, 16 }, { 30, 12 }, { 19, 9 }, false, ilLeft, -14, -3, 4, -1, { 56, 24 } },
        { "top, nothing", { 0, 0 }, { 0, 0 }, { 70, 24 }, false, ilTop, 35, 12, 35, 12, { 8, 8 } },
    };
    for (const auto& c : cases) {
        // The 4 passed here is the forced-left edge, which is why the forced rows start the glyph
        // at x 4.
        const THotButtonLayout l = LayoutHotButton(c.glyph, c.text, c.button, c.forceLeft, 4, c.layout);
        EXPECT_EQ(l.gx, c.gx) << c.name;
        EXPECT_EQ(l.gy, c.gy) << c.name;
        EXPECT_EQ(l.cx, c.cx) << c.name;
        EXPECT_EQ(l.cy, c.cy) << c.name;
        EXPECT_EQ(l.preferred, c.preferred) << c.name;
    }
}

// The expected splits grow with the radius, and a negative radius gives the same 1 as a radius of
// 0.
TEST(HotBorderSplit, IsTheRoundedCornerInsetPlusOne)
{
    const struct
    {
        int radius, split;
    } cases[] = { { 8, 3 }, { 0, 1 }, { -5, 1 }, { 4, 2 }, { 100, 30 }, { 12, 5 } };
    for (const auto& c : cases)
        EXPECT_EQ(HotBorderSplit(c.radius), c.split) << c.radius;
}

TEST(QvHotButton, StartsWithTheDocumentedValues)
{
    TQvHotButton b;
    EXPECT_EQ(b.size(), QSize(70, 24));
    EXPECT_EQ(b.Alpha(), 50);
    EXPECT_EQ(b.Alpha_Dark(), 100);
    EXPECT_EQ(b.AlphaGradient(), 100);
    EXPECT_EQ(b.AlphaGradient_Dark(), 200);
    EXPECT_EQ(b.LayoutForceLeftEdge(), 4);
    EXPECT_EQ(b.GlyphLayout(), ilTop);
    EXPECT_TRUE(b.LayoutForceLeft());
    EXPECT_EQ(b.GradientDirect(), ddDown);
    EXPECT_EQ(b.HotFlat(), hfGradient);
    EXPECT_EQ(b.HotBorderStyle(), bsSingle);
    EXPECT_EQ(b.HotFontEffects(), hfstyle);
    EXPECT_EQ(b.HotBorderRoundValue(), 8);
    EXPECT_EQ(b.HotColor(), QColor(255, 255, 255));
    EXPECT_TRUE(b.IsTransparent());
    EXPECT_TRUE(b.ShowCaption());
    EXPECT_TRUE(b.ShowGlyph());
    EXPECT_TRUE(b.ShowAccelChar());
    EXPECT_FALSE(b.UseSkinColor());
    EXPECT_FALSE(b.Autosize());
    EXPECT_EQ(b.AutoAlign(), amNone);
    EXPECT_TRUE(b.HotFont().underline());
}

TEST(QvHotButton, SettingAnAlpha_setsItsDarkValueToTwiceItCapped)
{
    const struct
    {
        int value, dark;
    } cases[] = { { 200, 255 }, { 60, 120 }, { 127, 254 }, { 128, 255 }, { 0, 0 } };
    // The dark value doubles the alpha and is capped at 255: 127 gives 254, while 128 would give
    // 256 and so gives 255.
    for (const auto& c : cases) {
        TQvHotButton b;
        b.SetAlpha(quint8(c.value));
        b.SetAlphaGradient(quint8(c.value));
        EXPECT_EQ(b.Alpha_Dark(), c.dark) << c.value;
        EXPECT_EQ(b.AlphaGradient_Dark(), c.dark) << c.value;
    }
    TQvHotButton b;
    b.SetAlpha(10);
    // A dark value set explicitly after the alpha replaces the derived one.
    b.SetAlpha_Dark(99);
    EXPECT_EQ(b.Alpha_Dark(), 99);
    // A negative corner radius is stored as 0.
    b.SetHotBorderRoundValue(-3);
    EXPECT_EQ(b.HotBorderRoundValue(), 0);
}

TEST(QvHotButton, TheHotFont_followsTheFontExceptTheKeptParts)
{
    TQvHotButton b;
    QFont f = b.font();
    f.setPointSize(20);
    f.setBold(true);
    f.setFamily(QStringLiteral("DejaVu Serif"));
    b.setFont(f);
    EXPECT_EQ(b.HotFont().pointSize(), 20);
    EXPECT_EQ(b.HotFont().family(), QStringLiteral("DejaVu Serif"));
    // The style is kept apart by default: still underlined, not bold.
    EXPECT_TRUE(b.HotFont().underline());
    EXPECT_FALSE(b.HotFont().bold());

    // The effect flags name the parts kept apart from the font. With only size and colour kept,
    // bold now follows the font, the size stays at 20 although the font drops to 9, and the hot
    // colour ignores the font colour.
    b.SetHotFontEffects(hfSize | hfColor);
    b.SetFontColor(QColor(1, 2, 3));
    f.setPointSize(9);
    b.setFont(f);
    EXPECT_EQ(b.HotFont().pointSize(), 20);
    EXPECT_TRUE(b.HotFont().bold());
    EXPECT_NE(b.HotFontColor(), QColor(1, 2, 3));
}

TEST(QvHotButton, AutoAlignHorizontal_snapsToTheNearestSameClassButtonOnTheLeft)
{
    QWidget parent;
    TQvHotButton far(&parent);
    far.setGeometry(0, 9, 40, 24);
    TQvHotButton near(&parent);
    near.setGeometry(10, 5, 70, 24);
    QLabel other(&parent);
    other.setGeometry(100, 50, 50, 20);
    TQvHotButton moving(&parent);
    moving.setGeometry(200, 30, 70, 24);
    moving.SetAutoAlign(amhorizontal);
    // far ends at x 40 and near at x 80, both left of moving; near is the nearer one. moving goes
    // to x 81 (near's 10 + 70, plus one) and takes near's top of 5. The QLabel is not a
    // TQvHotButton and is passed over.
    EXPECT_EQ(moving.pos(), QPoint(81, 5));

    TQvHotButton alone(&parent);
    // No button ends left of x 5, since far spans 0 to 40, so alone keeps its place.
    alone.setGeometry(5, 60, 70, 24);
    alone.SetAutoAlign(amhorizontal);
    EXPECT_EQ(alone.pos(), QPoint(5, 60));
}

TEST(QvHotButton, Autosize_fitsTheButtonToItsContent)
{
    TQvHotButton b;
    b.SetCaption(QStringLiteral("查找"));
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    b.SetButtonGlyph(glyph);
    b.SetAutosize(true);
    // Autosize resizes the button to the preferred size of its current layout, and the hot glyph
    // is given the same 16 x 16 size as the glyph.
    EXPECT_EQ(b.size(), b.CurrentLayout().preferred);
    EXPECT_EQ(b.ButtonHotGlyph().size(), QSize(16, 16));
}

TEST(QvHotButton, MouseStates_goNormalHotPressedHotNormal)
{
    TQvHotButton b;
    SignalCount entered(&b, &TQvHotButton::OnMouseEnter);
    SignalCount left(&b, &TQvHotButton::OnMouseLeave);
    SignalCount clicked(&b, &TQvHotButton::clicked);
    Enter(&b);
    EXPECT_TRUE(b.Hot());
    EXPECT_EQ(entered.count(), 1);
    Press(&b, QPoint(5, 5));
    EXPECT_TRUE(b.Pressed());
    Release(&b, QPoint(5, 5));
    EXPECT_FALSE(b.Pressed());
    EXPECT_TRUE(b.Hot());
    EXPECT_EQ(clicked.count(), 1);
    Press(&b, QPoint(5, 5));
    // x 500 lies outside the 70-pixel-wide button, so this press ends without a click.
    Release(&b, QPoint(500, 5));
    EXPECT_EQ(clicked.count(), 1);
    Leave(&b);
    EXPECT_FALSE(b.Hot());
    EXPECT_EQ(left.count(), 1);
}

TEST(QvHotButton, ADisabledButton_neverBecomesHotOrPressed)
{
    TQvHotButton b;
    b.setEnabled(false);
    SignalCount entered(&b, &TQvHotButton::OnMouseEnter);
    SignalCount clicked(&b, &TQvHotButton::clicked);
    Enter(&b);
    Press(&b, QPoint(5, 5));
    EXPECT_FALSE(b.Hot());
    EXPECT_FALSE(b.Pressed());
    Release(&b, QPoint(5, 5));
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(clicked.count(), 0);

    TQvHotButton hot;
    Enter(&hot);
    // Disabling a button that is already hot drops the hot state as well.
    hot.setEnabled(false);
    EXPECT_FALSE(hot.Hot());
}

TEST(QvHotButton, ADropDownMenu_opensInsteadOfAClick)
{
    QWidget window;
    TQvHotButton b(&window);
    QMenu menu;
    menu.addAction(QStringLiteral("一"));
    // With a drop-down menu set, the click shows the menu instead of emitting clicked, and the
    // button loses its hot state.
    b.SetDropdownPopupMenu(&menu);
    window.show();
    ASSERT_TRUE(WaitExposed(&window));
    SignalCount clicked(&b, &TQvHotButton::clicked);
    Enter(&b);
    Press(&b, QPoint(5, 5));
    Release(&b, QPoint(5, 5));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(b.Hot());
    menu.close();
}

TEST(QvHotButton, TheActionGivesCaptionAndEnabledStateAndIsTriggeredByAClick)
{
    QAction action(QStringLiteral("保存"));
    TQvHotButton b;
    b.SetAction(&action);
    EXPECT_EQ(b.Caption(), QStringLiteral("保存"));
    SignalCount triggered(&action, &QAction::triggered);
    // No enter event comes first: a press and release alone are enough to trigger the action.
    Press(&b, QPoint(5, 5));
    Release(&b, QPoint(5, 5));
    EXPECT_EQ(triggered.count(), 1);
    action.setEnabled(false);
    EXPECT_FALSE(b.isEnabled());
}

TEST(QvHotButton, HotWashes_areDrawnExceptUnderARoundBorder)
{
    const struct
    {
        THotFlat flat;
        THotBorderStyle border;
        bool washed;
    } cases[] = {
        { hfTranslucent, bsSingle, true },
        { hfTranslucent, bsNone, true },
        { hfGradient, bsSingle, true },
        { hfTransParent, bsSingle, false },
        { hfTranslucent, bsSingleRound, false },
        { hfGradient, bsSingleRound, false },
    };
    // Among these rows, hfTransParent and the round border leave the background untouched at (35,
    // 5). The other rows paint a wash there.
    for (const auto& c : cases) {
        TQvHotButton b;
        MakeOpaque(b);
        b.SetHotFlat(c.flat);
        b.SetHotBorderStyle(c.border);
        Enter(&b);
        const QImage shot = Shot(b);
        // The gradient's coloured end is at the top (ddDown).
        const QRgb centre = shot.pixel(35, 5);
        EXPECT_EQ(centre != qRgb(10, 10, 10), c.washed) << c.flat << " " << c.border;
    }
}

TEST(QvHotButton, GradientDirections_putTheColouredEndWhereTheyPoint)
{
    const struct
    {
        TDrawdirection direction;
        QPoint bright, dark;
    } cases[] = {
        { ddDown, { 35, 2 }, { 35, 21 } },
        { ddUp, { 35, 21 }, { 35, 2 } },
        { ddRight, { 2, 12 }, { 67, 12 } },
        { ddLeft, { 67, 12 }, { 2, 12 } },
    };
    for (const auto& c : cases) {
        TQvHotButton b;
        MakeOpaque(b);
        b.SetHotBorderStyle(bsNone);
        b.SetGradientDirect(c.direction);
        Enter(&b);
        const QImage shot = Shot(b);
        // The red channel at the bright point must beat the dark point by more than 40. ddRight
        // has its bright end at x 2 and ddLeft has it at x 67.
        EXPECT_GT(qRed(shot.pixel(c.bright)), qRed(shot.pixel(c.dark)) + 40) << c.direction;
    }
}

TEST(QvHotButton, Borders_areRaisedWhileHotAndSunkenWhilePressed)
{
    // With the wash off only the border shows. While hot, the top and left edges are white, and x
    // 69 and y 23 are grey (128); they are the last column and row of the 70 x 24 button. Pressed
    // swaps this to a black top and a white right edge.
    TQvHotButton b;
    MakeOpaque(b);
    b.SetHotFlat(hfTransParent);
    Enter(&b);
    QImage shot = Shot(b);
    EXPECT_EQ(shot.pixel(10, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(0, 10), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(69, 10), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(10, 23), qRgb(128, 128, 128));
    Press(&b, QPoint(5, 5));
    shot = Shot(b);
    EXPECT_EQ(shot.pixel(10, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(69, 10), qRgb(255, 255, 255));

    // The round border leaves the corner pixel (0, 0) out, so it keeps the background.
    TQvHotButton round;
    MakeOpaque(round);
    round.SetHotBorderStyle(bsSingleRound);
    Enter(&round);
    shot = Shot(round);
    // Light along the top, grey along the bottom, nothing in the cut corner.
    EXPECT_GT(qRed(shot.pixel(35, 0)), 200);
    EXPECT_NEAR(qRed(shot.pixel(35, 23)), 128, 30);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(10, 10, 10));
}

TEST(QvHotButton, Glyphs_shiftWhilePressedAndLightenWhenDisabled)
{
    QImage glyph(8, 8, QImage::Format_RGB32);
    glyph.fill(qRgb(50, 50, 50));
    glyph.setPixel(0, 7, qRgb(255, 0, 255));
    TQvHotButton b;
    MakeOpaque(b);
    b.SetHotFlat(hfTransParent);
    b.SetHotBorderStyle(bsNone);
    b.SetButtonGlyph(glyph);
    // Forced left: the glyph sits at (4, 8); its bottom-left pixel is the transparent colour.
    QImage shot = Shot(b);
    EXPECT_EQ(shot.pixel(4, 8), qRgb(50, 50, 50));
    // (4, 15) is the glyph's bottom-left pixel. It shows the background, so that colour is dropped
    // without setting a transparent colour.
    EXPECT_EQ(shot.pixel(4, 15), qRgb(10, 10, 10));
    Enter(&b);
    Press(&b, QPoint(5, 5));
    // While pressed the glyph moves one pixel right and down: (4, 8) shows the background and (5,
    // 9) shows the glyph's grey.
    shot = Shot(b);
    EXPECT_EQ(shot.pixel(4, 8), qRgb(10, 10, 10));
    EXPECT_EQ(shot.pixel(5, 9), qRgb(50, 50, 50));
    Release(&b, QPoint(5, 5));

    b.SetGlyphTransparentColor(QColor(255, 0, 255));
    b.setEnabled(false);
    shot = Shot(b);
    // (7, 11) lies inside the 8 x 8 glyph placed at (4, 8). While disabled, its 50 grey is drawn
    // as the lighter 150.
    EXPECT_EQ(shot.pixel(7, 11), qRgb(150, 150, 150));
}

TEST(QvHotButton, TheAcceleratorKey_focusesTheFocusControl)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    auto* b = new TQvHotButton(&window);
    // The & in the caption makes F the accelerator. The button owns a QShortcut child for Alt+F,
    // and firing it moves focus from other to the focus control.
    b->SetCaption(QStringLiteral("&Find"));
    b->SetFocusControl(edit);
    window.show();
    ASSERT_TRUE(WaitExposed(&window));
    other->setFocus();
    auto* shortcut = b->findChild<QShortcut*>();
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::ALT | Qt::Key_F));
    emit shortcut->activated();
    EXPECT_EQ(window.focusWidget(), edit);

    // Turning the accelerator character off removes the shortcut child.
    b->SetShowAccelChar(false);
    EXPECT_FALSE(b->findChild<QShortcut*>());
    // Deleting the focus control clears the button's pointer to it, so FocusControl() returns
    // nullptr.
    delete edit;
    EXPECT_EQ(b->FocusControl(), nullptr);
}

TEST(QvHotButton, UseSkinColor_takesTheHotColourFromTheSkinnedWindow)
{
    UseTestSkinsRoot(QStringLiteral("hotbutton-skin"));
    TNcSkinForm form;
    form.ApplySkin(QStringLiteral("Good"));
    // The button sits on the skinned form's client panel. grab() paints it before HotColor() is
    // read, and the colour expected is the skin's (10, 20, 30) rather than the white default.
    auto* b = new TQvHotButton(form.NcSkinpanel());
    b->SetUseSkinColor(true);
    b->grab();
    EXPECT_EQ(b->HotColor(), QColor(10, 20, 30));
    // Resets the skins root so this test's folder does not carry into later tests.
    SetSkinsRootFolder(QString());
}
