// What the reader's windows draw, as a user finds them on books the maker made: nothing of a control
// or a text cut, covered or out of sight, and nothing left on screen where it does nothing.
#include "annotationeditor.h"
#include "annotationpage.h"
#include "annotationtoolbar.h"
#include "clicks.h"
#include "commentpaint.h"
#include "frminputtext.h"
#include "frmpintu.h"
#include "makerbooks.h"
#include "messagebox.h"
#include "pageview.h"
#include "qvcontrols.h"
#include "readerannotations.h"
#include "settings.h"
#include "speechui.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// Each test starts from a fresh maker application folder, an empty folder for the books it makes,
// and the quiet reader settings.
class WindowDrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This runs first, so that no quit request an earlier test left pending ends the dialogs
        // this test opens.
        ClearPendingQuit();
        ASSERT_TRUE(SetUpMakerAppFolder(MakeTestFolder(QStringLiteral("maker-app"))));
        folder = MakeTestFolder(QStringLiteral("maker-books"));
        SetQuietReaderSettings();
    }

    QString Novel()
    {
        // On failure the expectation records the maker's error text and the empty path is still
        // returned, so the caller goes on with it.
        QString error;
        const QString book = MakeMakerBook(folder, QStringLiteral("春江"), 2, &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        return book;
    }

    // A book the maker made from a folder of pictures 300 x 300: its pages are that small.
    QString SmallPictureBook()
    {
        // Six pictures go into a subfolder of the books folder, and the maker builds the book from
        // that subfolder.
        const QString pictures = folder + QStringLiteral("/小图");
        QDir().mkpath(pictures);
        for (int k = 1; k <= 6; ++k) {
            QImage picture(300, 300, QImage::Format_RGB32);
            // The hue is k * 50 (50, 100 … 300), so every page differs in colour from its
            // neighbours.
            picture.fill(QColor::fromHsv(k * 50, 120, 220));
            picture.save(pictures + QStringLiteral("/p%1.jpg").arg(k), "JPEG");
        }
        QString error;
        const QString book = MakeMakerBookFrom(folder, pictures, &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        return book;
    }

    std::unique_ptr<TFrm_main> Open(const QString& book)
    {
        // The settings are reset again just before the window is built, so the window reads the
        // quiet settings whatever ran between SetUp and here.
        SetQuietReaderSettings();
        auto window = std::make_unique<TFrm_main>(book, false);
        // A failed FormCreate is only an expectation, so the window is still shown and returned.
        EXPECT_TRUE(window->FormCreate());
        ActivateWindow(*window);
        return window;
    }

    // The page box raised as the pointer raises it at the top right of the spread.
    static TAnnotationToolBar* RaiseToolBar(TFrm_main& window)
    {
        // The first move puts the pointer in the middle of the view, so the second move is seen as
        // the pointer arriving at the corner, 20 px in from the right edge and 5 px down.
        TPageView* view = FindNamed<TPageView>(&window, "PB");
        QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() / 2, view->height() / 2)));
        QTest::mouseMove(&window, view->mapTo(&window, QPoint(view->width() - 20, 5)));
        return window.Annotations()->ToolBar();
    }

    // Runs act on the next modal dialog of type Dialog once it is open, inside its event loop.
    template <class Dialog> static void WhenModal(std::function<void(Dialog&)> act)
    {
        // The timer is parented to the application so that it outlives the caller's frame. It
        // polls every 10 ms and gives up after 500 tries, about five seconds. It must be started
        // before the step that opens the dialog, because that step blocks inside the dialog's
        // event loop.
        auto* poll = new QTimer(qApp);
        // The count lives in a shared int because the lambda holds it by copy, and each tick must
        // see the tries of the earlier ones.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, tries, act] {
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            // While no dialog of that type is up and fewer than 500 tries have passed, the timer
            // keeps waiting. At the 500th try it stops and records the failure.
            if (!dialog && ++*tries < 500)
                return;
            poll->stop();
            poll->deleteLater();
            if (!dialog) {
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            act(*dialog);
        });
        poll->start(10);
    }

    QString folder;
};

// Each of red, green and blue must lie within tolerance of the other colour; alpha is not
// compared.
bool SameColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QRgb UnderHalfBlack(QRgb page)
{
    // Black drawn at alpha 50 of 255 keeps (255 − 50) / 255 of each channel, with integer
    // division. A white channel of 255 becomes 205, and 200 becomes 160 (41000 / 255 = 160.8, cut
    // to 160).
    const auto dim = [](int channel) { return channel * (255 - 50) / 255; };
    return qRgb(dim(qRed(page)), dim(qGreen(page)), dim(qBlue(page)));
}

// The columns (in image coordinates) where image holds something else than `clear` inside rows.
std::pair<int, int> InkColumns(const QImage& image, int fromColumn, int top, int bottom, QRgb clear)
{
    // The result is {-1, -1} when no column differs from clear. Rows are clamped to the image, and
    // a column counts once: the inner loop breaks at its first pixel that differs by more than 24.
    int first = -1;
    int last = -1;
    for (int x = std::max(0, fromColumn); x < image.width(); ++x)
        for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
            if (!SameColour(image.pixel(x, y), clear, 24)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

// A game of the shown page with every draw at the top of its range, so the pieces lie as far to the
// right and bottom as they go; then the pointer resting on a tool button.
void PlayAtTheEdges(TFrm_Pintu& game)
{
    // Every random draw returns n − 1, the top of its range. The 12 pieces are the 3 × 4 grid that
    // the calling test sets in the settings before opening the book.
    game.SetRandom([](int n) { return n - 1; });
    ASSERT_TRUE(ClickActionButton(game.ToolBar, game.APageStart));
    ASSERT_EQ(game.Pieces().Count(), 12);
    // Each piece's bounds must lie wholly inside the board's own rectangle.
    const QRect board = game.Board->rect();
    for (int i = 0; i < game.Pieces().Count(); ++i)
        EXPECT_TRUE(board.contains(game.Pieces().at(i).bounds))
            << "piece " << game.Pieces().at(i).number << " at " << game.Pieces().at(i).bounds.x() << ","
            << game.Pieces().at(i).bounds.y() << " runs off the board " << board.width() << "x"
            << board.height();

    // The pointer resting on a button: its caption still shows on the dark bar.
    QToolButton* button = nullptr;
    // If several buttons carry APictureStart, the last one found is used.
    for (QToolButton* candidate : game.ToolBar->findChildren<QToolButton*>())
        if (candidate->defaultAction() == game.APictureStart)
            button = candidate;
    ASSERT_NE(button, nullptr);
    // The pointer comes into the game's window over the button: the window system's enter, then a move.
    const QPointF at = button->mapTo(&game, QPointF(button->width() / 2.0, button->height() / 2.0));
    // The enter and the move go to the game's window handle in game coordinates, so hover is set
    // up as a real pointer would set it. The assertion below checks that the button took the
    // hover.
    QEnterEvent enter(at, at, game.mapToGlobal(at));
    QApplication::sendEvent(game.windowHandle(), &enter);
    QTest::mouseMove(game.windowHandle(), at.toPoint());
    QApplication::processEvents();
    ASSERT_TRUE(button->underMouse());
    const QImage hovered
        = game.ToolBar->grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    // Pixels with a grey level above 200 count as light, and below 120 as dark. The hovered button
    // must be mostly dark, with less than a third light, yet have some light pixels for its
    // caption.
    int light = 0;
    int dark = 0;
    for (int y = 0; y < hovered.height(); ++y)
        for (int x = 0; x < hovered.width(); ++x) {
            light += qGray(hovered.pixel(x, y)) > 200;
            dark += qGray(hovered.pixel(x, y)) < 120;
        }
    const int all = hovered.width() * hovered.height();
    EXPECT_LT(light, all / 3) << "the button is a white box";
    EXPECT_GT(dark, all / 2) << "the bar shows through the button";
    EXPECT_GT(light, 0) << "the white caption";
    hovered.save(TestOutputFolder() + QStringLiteral("/jigsaw-hovered-button.png"));
    game.grab().save(TestOutputFolder() + QStringLiteral("/jigsaw-from-the-reader.png"));
}

} // namespace

// The reader moves two positions per spread: from the cover at 1, two Right presses reach 5.
TEST_F(WindowDrawingTest, TheCaptionStripOverThePageHeaderIsBlackAtAlpha50AndNothingElse)
{
    ScopedDialogAnswers answers;
    const auto window = Open(Novel());
    // The first spread whose left page is a text page: the title stands at its top.
    PressKey(*window, Qt::Key_Right);
    PressKey(*window, Qt::Key_Right);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    ASSERT_EQ(view->navigator().position(), 5);
    QWidget* strip = FindNamed<QWidget>(window.get(), "PB_caption");
    ASSERT_TRUE(strip->isVisible());

    // The view alone gives the page without the strip, and the window grab gives what is shown.
    // Comparing the two at the same point isolates what the strip adds.
    const QImage page = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Over the left page, where the header stands at the top.
    const QRect over = QRect(strip->mapTo(window.get(), QPoint(0, 0)), strip->size())
                           .intersected(QRect(view->mapTo(window.get(), QPoint(0, 0)),
                               QSize(view->width() / 2, view->height())));
    ASSERT_FALSE(over.isEmpty());
    // Where the book's shape cuts the panel (the curve at the spine) the desk shows, not the strip.
    QWidget* panel = FindNamed<QWidget>(window.get(), "pnl_main");
    // A panel without a mask counts its whole rectangle as the book's shape.
    const QRegion shape = panel->mask().isEmpty() ? QRegion(panel->rect()) : panel->mask();
    int headerInk = 0;
    int wrong = 0;
    for (int y = over.top(); y <= over.bottom(); ++y)
        for (int x = over.left(); x <= over.right(); ++x) {
            // Points the panel's shape leaves out are skipped.
            if (!shape.contains(panel->mapFrom(window.get(), QPoint(x, y))))
                continue;
            const QPoint onPage = view->mapFrom(window.get(), QPoint(x, y));
            const QRgb under = page.pixel(onPage);
            // Page pixels with a grey level under 80 are the title's ink. More than 10 of them
            // prove that the strip lies over text and not over blank paper.
            headerInk += qGray(under) < 80;
            // ++wrong runs only on a mismatch. All mismatches are counted, but only the first four
            // are reported one by one, while wrong is 1 to 4.
            if (!SameColour(shown.pixel(x, y), UnderHalfBlack(under), 3) && ++wrong < 5)
                ADD_FAILURE() << x << "," << y << " " << std::hex << shown.pixel(x, y) << " over " << under;
        }
    EXPECT_GT(headerInk, 10) << "the book's title lies under the strip";
    EXPECT_EQ(wrong, 0) << "pixels of the strip that are not the page under black at alpha 50";
    shown.save(TestOutputFolder() + QStringLiteral("/reader-caption-strip.png"));
}

TEST_F(WindowDrawingTest, ACalloutFittedToItsChineseTextHoldsItsLastCharacterInsideTheBox)
{
    ScopedDialogAnswers answers;
    const auto window = Open(Novel());
    PressKey(*window, Qt::Key_Right);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    // One Right press from the cover reaches the first spread, at position 3.
    ASSERT_EQ(view->navigator().position(), 3);
    TAnnotationToolBar* toolbar = RaiseToolBar(*window);
    ASSERT_TRUE(toolbar->isVisible());
    ASSERT_TRUE(ClickActionButton(toolbar, window->Annotations()->Editor()->Action("ACmSingleText")));

    const QString text = QStringLiteral("中文批注文字测试");
    bool answered = false;
    // The dialog opens modally while the drag below is released, so the handler is registered
    // before the drag.
    WhenModal<Tfrm_inputText>([&](Tfrm_inputText& dialog) {
        // Chinese comes as the input method commits it.
        dialog.mem_cmText->setFocus();
        // A commit-only input method event puts the whole string in at once, with no preedit step.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(dialog.mem_cmText, &typed);
        EXPECT_TRUE(dialog.chk_autolineWidth->isChecked()) << "the width follows the text unless unticked";
        answered = ClickControl(dialog.btn_ok);
        // Rejecting the dialog when the OK click fails lets its event loop end, so the release
        // returns and the assertion below reports the failure.
        if (!answered)
            dialog.reject();
    });
    // The drag runs 150 px to the right, starting 60 px right of the view's centre, with one move
    // in between at 70 px.
    const QPoint from(view->width() / 2 + 60, view->height() / 2);
    const QPoint to = from + QPoint(150, 0);
    QTest::mouseMove(view, from);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(70, 0));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(answered);
    ASSERT_EQ(window->Annotations()->Page().Controls().Count(), 1);
    const TCommentControl& callout = *window->Annotations()->Page().Controls().At(0);
    // The comment stores its text as Ansi, so it is converted back before being compared with the
    // typed text.
    ASSERT_EQ(FromAnsi(callout.Comment().Context()), text);

    // The text as the callout draws it, alone: the same callout with a box far wider, no fill and
    // no border, on a clear page.
    QImage alone(view->ShownSpread().size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::white);
    TCommentControl unboxed(
        ckSingleText, &alone, callout.Left(), callout.Top(), callout.Width() + 300, callout.Height());
    unboxed.Style().AssignStyle(callout.Style());
    unboxed.Style().SetBorder(false);
    unboxed.Style().SetAlpha(0);
    unboxed.SetAnchor(callout.Anchor());
    unboxed.SetCoPoint(callout.CoPoint());
    unboxed.SetCalloutStub(callout.CalloutStub());
    unboxed.SetRectHeight(callout.RectHeight());
    unboxed.SetRectWidth(callout.RectWidth() + 300);
    unboxed.Comment().SetContext(callout.Comment().Context());
    PaintCommentOnto(unboxed, alone);
    const QRect box = callout.CalloutBox();
    const auto [first, last]
        = InkColumns(alone, box.left() + 1, box.top(), box.bottom(), qRgb(255, 255, 255));
    ASSERT_GT(last, first) << "the text is drawn";
    // borderInside is the first column the border's inner half covers. For example, a box whose
    // left is 400 and which is 120 wide, drawn with a pen 2 wide, gives 400 + 120 − 1 = 519. The
    // last column of ink must lie left of it.
    const int borderInside
        = box.left() + callout.RectWidth() - int(std::ceil(callout.Style().Pen().width / 2));
    EXPECT_LT(last, borderInside) << "the last character reaches the box's border (box "
                                  << callout.RectWidth() << " wide, text ink from " << first - box.left()
                                  << " to " << last - box.left() << ")";
    // The saved picture is the callout's box with a margin of 50 px on each side and 30 px above
    // and below.
    window->grab(
              QRect(view->mapTo(window.get(), box.topLeft() - QPoint(50, 30)), box.size() + QSize(100, 60)))
        .save(TestOutputFolder() + QStringLiteral("/reader-callout.png"));
}

TEST_F(
    WindowDrawingTest, OnASmallPageEveryControlOfTheAnnotationBarIsInSight_andAKeyTurnToTheCoverTakesTheBar)
{
    ScopedDialogAnswers answers;
    const auto window = Open(SmallPictureBook());
    PressKey(*window, Qt::Key_Right);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");
    ASSERT_EQ(view->navigator().position(), 3);
    TAnnotationToolBar* toolbar = RaiseToolBar(*window);
    ASSERT_TRUE(toolbar->isVisible());
    // The spread is narrower than the bar's one-row size hint, so the bar has to lay its controls
    // out in more than one row.
    ASSERT_LT(view->width(), toolbar->sizeHint().width()) << "the spread is narrower than the bar in one row";

    TAnnotationEditor* editor = window->Annotations()->Editor();
    std::vector<QWidget*> controls;
    // These are the eight tool buttons, then the button of TB_Ctrl and the five combo boxes:
    // fourteen controls in all.
    for (const char* name : { "ACmNone", "ACmLine", "ACmTextureLine", "ACmHighlight", "ACmPencil", "ACmLabel",
             "ACmSingleText", "ACmMemo" })
        controls.push_back(toolbar->ButtonOf(editor->Action(name)));
    controls.push_back(toolbar->ButtonOf(toolbar->TB_Ctrl));
    for (QWidget* box : { static_cast<QWidget*>(toolbar->ColorCmb),
             static_cast<QWidget*>(toolbar->ColorCmb_Pen), static_cast<QWidget*>(toolbar->Cmb_LineSize),
             static_cast<QWidget*>(toolbar->Cmb_LineStyle), static_cast<QWidget*>(toolbar->Cmb_cmAlpha) })
        controls.push_back(box);
    // Both the pages' rectangle and each control's rectangle are in window coordinates. Each
    // control must lie wholly inside the pages and be drawn at its centre.
    const QRect pages(view->mapTo(window.get(), QPoint(0, 0)), view->size());
    for (QWidget* control : controls) {
        ASSERT_NE(control, nullptr);
        const QRect at(control->mapTo(window.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(DrawnAt(control, QPoint(control->width() / 2, control->height() / 2)))
            << control->objectName().toStdString() << " " << control->toolTip().toStdString();
        EXPECT_TRUE(pages.contains(at)) << control->toolTip().toStdString() << " lies beside the pages";
    }
    // The bar's right edge must be the view's right edge.
    EXPECT_EQ(toolbar->geometry().right(), view->geometry().right()) << "the bar ends at the right page edge";
    window->grab(pages).save(TestOutputFolder() + QStringLiteral("/reader-annotation-bar-small-page.png"));

    // With a tool on, the turn back to the cover by key: no tool draws there.
    ASSERT_TRUE(ClickActionButton(toolbar, editor->Action("ACmHighlight")));
    ASSERT_EQ(editor->CurrentTool(), ckHighlight);
    PressKey(*window, Qt::Key_Left);
    ASSERT_EQ(view->navigator().position(), 1);
    EXPECT_FALSE(toolbar->isVisible()) << "the bar stays over the cover";
}

TEST_F(WindowDrawingTest, TheSpeechPanelShowsTheChosenVoiceWhole_andTheVoiceButtonsArrowBesideItsCaption)
{
    ScopedDialogAnswers answers;
    const auto window = Open(Novel());
    PressKey(*window, Qt::Key_Right);
    QMenu* voices = window->findChild<QMenu*>(QStringLiteral("Pop_Speecher"));
    ASSERT_NE(voices, nullptr);
    // The test needs at least one voice, so that there is a name to choose and show.
    ASSERT_FALSE(voices->actions().isEmpty()) << "the speech engine lists its voices";
    ASSERT_TRUE(RaiseBottomBar(*window));
    ASSERT_TRUE(ClickControl(FindNamed<QWidget>(window.get(), "hotbtn_speech")));
    auto* panel = FindNamed<TSpeechPanel>(window.get(), "pnl_Speech");
    ASSERT_TRUE(panel->isVisible());

    // The voice with the longest name, chosen from the button's menu.
    QString longest;
    // Ties keep the first voice found, since only a strictly longer name replaces it.
    for (QAction* voice : voices->actions())
        if (voice->text().size() > longest.size())
            longest = voice->text();
    bool chosen = false;
    // Clicking btn_speecher opens the voices menu and blocks until it closes. The timer, started
    // first, waits until the menu is the active popup and then clicks the longest name. The wait
    // below allows three seconds for that.
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, window.get(), [&] {
        if (QApplication::activePopupWidget() != voices)
            return;
        poll->stop();
        chosen = ClickMenuItem(longest);
    });
    poll->start(10);
    ASSERT_TRUE(ClickControl(panel->btn_speecher));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen; }, 3000));
    QLabel* label = panel->Lab_Speecher;
    ASSERT_FALSE(label->text().isEmpty());
    // The label may show the whole name or a leading part of it; its size hint below decides
    // whether it was cut.
    ASSERT_TRUE(longest.startsWith(label->text()));

    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
    EXPECT_TRUE(panel->rect().contains(QRect(label->mapTo(panel, QPoint(0, 0)), label->size())));
    EXPECT_TRUE(DrawnAt(label, QPoint(label->width() - 2, label->height() / 2)))
        << "the end of the voice's name is covered";
    EXPECT_TRUE(window->rect().contains(panel->geometry())) << "the panel goes past the window";

    // The arrow is what the button draws beyond a twin without a menu; the caption is the twin's ink.
    QToolButton* button = panel->btn_speecher;
    // The pointer is put over the label, off the button, so neither grab carries the button's
    // hover look.
    QTest::mouseMove(window->windowHandle(), label->mapTo(window.get(), QPoint(label->width() / 2, 2)));
    QApplication::processEvents();
    ASSERT_FALSE(button->underMouse());
    // The twin is a plain tool button with the same text, font and geometry but no menu. Whatever
    // differs between the two grabs is the menu arrow.
    QToolButton twin(panel);
    twin.setText(button->text());
    twin.setFont(button->font());
    twin.setGeometry(button->geometry());
    twin.show();
    const QImage withArrow = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage plain = twin.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(withArrow.size(), plain.size());
    int captionRight = -1;
    int arrowLeft = withArrow.width();
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            // Inside the button's frame, whose dark rim is no part of the caption.
            const bool inside = x >= 3 && y >= 3 && x < plain.width() - 3 && y < plain.height() - 3;
            if (inside && qGray(plain.pixel(x, y)) < 200)
                captionRight = std::max(captionRight, x);
            if (!SameColour(withArrow.pixel(x, y), plain.pixel(x, y), 16))
                arrowLeft = std::min(arrowLeft, x);
        }
    ASSERT_GE(captionRight, 0) << "the caption is drawn";
    ASSERT_LT(arrowLeft, withArrow.width()) << "the arrow is drawn";
    // The caption's rightmost column must lie left of the arrow's leftmost one.
    EXPECT_LT(captionRight, arrowLeft) << "the arrow is drawn over the caption's last character";
    twin.hide(); // the picture shows the panel as its user sees it
    panel->grab().save(TestOutputFolder() + QStringLiteral("/reader-speech-panel.png"));
}

TEST_F(WindowDrawingTest, TheJigsawStartsEveryPieceOnTheBoard_andItsButtonsStayReadableUnderThePointer)
{
    ScopedDialogAnswers answers;
    // A grid of 3 columns by 4 rows gives the 12 pieces that PlayAtTheEdges expects.
    TavioSet.colnum = 3;
    TavioSet.rownum = 4;
    const auto window = Open(Novel());
    PressKey(*window, Qt::Key_Right);
    TPageView* view = FindNamed<TPageView>(window.get(), "PB");

    bool played = false;
    // The game opens modally from the menu item, so the handler is registered before the right
    // click. It checks the game and then leaves through AExit, which lets the menu click return.
    WhenModal<TFrm_Pintu>([&played](TFrm_Pintu& game) {
        PlayAtTheEdges(game);
        played = true;
        game.AExit->trigger();
    });
    // Tools > 拼图 in the page menu, as a reader opens it.
    ASSERT_TRUE(RightClickControlAt(view, QPoint(view->width() / 2, view->height() / 2)));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("工具")));
    ASSERT_TRUE(ClickMenuItem(QStringLiteral("拼图")));
    EXPECT_TRUE(played);
}
