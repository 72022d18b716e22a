/*
 * Tests the GUI setup helpers. Qt's stock dialogs and the short date format must come out in
 * Chinese even under the C locale. The sixteen screen cursor numbers must map to and from their
 * names, and each cursor must have a Qt shape or a painted 32×32 picture. FindModalForm must
 * report only a dialog running its own modal loop, and program icons must render at the sizes the
 * desktop asks for. The cursor test also saves a sheet of the painted cursors to the test output
 * folder for a look.
 */
#include "dialogtest.h"
#include "guiinit.h"
#include "logopictures.h"
#include "programtable.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <set>

namespace {

TEST(InterfaceLanguage, stockDialogsAndDatesAreChineseUnderAnyLocale)
{
    // Setting the C locale before installing the translations shows that the Chinese texts do not
    // depend on the user's locale.
    QLocale::setDefault(QLocale::c()); // as when started with LANG=C
    InstallQtTranslations();
    // The expected short form is year/month/day with slashes, for example 2026/12/15.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat), QStringLiteral("2026/12/15"));

    QFileDialog dialog(nullptr, QStringLiteral("打开"), TestHomeFolder());
    // Qt's own widget dialog is used, so its labels and buttons can be found by object name below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // These object names are the ones Qt's file dialog gives its child widgets. The ASSERT below
    // stops the test if any is missing.
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(lookIn && fileName && buttons);
    EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));
    EXPECT_EQ(fileName->text(), QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    dialog.resize(640, 400);
    dialog.show();
    SaveShot(&dialog, QStringLiteral("file-dialog.png"));
    dialog.hide();
    // With TAVIO_DIALOG_DEMO=1 the dialog stays up for a screenshot under a virtual X server.
    if (qEnvironmentVariableIsSet("TAVIO_DIALOG_DEMO"))
        dialog.exec();
}

TEST(ScreenCursors, sixteenNamesStandUnderTheirNumbersAndEightIsFree)
{
    // Numbers 1 to 17 without 8. Each row is checked in both directions, number to name and name
    // to number.
    const std::pair<int, const char*> rows[] = {
        { 1, "cr_drag" },
        { 2, "cr_drag2" },
        { 3, "cr_pencil" },
        { 4, "cr_brush" },
        { 5, "cr_Cross" },
        { 6, "cr_Move" },
        { 7, "cr_text" },
        { 9, "cr_label" },
        { 10, "cr_pen" },
        { 11, "cr_pen2" },
        { 12, "cr_Memo" },
        { 13, "cr_Brush2" },
        { 14, "cr_turn" },
        { 15, "cr_handturnpage" },
        { 16, "cr_handturnpage2" },
        { 17, "cr_Zoom" },
    };
    for (const auto& [number, name] : rows) {
        EXPECT_STREQ(ScreenCursorName(number), name);
        EXPECT_EQ(ScreenCursorNumber(name), number);
    }
    // Numbers with no row (8, 0 and 18) give no name.
    EXPECT_STREQ(ScreenCursorName(8), "");
    EXPECT_STREQ(ScreenCursorName(0), "");
    EXPECT_STREQ(ScreenCursorName(18), "");
    // "cr_zoom" differs from "cr_Zoom" only in case and still finds nothing. A null name also
    // gives 0.
    EXPECT_EQ(ScreenCursorNumber("cr_zoom"), 0); // names are exact
    EXPECT_EQ(ScreenCursorNumber(nullptr), 0);
}

TEST(ScreenCursors, registeredCursorsHaveTheirShapesOrPicturesAndOtherNumbersTheArrow)
{
    // ScreenCursor is checked only after registration has taken.
    RegisterScreenCursors();
    EXPECT_TRUE(ScreenCursorsRegistered());
    EXPECT_EQ(ScreenCursor(crDrag).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(ScreenCursor(crDrag2).shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(ScreenCursor(crCross).shape(), Qt::CrossCursor);
    EXPECT_EQ(ScreenCursor(crMove).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(ScreenCursor(crText).shape(), Qt::IBeamCursor);
    EXPECT_EQ(ScreenCursor(crHandTurnPage).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ScreenCursor(crHandTurnPage2).shape(), Qt::ClosedHandCursor);
    // Both unlisted numbers and out-of-range ones, negative or large, fall back to the arrow.
    for (int number : { 8, 0, -1, 18, 1000 })
        EXPECT_EQ(ScreenCursor(number).shape(), Qt::ArrowCursor) << number;

    // The painted ones: 32 x 32, the hot spot on the picture, the picture not blank; a sheet of
    // them for a look.
    const int painted[] = { crPencil, crBrush, crLabel, crPen, crPen2, crMemo, crBrush2, crTurn, crZoom };
    // Each painted cursor gets a 40×40 cell with a 4-pixel margin around its 32×32 picture, so
    // nine cursors make a 360×40 sheet.
    QImage sheet(40 * int(std::size(painted)), 40, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    int column = 0;
    std::set<qint64> distinct;
    for (int number : painted) {
        SCOPED_TRACE(ScreenCursorName(number));
        const QCursor cursor = ScreenCursor(number);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QImage image = cursor.pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_TRUE(image.rect().contains(cursor.hotSpot()));
        // Counts the pixels with any alpha. More than 40 of the 1024 counts as a picture that is
        // not blank.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 40);
        distinct.insert(image.cacheKey());
        painter.drawImage(40 * column + 4, 4, image);
        // A red pixel marks the hot spot, offset by the same 4-pixel margin as the picture.
        painter.fillRect(
            QRect(40 * column + 4 + cursor.hotSpot().x(), 4 + cursor.hotSpot().y(), 1, 1), Qt::red);
        ++column;
    }
    painter.end();
    QDir().mkpath(TestOutputFolder());
    sheet.save(TestOutputFolder() + QStringLiteral("/screen_cursors.png"));
}

TEST(FindModalForm, isTheOpenModalDialogAndNothingOtherwise)
{
    // Before any dialog runs, there is no modal form.
    EXPECT_EQ(FindModalForm(), nullptr);
    QDialog dialog;
    QWidget* seen = nullptr;
    // The callback runs once the dialog is in its modal loop. reject ends exec so the test does
    // not hang.
    WhenModal([&](QWidget*) {
        seen = FindModalForm();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(seen, &dialog);
    // Once exec has returned, the dialog no longer counts as modal.
    EXPECT_EQ(FindModalForm(), nullptr);
    // A dialog that is only shown is not modal.
    QDialog modeless;
    modeless.show();
    EXPECT_EQ(FindModalForm(), nullptr);
}

} // namespace

TEST(ProgramIcon, theMakersOwnAndTheBookForTheOthersInTheSizesTheDesktopAsks)
{
    const QIcon shell = ProgramIcon(kProgramShell);
    ASSERT_FALSE(shell.isNull());
    for (const int side : { 16, 22, 32, 48, 64 }) {
        const QImage picture = shell.pixmap(side, side).toImage();
        EXPECT_EQ(picture.size(), QSize(side, side));
        // Painted, not blank: the middle of the tile is opaque.
        EXPECT_EQ(qAlpha(picture.pixel(side / 2, side / 2)), 255) << side;
    }
    // Both pictures are converted to the same format, so only their pixels are compared.
    EXPECT_EQ(ProgramIcon(kProgramMaker).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
        MakerIcon().convertToFormat(QImage::Format_ARGB32));
}
