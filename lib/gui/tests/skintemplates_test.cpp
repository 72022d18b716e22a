/*
 * Tests for the skin window templates. They cover which skin a new window takes from the shared
 * settings file, when that file is parsed again, the frames' size, placement and key handling, the
 * main template's status bar, and the painting of the skin bars. The fixture gives each test a
 * skin root named after that test, restores the default settings and writes a common section that
 * names the skin Good. TearDown clears the root and deletes the file. Windows are built only after
 * SetUp has written the file, since the skin name a window reports follows what the file says at
 * the moment it is constructed.
 */
#include "inifile.h"
#include "settings.h"
#include "skinfixture.h"
#include "skintemplates.h"
#include "skinuitest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// What another program leaves in the shared settings file.
void WriteCommonSettings(const QByteArray& skinLine)
{
    // An ASSERT in a void helper returns from the helper only, so the calling test goes on
    // running.
    const QString fileName = GetSettingsFileName();
    ASSERT_FALSE(fileName.isEmpty());
    // The section header comes from kGroupCommon, and lines end in CRLF. For example,
    // "skinname=Good" gives "[section]\r\nMyBookFolder=/from/the/file/\r\nskinname=Good\r\n",
    // where section is the common group's name.
    QByteArray text
        = "[" + QByteArray(SettingsSectionName(kGroupCommon)) + "]\r\nMyBookFolder=/from/the/file/\r\n";
    // An empty argument writes the section without any skinname key.
    if (!skinLine.isEmpty())
        text += skinLine + "\r\n";
    WriteTestFile(fileName, text);
}

// Searches the settings table linearly for the row keyed "skinname". It returns nullptr when no
// row matches, and the caller asserts against that.
const SettingDescriptor* SkinNameRow()
{
    for (const SettingDescriptor& row : SettingsTable()) {
        if (QByteArray(row.key) == "skinname")
            return &row;
    }
    return nullptr;
}

class SkinTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a skins root named after the running test.
        UseTestSkinsRoot(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        SetDefaultSettings();
        WriteCommonSettings("skinname=Good");
    }
    void TearDown() override
    {
        SetSkinsRootFolder(QString());
        QFile::remove(GetSettingsFileName());
    }
};

// Counts every SkinApplied call and keeps the BackColor of the last set. The base class runs
// first, so the dialog still applies the skin as usual.
class CountingDialog : public TFrm_SkinDlgTemp
{
public:
    void SkinApplied(TNcSkinForm* sender, const TskinSet& set) override
    {
        TFrm_SkinDlgTemp::SkinApplied(sender, set);
        ++count;
        lastBack = set.BackColor;
    }
    int count = 0;
    QColor lastBack;
};

} // namespace

TEST_F(SkinTemplates, ASkinChosenInAnotherProgram_isPickedUpByTheNextWindowOnly)
{
    // An in-memory change made before any window reads the file. The later check proves that
    // reading the file again leaves it alone.
    TavioSet.MyBookFolder = "/unsaved/change/";
    TFrm_SkinDlgTemp first;
    EXPECT_EQ(first.SkinName(), QStringLiteral("Good"));

    // The file changes after the first window exists. The next window takes Other and the global
    // setting follows it, while the first window keeps Good.
    WriteCommonSettings("skinname=Other");
    TFrm_SkinTemp second;
    EXPECT_EQ(second.SkinName(), QStringLiteral("Other"));
    EXPECT_EQ(first.SkinName(), QStringLiteral("Good"));
    EXPECT_EQ(TavioSet.skinname, QByteArray("Other"));
    // This program's unsaved common settings survive the re-read.
    EXPECT_EQ(TavioSet.MyBookFolder, QByteArray("/unsaved/change/"));
}

TEST_F(SkinTemplates, AWindowOpenedAgainOnTheUnchangedFile_parsesNothing)
{
    TFrm_SkinDlgTemp first;
    // The parse count is taken once the first window has read the file. Two more windows on the
    // unchanged file must leave it alone, and one window after a rewrite must raise it by exactly
    // one.
    const qint64 parses = SettingsFileParseCount();
    {
        TFrm_SkinDlgTemp second;
        TFrm_SkinTemp main;
        EXPECT_EQ(main.SkinName(), QStringLiteral("Good"));
    }
    EXPECT_EQ(SettingsFileParseCount(), parses);
    // A file another program changed is read again.
    WriteCommonSettings("skinname=Other");
    TFrm_SkinDlgTemp third;
    EXPECT_EQ(SettingsFileParseCount(), parses + 1);
    EXPECT_EQ(third.SkinName(), QStringLiteral("Other"));
}

TEST_F(SkinTemplates, ASettingsFileWithoutTheKey_meansTheDefaultSkin)
{
    TavioSet.skinname = "Other";
    // With the key absent, the name falls back to the table default instead of keeping "Other",
    // and that default is not empty.
    WriteCommonSettings({});
    TFrm_SkinDlgTemp dialog;
    const SettingDescriptor* row = SkinNameRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(TavioSet.skinname, SettingDefaultText(*row));
    EXPECT_FALSE(TavioSet.skinname.isEmpty());
}

TEST_F(SkinTemplates, NoSettingsFile_keepsTheSkinNameInMemory)
{
    // With no settings file at all, the in-memory name stands and the window uses it.
    QFile::remove(GetSettingsFileName());
    TavioSet.skinname = "Other";
    TFrm_SkinTemp window;
    EXPECT_EQ(window.SkinName(), QStringLiteral("Other"));
}

TEST_F(SkinTemplates, TheDialogTemplate_isANonSizableDialogWithOnlyAClose)
{
    TFrm_SkinDlgTemp dialog;
    EXPECT_EQ(dialog.FrameStyle(), bsFormDialog);
    EXPECT_FALSE(dialog.MaxButtonVisible());
    EXPECT_FALSE(dialog.MinButtonVisible());
    // The dialog template's panel size before any derived window resizes it.
    EXPECT_EQ(dialog.NcSkinpanel()->size(), QSize(422, 283));
}

TEST_F(SkinTemplates, BothTemplates_comeUpCentredAtTheSizeTheyShowWith_unlessPlaced)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TFrm_SkinDlgTemp dialog;
    TFrm_SkinTemp window;
    // Both templates are checked through the base pointer. The client size is set after
    // construction, then each frame's centre must lie within one pixel, by Manhattan distance, of
    // the centre of the available screen area. Each window is hidden before the next one is
    // checked.
    for (TNcSkinForm* form : { static_cast<TNcSkinForm*>(&dialog), static_cast<TNcSkinForm*>(&window) }) {
        // Sized after the template was made, as every derived window does.
        form->SetSkinClientWidth(640);
        form->SetSkinClientHeight(420);
        form->show();
        EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 1)
            << form->metaObject()->className();
        form->hide();
    }
    TFrm_SkinDlgTemp placed;
    // A window moved before it is shown keeps that position rather than being centred.
    placed.move(20, 30);
    placed.show();
    EXPECT_EQ(placed.pos(), QPoint(20, 30));
}

TEST_F(SkinTemplates, EscInAControlOfADialog_closesIt)
{
    TFrm_SkinDlgTemp dialog;
    // The edit is a direct child of the panel. Escape sent to it must reach the dialog and hide
    // it.
    auto* edit = new QLineEdit(dialog.NcSkinpanel());
    dialog.show();
    ASSERT_TRUE(WaitExposed(&dialog));
    edit->setFocus();
    SendKey(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SkinTemplates, EscInAMainWindow_doesNotCloseIt)
{
    TFrm_SkinTemp window;
    auto* edit = new QLineEdit;
    window.AddClientWidget(edit);
    window.show();
    ASSERT_TRUE(WaitExposed(&window));
    edit->setFocus();
    SendKey(edit, Qt::Key_Escape);
    // Escape goes to both the edit and the window itself; the main template must stay visible
    // after both.
    SendKey(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SkinTemplates, EnterInAMainWindow_pressesNoDefaultButton)
{
    TFrm_SkinTemp window;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* edit = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("确定"));
    layout->addWidget(edit);
    layout->addWidget(button);
    // The button is the default one, yet Return in the edit must not click it in the main
    // template.
    button->setDefault(true);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
    window.AddClientWidget(row);
    window.show();
    ASSERT_TRUE(WaitExposed(&window));
    edit->setFocus();
    SendKey(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SkinTemplates, TheMainTemplate_coloursItsStatusBarFromTheSkin)
{
    TFrm_SkinTemp window;
    window.show();
    ASSERT_TRUE(WaitExposed(&window));
    TNcSkinInfoBar* bar = window.NcSBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("NcSBar"));
    EXPECT_TRUE(bar->Caption().isEmpty());
    // The bar's font, border and fill colours and its border style come from the applied skin.
    EXPECT_EQ(bar->FontColor(), QColor(70, 80, 90));
    EXPECT_EQ(bar->BorderColor(), QColor(1, 2, 3));
    EXPECT_EQ(bar->Color(), QColor(40, 50, 60));
    EXPECT_EQ(bar->BorderStyle(), nbsRound);
    EXPECT_EQ(bar->height(), 24);
    // bottom() is y + height - 1, so the bar's last row is the panel's last row.
    EXPECT_EQ(bar->geometry().bottom(), window.NcSkinpanel()->height() - 1);
    EXPECT_TRUE(window.StatusBarVisible());

    auto* content = new QWidget;
    window.AddClientWidget(content);
    QApplication::processEvents();
    // A client widget fills down to the bar with no gap, so its bottom row sits directly above the
    // bar's top row.
    EXPECT_EQ(content->geometry().bottom() + 1, bar->geometry().top());

    window.SetStatusBarVisible(false);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(window.StatusBarVisible());
}

TEST_F(SkinTemplates, ADerivedWindowsSkinApplied_hearsOfEverySkin)
{
    CountingDialog dialog;
    dialog.show();
    ASSERT_TRUE(WaitExposed(&dialog));
    // Showing the dialog has already delivered one SkinApplied, and ApplySkin with an empty name
    // delivers another.
    EXPECT_EQ(dialog.count, 1);
    EXPECT_EQ(dialog.lastBack, QColor(10, 20, 30));
    dialog.ApplySkin(QString());
    EXPECT_EQ(dialog.count, 2);
}

TEST(NcSkinBar, StylesDrawTheirFrameOrNothing)
{
    // The parent is filled red, and the bar has a blue fill and a green border. The centre reads
    // blue for the framed styles and red for nbsNone, where nothing is drawn. For nbsAngle, the
    // left edge at x=0 must show the border.
    const struct
    {
        TNcSkinBarStyle style;
        QRgb centre;
    } cases[] = {
        { nbsNone, qRgb(255, 0, 0) },
        { nbsAngle, qRgb(0, 0, 255) },
        { nbsRound, qRgb(0, 0, 255) },
    };
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(100, 24);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, QColor(255, 0, 0));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        TNcSkinBar bar(&parent);
        bar.setGeometry(0, 0, 100, 24);
        bar.SetCaption(QString());
        bar.SetColor(QColor(0, 0, 255));
        bar.SetBorderColor(QColor(0, 255, 0));
        bar.SetBorderStyle(c.style);
        const QImage shot = parent.grab().toImage();
        EXPECT_EQ(shot.pixel(50, 12), c.centre) << c.style;
        // Above the frame the parent shows through.
        EXPECT_EQ(shot.pixel(50, 1), qRgb(255, 0, 0)) << c.style;
        if (c.style == nbsAngle) {
            EXPECT_EQ(shot.pixel(0, 12), qRgb(0, 255, 0));
        }
    }
}

TEST(NcSkinBar, OnPaintRunsBeforeTheCaption)
{
    TNcSkinBar bar;
    bar.resize(100, 24);
    bar.SetBorderStyle(nbsNone);
    int painted = 0;
    // The callback fills the whole bar with (9,9,9). The corner pixel keeps that colour, and a
    // single grab paints once.
    bar.OnPaint = [&painted](TNcSkinBar*, QPainter& painter) {
        ++painted;
        painter.fillRect(QRect(0, 0, 100, 24), QColor(9, 9, 9));
    };
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(shot.pixel(99, 0), qRgb(9, 9, 9));
}

TEST(NcSkinInfoBar, KeepsToTheBottomOfAParentWithoutALayout)
{
    QWidget parent;
    parent.resize(300, 200);
    TNcSkinInfoBar bar(&parent);
    // Without a layout, the bar sits along the parent's bottom edge: 200 - 24 gives y 176. After
    // the resize to 250x100 it moves to y 76 and takes the new width.
    EXPECT_EQ(bar.geometry(), QRect(0, 176, 300, 24));
    parent.show();
    ASSERT_TRUE(WaitExposed(&parent));
    parent.resize(250, 100);
    EXPECT_EQ(bar.geometry(), QRect(0, 76, 250, 24));
    EXPECT_EQ(bar.Caption(), QStringLiteral("NcSkinInfoBar"));
}

TEST_F(SkinTemplates, ControlsADerivedWindowMakesOnTheForm_moveOntoThePanelWhenShown)
{
    TFrm_SkinDlgTemp dialog;
    // The edit is parented to the dialog itself, not to the panel. On show it must move onto the
    // panel with its geometry unchanged.
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(5, 6, 100, 20);
    dialog.show();
    ASSERT_TRUE(WaitExposed(&dialog));
    EXPECT_EQ(edit->parentWidget(), dialog.NcSkinpanel());
    EXPECT_EQ(edit->geometry(), QRect(5, 6, 100, 20));
}
