/*
 * Drives the jigsaw window and its settings dialog through actions, synthetic mouse events and
 * preset dialog answers, checking prompts, piece layout, joins, the clock, the thumbnail and the
 * grid settings. Each fixture window takes its random values from the queue randoms, then zeros,
 * and its time from nowMs, so layouts and elapsed times come out exact. ScopedDialogAnswers
 * records message and file dialogs and hands back preset answers in place of a user. SetUp resets
 * the shared settings to a 2 x 2 grid without thumbnail because several tests change them.
 */
#include "frmpintu.h"

#include "frmpintuset.h"
#include "jigsawgame.h"
#include "messagebox.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {

// A picture worth looking at: coloured bands and a grid of numbers, so that a misplaced piece shows.
QImage SamplePicture(QSize size)
{
    // Hue bands 20 pixels wide cover every pixel, hue (x * 3) % 360, before the numbers are drawn
    // over them.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int x = 0; x < size.width(); x += 20)
        painter.fillRect(x, 0, 20, size.height(), QColor::fromHsv((x * 3) % 360, 160, 230));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    for (int y = 40; y < size.height(); y += 80)
        for (int x = 10; x < size.width(); x += 90)
            painter.drawText(x, y, QString::number(x / 90 + y / 80 * 10));
    painter.end();
    return image;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // The position is local to target and mapped to global coordinates; the event button is always
    // left while buttons gives what is held, NoButton on release.
    QMouseEvent event(
        type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the effect can be checked right after the call.
    QApplication::sendEvent(target, &event);
}

void Drag(QWidget* board, QPoint from, QPoint to)
{
    SendMouse(board, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A press, a move to the midpoint, a move to the target and a release there, so the window
    // sees a real drag.
    SendMouse(board, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(board, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(board, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class JigsawWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These settings are global and outlive a test, hence the reset before each one.
        TavioSet.colnum = 2;
        TavioSet.rownum = 2;
        TavioSet.ShowThumbnail = false;
    }

    // A shown window 1000 x 700 whose random source hands out queued values, then zeros, and
    // whose clock is nowMs.
    std::unique_ptr<TFrm_Pintu> MakeWindow(const QImage& page, const QImage& cover)
    {
        auto window = std::make_unique<TFrm_Pintu>(page, cover);
        // Values are consumed in call order and taken modulo n, so each stays in [0, n); an empty
        // queue gives 0, putting unqueued pieces at the area's origin.
        window->SetRandom([this](int n) {
            if (randoms.empty())
                return 0;
            const int value = randoms.front();
            randoms.pop_front();
            return value % n;
        });
        // Raising nowMs before an action makes that much time seem to have passed.
        window->SetClock([this] { return nowMs; });
        window->resize(1000, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Pieces of a 2 x 2 game of a 400 x 300 picture lie at (0, 0), (500, 0), (0, 350), (500, 350).
    void QueueSpreadCorners() { randoms = { 0, 0, 500, 0, 0, 350, 500, 350 }; }

    std::deque<int> randoms;
    qint64 nowMs = 1000;
};

} // namespace

TEST_F(JigsawWindow, Window_hasTheActionsWithTheirCaptionsAndHints)
{
    auto window = MakeWindow(QImage(), QImage());
    const struct
    {
        QAction* action;
        const char* caption;
        const char* hint;
    } cases[] = {
        { window->ACoverStart, "拼封面", "把当前的封面作为拼图" },
        { window->APageStart, "拼书页", "把当前的书页作为拼图" },
        { window->APictureStart, "拼图片", "另选其它的图片作为拼图" },
        { window->ARestart, "重新再来", "重新再来" },
        { window->AShowThumbnail, "缩略图", "显示缩略图" },
        { window->AFullScreen, "全屏", "全屏" },
        { window->ASet, "设置", "设置" },
        { window->AExit, "退出", "退出" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint));
    }
    // Before any game the timer and the whole-picture panel are hidden.
    EXPECT_FALSE(window->Pnl_timer->isVisible());
    EXPECT_FALSE(window->pnl_img->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(JigsawWindow, PageStart_beforeAnyPageWasTurned_saysSoAndStartsNothing)
{
    auto window = MakeWindow(QImage(), SamplePicture(QSize(400, 300)));
    ScopedDialogAnswers answers;
    // The page is a null image, so only the message appears and no game starts.
    window->APageStart->trigger();
    EXPECT_EQ(
        answers.MessageTexts(), QStringList { QStringLiteral("你的书还没有打开。请随便翻到一页后再拼图。") });
    EXPECT_TRUE(window->Pieces().IsEmpty());
    EXPECT_FALSE(window->Pnl_timer->isVisible());
}

TEST_F(JigsawWindow, PageStart_cutsTheShownSpreadAndStartsTheClock)
{
    TavioSet.colnum = 3;
    TavioSet.rownum = 4;
    auto window = MakeWindow(SamplePicture(QSize(900, 600)), QImage());
    // 900 x 600 in 3 columns and 4 rows gives 300 x 150 pieces; the pairs place pieces 0, 1 and 2,
    // the other nine take zeros. The thumbnail is 150 wide, so 600 * 150 / 900 = 100 high.
    randoms = { 10, 20, 300, 40, 600, 60 };
    window->APageStart->trigger();
    ASSERT_EQ(window->Pieces().Count(), 12);
    EXPECT_EQ(window->Pieces().at(0).bounds, QRect(10, 20, 300, 150));
    EXPECT_EQ(window->Pieces().at(1).bounds.topLeft(), QPoint(300, 40));
    EXPECT_EQ(window->PieceImages().size(), 12u);
    EXPECT_EQ(window->PictureSource(), jsShownPage);
    EXPECT_TRUE(window->Pnl_timer->isVisible());
    EXPECT_EQ(window->Pnl_timer->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Thumbnail().size(), QSize(150, 100));
    EXPECT_FALSE(window->Pnl_thumb->isVisible()); // ShowThumbnail is off
    // The timer sits at the top right of the board, under the tool bar.
    EXPECT_EQ(window->Pnl_timer->geometry().right(), window->Board->width() - 1);
    EXPECT_EQ(window->Board->y(), window->ToolBar->height());
}

TEST_F(JigsawWindow, ScatteredBoard_withTheDefaultRandom_spreadsThePieces)
{
    TavioSet.colnum = 4;
    TavioSet.rownum = 3;
    auto window = std::make_unique<TFrm_Pintu>(SamplePicture(QSize(720, 480)), QImage());
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // No SetRandom here, so the window's own random source scatters the pieces.
    ASSERT_TRUE(window->StartGame(jsShownPage));
    TavioSet.ShowThumbnail = true;
    window->AShowThumbnail->trigger();
    QSet<QPoint> places;
    for (int i = 0; i < window->Pieces().Count(); ++i)
        places.insert(window->Pieces().at(i).bounds.topLeft());
    EXPECT_GT(places.size(), 8); // one seed per game, not one clock tick per piece
    // The screenshot goes to the test output folder for inspection; nothing is compared against
    // it.
    window->grab().save(TestOutputFolder() + QStringLiteral("/jigsaw-scattered.png"));
    // TAVIO_JIGSAW_DEMO=1 keeps the window on screen for a screenshot under a virtual X server.
    if (qEnvironmentVariableIsSet("TAVIO_JIGSAW_DEMO"))
        QTest::qWait(8000);
}

TEST_F(JigsawWindow, ScriptedSolve_showsTheWholePictureAndTheTimeTaken)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    QueueSpreadCorners();
    ASSERT_TRUE(window->StartGame(jsShownPage));
    TPieces& pieces = window->Pieces();
    ASSERT_EQ(pieces.at(3).bounds, QRect(500, 350, 200, 150));
    // Index 3 picks the fourth congratulation, checked in the message below.
    randoms = { 3 }; // the congratulation
    // 75 seconds, shown as "1分15秒" in the solved text.
    nowMs += 75 * 1000;
    ScopedDialogAnswers answers;

    Drag(window->Board, QPoint(600, 50), QPoint(300, 60)); // piece 2 to (200, 10): 10 low, joins 1
    // Grabbed 100, 50 inside the piece at (500, 0), released at (300, 60): top-left (200, 10),
    // which is within 12 of the spot (200, 0) beside piece 1.
    EXPECT_EQ(pieces.at(1).bounds.topLeft(), QPoint(200, 0));
    Drag(window->Board, QPoint(50, 400), QPoint(55, 210)); // piece 3 to (5, 160): joins 1 below
    // Piece 3 has a border on its left and its right partner lies far off, so it joins on top: (5,
    // 160) is in reach of the spot (0, 150) below piece 1.
    EXPECT_EQ(pieces.at(2).bounds.topLeft(), QPoint(0, 150));
    EXPECT_TRUE(answers.MessageTexts().isEmpty());
    // Index 3 grabbed 100, 50 in lands at (190, 150); its left spot beside index 2 is (200, 150)
    // and 190 is within the window, so all four pieces link and the picture is whole.
    Drag(window->Board, QPoint(600, 400), QPoint(290, 200)); // piece 4 to (190, 150): joins 3
    ASSERT_EQ(
        answers.MessageTexts(), QStringList { QStringLiteral("恭喜你，拼图高手！\r\n\r\n用时:1分15秒") });

    EXPECT_TRUE(window->Solved());
    // A solved game clears the pieces and stops the clock, leaving the whole picture at the board
    // origin.
    EXPECT_TRUE(window->Pieces().IsEmpty());
    EXPECT_TRUE(window->pnl_img->isVisible());
    EXPECT_EQ(window->pnl_img->geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->Pnl_timer->isVisible());
    window->grab().save(TestOutputFolder() + QStringLiteral("/jigsaw-solved.png"));

    // The whole picture is dragged about by hand.
    SendMouse(window->PB_img, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    SendMouse(window->PB_img, QEvent::MouseMove, QPoint(60, 30), Qt::LeftButton);
    SendMouse(window->PB_img, QEvent::MouseButtonRelease, QPoint(60, 30), Qt::NoButton);
    // The panel moves by the drag distance, (60, 30) - (10, 10) = (50, 20).
    EXPECT_EQ(window->pnl_img->pos(), QPoint(50, 20));
}

TEST_F(JigsawWindow, DraggingAGroup_movesItTogether)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    QueueSpreadCorners();
    ASSERT_TRUE(window->StartGame(jsShownPage));
    TPieces& pieces = window->Pieces();
    Drag(window->Board, QPoint(600, 50), QPoint(300, 50)); // 2 joins 1
    // The link on the left side of index 1 names index 0, so the two now move as a group.
    ASSERT_EQ(pieces.at(1).links[psLeft], 0);
    Drag(window->Board, QPoint(100, 50), QPoint(150, 120)); // grab 1, the pair follows
    // Grabbed at (100, 50) on piece 0 and moved by (50, 70); its linked partner keeps its place
    // one piece width to the right.
    EXPECT_EQ(pieces.at(0).bounds.topLeft(), QPoint(50, 70));
    EXPECT_EQ(pieces.at(1).bounds.topLeft(), QPoint(250, 70));
    // The pressed piece ends on top of the z order after RaiseForDrag.
    EXPECT_EQ(pieces.ZOrder().back(), 0);

    // Let go far past the right and bottom edges: the grabbed point stays on the board.
    Drag(window->Board, QPoint(100, 100), QPoint(5000, 5000));
    // The grab point lies 50, 30 inside piece 0 at (50, 70); clamping the point to the board's
    // last pixel leaves the top-left that far up and left of it.
    EXPECT_EQ(pieces.at(0).bounds.topLeft(),
        QPoint(window->Board->width() - 1 - 50, window->Board->height() - 1 - 30));
}

TEST_F(JigsawWindow, NewGameOverARunningOne_askedAndAnsweredNo_keepsTheOldGame)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), SamplePicture(QSize(300, 400)));
    QueueSpreadCorners();
    ASSERT_TRUE(window->StartGame(jsShownPage));
    const QRect before = window->Pieces().at(3).bounds;
    ScopedDialogAnswers answers;
    // kIdNo answers the new-game question, so the old pieces and source must stay.
    answers.PresetButton(kIdNo);
    window->ACoverStart->trigger();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("要开始新的拼图吗？") });
    EXPECT_EQ(window->Pieces().at(3).bounds, before);
    EXPECT_EQ(window->PictureSource(), jsShownPage);

    answers.PresetButton(kIdYes);
    window->ACoverStart->trigger();
    EXPECT_EQ(window->PictureSource(), jsCover);
    // The cover image is 300 x 400, so the new game uses it and cuts the default 2 x 2 grid.
    EXPECT_EQ(window->Picture().size(), QSize(300, 400));
    EXPECT_EQ(window->Pieces().Count(), 4);
}

TEST_F(JigsawWindow, UnreadableCover_afterAgreeingToANewGame_leavesNoGame)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    ASSERT_TRUE(window->StartGame(jsShownPage));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdYes);
    window->ACoverStart->trigger();
    // The null cover means that after agreeing the old game is dropped and no new one starts.
    EXPECT_TRUE(window->Pieces().IsEmpty());
    EXPECT_TRUE(window->Picture().isNull());
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->Pnl_timer->isVisible());
    // Without a picture there is nothing to restart.
    window->ARestart->trigger();
    // Only the earlier new-game question was recorded, so the restart asked nothing.
    EXPECT_EQ(answers.MessageTexts().size(), 1);
}

TEST_F(JigsawWindow, PictureStart_playsTheChosenFile_andRefusesABrokenOne)
{
    const QString folder = MakeTestFolder(QStringLiteral("jigsaw-window-files"));
    const QString good = folder + QStringLiteral("/图片.png");
    ASSERT_TRUE(SamplePicture(QSize(240, 180)).save(good));
    const QString bad = folder + QStringLiteral("/broken.jpg");
    // A .jpg file whose content does not decode as a picture.
    WriteTestFile(bad, QByteArrayLiteral("\xFF\xD8 not really"));
    auto window = MakeWindow(QImage(), QImage());
    ScopedDialogAnswers answers;
    answers.PresetFileName(good);
    window->APictureStart->trigger();
    ASSERT_EQ(answers.FileDialogs().size(), 1);
    // The file dialog's filter lists PNG files among those offered.
    EXPECT_TRUE(answers.FileDialogs()[0].filter.contains(QStringLiteral("*.png")));
    EXPECT_EQ(window->PictureSource(), jsFile);
    EXPECT_EQ(window->Picture().size(), QSize(240, 180));
    EXPECT_EQ(window->Pieces().Count(), 4);

    answers.PresetButton(kIdYes);
    answers.PresetFileName(bad);
    window->APictureStart->trigger();
    // With Yes preset, the running game is given up before the broken file fails, leaving no
    // pieces.
    EXPECT_TRUE(window->Pieces().IsEmpty());

    // Cancelling the file dialog changes nothing.
    window->APictureStart->trigger();
    // The third trigger opened the file dialog again; the count covers all three openings.
    EXPECT_EQ(answers.FileDialogs().size(), 3);
}

TEST_F(JigsawWindow, Restart_asks_andNoKeepsThePieces)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    QueueSpreadCorners();
    ASSERT_TRUE(window->StartGame(jsShownPage));
    ScopedDialogAnswers answers;
    answers.PresetButton(kIdNo);
    window->ARestart->trigger();
    EXPECT_EQ(answers.MessageTexts(), QStringList { QStringLiteral("要重新再来？") });
    // kIdNo leaves piece 1 where the corner spread put it.
    EXPECT_EQ(window->Pieces().at(1).bounds.topLeft(), QPoint(500, 0));

    answers.PresetButton(kIdYes);
    randoms = { 30, 40 };
    window->ARestart->trigger();
    EXPECT_EQ(answers.MessageTexts().size(), 2); // no second question about the dropped game
    // Restarting scatters afresh from the queue: piece 0 takes 30, 40 and the rest zeros.
    EXPECT_EQ(window->Pieces().at(0).bounds.topLeft(), QPoint(30, 40));
    EXPECT_EQ(window->PictureSource(), jsShownPage);
}

TEST_F(JigsawWindow, ClockTick_showsTheTimeSinceTheStart)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    ASSERT_TRUE(window->StartGame(jsShownPage));
    // 3725 seconds is 1 hour, 2 minutes, 5 seconds, shown as "01:02:05".
    nowMs += 3725 * 1000;
    // A 1 ms interval makes the next tick come at once; qWaitFor spins the event loop up to 2
    // seconds.
    window->Timer1->setInterval(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->Pnl_timer->text() == QStringLiteral("01:02:05"); }, 2000));
}

TEST_F(JigsawWindow, ShowThumbnail_turnsTheSettingOnAndShowsTheHalfOpaquePicture)
{
    auto window = MakeWindow(SamplePicture(QSize(400, 300)), QImage());
    // Before a game there is no thumbnail, so the action leaves the setting off.
    window->AShowThumbnail->trigger(); // no thumbnail yet: nothing
    EXPECT_FALSE(TavioSet.ShowThumbnail);
    // x = 500 puts every 200-wide piece outside the thumbnail's corner so the grab below sees only
    // the thumbnail.
    randoms = { 500, 0, 500, 0, 500, 0, 500, 0 }; // every piece away from the thumbnail
    ASSERT_TRUE(window->StartGame(jsShownPage));
    window->AShowThumbnail->trigger();
    EXPECT_TRUE(TavioSet.ShowThumbnail);
    EXPECT_TRUE(window->Pnl_thumb->isVisible());
    // 150 / 400 * 300 = 112.5, which rounds to even, giving 112.
    EXPECT_EQ(window->Pnl_thumb->geometry(), QRect(0, 0, 150, 112)); // 112.5 rounds to even
    const QImage shot = window->Board->grab(QRect(0, 0, 150, 112)).toImage();
    const QColor source = window->Thumbnail().pixelColor(75, 56);
    const QColor seen = shot.pixelColor(75, 56);
    // The expected value is the thumbnail pixel blended half and half with a background whose red
    // and green are 64, allowing 3 for rounding.
    EXPECT_NEAR(seen.red(), (source.red() + 64) / 2, 3);
    EXPECT_NEAR(seen.green(), (source.green() + 64) / 2, 3);
}

TEST_F(JigsawWindow, GridSettings_takenForTheNextGameAtCreationAndAfterTheDialog)
{
    TavioSet.colnum = 40; // from a hand-edited settings file
    TavioSet.rownum = 1;
    auto window = MakeWindow(SamplePicture(QSize(600, 600)), QImage());
    // 40 is clamped to 12 and 1 to 2 when the window is created.
    EXPECT_EQ(window->NextColumns(), 12);
    EXPECT_EQ(window->NextRows(), 2);

    // The single shot runs inside the dialog's modal loop, sets the spinners and closes it; a
    // failing ASSERT there only leaves the lambda.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFrm_pintuset*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->spn_col->setValue(5);
        dialog->spn_row->setValue(6);
        dialog->btn_close->click();
    });
    window->ASet->trigger();
    // Values changed in the dialog take effect for the next game without restarting the window.
    EXPECT_EQ(window->NextColumns(), 5);
    EXPECT_EQ(window->NextRows(), 6);
    ASSERT_TRUE(window->StartGame(jsShownPage));
    EXPECT_EQ(window->Pieces().Columns(), 5);
    EXPECT_EQ(window->Pieces().Rows(), 6);
}

TEST_F(JigsawWindow, EscapeAndExit_closeTheWindow)
{
    auto window = MakeWindow(QImage(), QImage());
    // Escape hides the window just as the exit action does.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    window->show();
    window->AExit->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(JigsawWindow, ShowJigsawGame_opensOverTheOwnerMaximisedAndReturnsOnExit)
{
    QWidget owner;
    owner.setGeometry(50, 60, 640, 480);
    owner.show();
    bool seen = false;
    // The check runs inside ShowJigsawGame's modal loop; triggering AExit lets that call return.
    QTimer::singleShot(0, [&seen] {
        auto* game = qobject_cast<TFrm_Pintu*>(QApplication::activeModalWidget());
        ASSERT_NE(game, nullptr);
        seen = game->isMaximized() || (game->windowState() & Qt::WindowMaximized);
        game->AExit->trigger();
    });
    ShowJigsawGame(&owner, QImage(), QImage());
    EXPECT_TRUE(seen);
}

TEST(JigsawSettingsDialog, TwelveByTwelve_countsCellsAndWritesTheSettings)
{
    TavioSet.colnum = 3;
    TavioSet.rownum = 4;
    TavioSet.ShowThumbnail = false;
    TFrm_pintuset dialog;
    // 3 x 4 gives "共12格".
    EXPECT_EQ(dialog.lbl_count->text(), QStringLiteral("共12格"));
    EXPECT_EQ(dialog.spn_col->minimum(), 2);
    EXPECT_EQ(dialog.spn_col->maximum(), 12);
    dialog.spn_col->setValue(12);
    // Each spinner change writes the setting at once, without closing the dialog.
    EXPECT_EQ(TavioSet.colnum, 12);
    dialog.spn_row->setValue(12);
    EXPECT_EQ(TavioSet.rownum, 12);
    EXPECT_EQ(dialog.lbl_count->text(), QStringLiteral("共144格"));
    dialog.spn_row->setValue(40);
    // setValue(40) is clamped by the spinner's maximum of 12, so the setting stays 12.
    EXPECT_EQ(TavioSet.rownum, 12);
    dialog.chk_thumbnail->setChecked(true);
    EXPECT_TRUE(TavioSet.ShowThumbnail);
    EXPECT_EQ(dialog.SkinCaption(), QStringLiteral("设置"));
}

TEST(JigsawSettingsDialog, OutOfRangeSettings_showClampedAndStayUntilChanged)
{
    TavioSet.colnum = 0;
    TavioSet.rownum = 99;
    TFrm_pintuset dialog;
    // Out-of-range settings show clamped: 0 becomes 2, 99 becomes 12, and 2 x 12 gives 24 cells.
    EXPECT_EQ(dialog.spn_col->value(), 2);
    EXPECT_EQ(dialog.spn_row->value(), 12);
    EXPECT_EQ(dialog.lbl_count->text(), QStringLiteral("共24格"));
    dialog.grab().save(TestOutputFolder() + QStringLiteral("/jigsaw-settings.png"));
}
