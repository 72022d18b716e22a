/*
 * Checks the page editor widget through its public calls. The tests cover loading a GBK page with
 * CRLF breaks, counting and cutting lines against the line grid, and the surplus warning signal.
 * They also cover the state colours, the read-only rules, selection by byte offsets, tab stops,
 * the font choice, the right-edge position and block line spacing. Each test builds its own
 * TPageEditor, feeds pages as GBK AnsiString, and reads them back in the same encoding. Two tests
 * also save a grab of the widget into the test output folder.
 */
#include "pageeditor.h"

#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// Joins numbered lines with CRLF and no trailing break, so Lines(3) holds three lines and two
// breaks, and Lines(0) is empty.
AnsiString Lines(int count)
{
    AnsiString text;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            text += "\r\n";
        text += Gbk("第") + AnsiString::number(i) + Gbk("行");
    }
    return text;
}

} // namespace

TEST(PageEditor, ThirtyThreeLinesOnAThirtyLineGridWarnAndSaveThirty)
{
    TPageEditor editor;
    editor.SetGrid(30, 26);
    QString warning;
    // Keeps only the latest message; an empty message means the page is no longer over the grid.
    QObject::connect(&editor, &TPageEditor::surplusChanged, &editor, [&](const QString& m) { warning = m; });
    editor.LoadPage(Lines(30), true);
    EXPECT_TRUE(warning.isEmpty());
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("\n一\n二\n三"));
    EXPECT_EQ(editor.LineCount(), 33);
    EXPECT_EQ(warning, QStringLiteral("本页超出3行，超出行将被截除。"));
    EXPECT_EQ(editor.LineNumberText(30), QStringLiteral("30"));
    EXPECT_EQ(editor.LineNumberText(31), QStringLiteral("?"));
    editor.CutToLinesPerPage();
    EXPECT_EQ(editor.LineCount(), 30);
    EXPECT_EQ(editor.PageText(), Lines(30));
    EXPECT_TRUE(warning.isEmpty());
    // characterCount includes the closing paragraph separator, so characterCount minus one is the
    // last valid cursor position.
    EXPECT_LE(editor.textCursor().position(), editor.document()->characterCount() - 1);
}

// Colours are compared with a default QPalette. Saved text shows ToolTipBase and an edit gives
// Base. Locking gives Button and read-only, unlocking returns to the unsaved colour, and MarkSaved
// returns to the saved one.
TEST(PageEditor, ColourFollowsTheState)
{
    const QPalette standard;
    TPageEditor editor;
    editor.LoadPage("abc", true);
    EXPECT_EQ(editor.StateColor(), standard.color(QPalette::ToolTipBase));
    editor.insertPlainText(QStringLiteral("x"));
    EXPECT_EQ(editor.StateColor(), standard.color(QPalette::Base));
    editor.SetLocked(true);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(editor.StateColor(), standard.color(QPalette::Button));
    editor.SetLocked(false);
    EXPECT_EQ(editor.StateColor(), standard.color(QPalette::Base));
    editor.MarkSaved();
    EXPECT_EQ(editor.StateColor(), standard.color(QPalette::ToolTipBase));
}

// A load with the stored flag false makes the editor read-only. A later load with true makes it
// editable again, unmodified, with the cursor at the start.
TEST(PageEditor, APageWithoutAStoredTextCannotBeEdited)
{
    TPageEditor editor;
    editor.LoadPage(AnsiString(), false);
    EXPECT_TRUE(editor.isReadOnly());
    editor.LoadPage("abc", true);
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_FALSE(editor.document()->isModified());
    EXPECT_EQ(editor.textCursor().position(), 0);
}

// Each Chinese character is two bytes and each CRLF is two bytes, but the break is a single
// paragraph separator in the editor. So bytes 2 to 7 (一 at 2–3, CRLF at 4–5, 找 at 6–7) select
// three editor characters.
TEST(PageEditor, SelectBytesCoversTheFoundCharacters)
{
    TPageEditor editor;
    const AnsiString text = Gbk("第一\r\n找到ab");
    editor.LoadPage(text, true);
    // "到a" starts at byte 8 and is 3 bytes long.
    editor.SelectBytes(8, 3);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("到a"));
    editor.SelectBytes(2, 6); // 一, the line break and 找
    EXPECT_EQ(editor.textCursor().selectedText(),
        QStringLiteral("一") + QChar(QChar::ParagraphSeparator) + QStringLiteral("找"));
}

// The empty middle line counts as a line, and the round trip gives back both CRLF pairs byte for
// byte.
TEST(PageEditor, TextComesBackAsGbkWithCrLf)
{
    TPageEditor editor;
    const AnsiString text = Gbk("一\r\n\r\n二");
    editor.LoadPage(text, true);
    EXPECT_EQ(editor.LineCount(), 3);
    EXPECT_EQ(editor.PageText(), text);
}

// Bytes 0 to 5 are the three two-byte characters of the first line. The action found by its object
// name emits tocTitleRequested with that selection as a QString.
TEST(PageEditor, TocTitleRequestCarriesTheSelection)
{
    TPageEditor editor;
    editor.LoadPage(Gbk("第一章\r\n正文"), true);
    QString asked;
    QObject::connect(&editor, &TPageEditor::tocTitleRequested, &editor, [&](const QString& s) { asked = s; });
    editor.SelectBytes(0, 6);
    editor.findChild<QAction*>(QStringLiteral("mu_SetIndextitle"))->trigger();
    EXPECT_EQ(asked, QStringLiteral("第一章"));
}

// After two characters, the tab pads with six blanks, so the next stop here is column 8.
TEST(PageEditor, TabInsertsBlanksToTheNextStop)
{
    TPageEditor editor;
    editor.LoadPage("ab", true);
    editor.moveCursor(QTextCursor::End);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&editor, &tab);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("ab      "));
}

// The flag picks the book font settings; without it, the editor falls back to an 11 pt font that
// is not bold.
TEST(PageEditor, EditorFontIsTheBookFontOnlyWhenAsked)
{
    TTavioSet s;
    s.MakerFontname = A("黑体");
    s.Makerfontsize = 18;
    s.Makerfontbold = true;
    const QFont actual = EditorFontFor(s, true);
    EXPECT_EQ(actual.pointSize(), 18);
    EXPECT_TRUE(actual.bold());
    const QFont plain = EditorFontFor(s, false);
    EXPECT_EQ(plain.pointSize(), 11);
    EXPECT_FALSE(plain.bold());
}

// Doubling the grid width from 20 to 40 bytes moves the edge by ten glyph advances, that is half a
// glyph per byte, within one pixel. Twenty two-byte characters are 40 bytes, so the end of that
// line must sit at most 2 pixels left of the 40-byte edge.
TEST(PageEditor, RightEdgeStandsAtHalfAGlyphPerByte)
{
    TPageEditor editor;
    editor.resize(500, 300);
    editor.SetGrid(30, 20);
    const int x20 = editor.RightEdgeX();
    editor.SetGrid(30, 40);
    const int x40 = editor.RightEdgeX();
    const double glyph = QFontMetricsF(editor.font()).horizontalAdvance(QChar(0x771F));
    EXPECT_NEAR(x40 - x20, glyph * 10, 1);

    // A full line of twenty characters ends left of the edge, however the advance rounds.
    editor.LoadPage(A("真").repeated(20), true);
    QTextCursor end = editor.textCursor();
    end.movePosition(QTextCursor::EndOfLine);
    editor.setTextCursor(end);
    EXPECT_LE(editor.cursorRect().left(), x40);
    EXPECT_GE(editor.cursorRect().left(), x40 - 2);
    editor.LoadPage(Lines(35), true);
    editor.show();
    editor.grab().save(TestOutputFolder() + QStringLiteral("/page-editor.png"));
}

// Blocks made by typed newlines must carry the same LineDistanceHeight of 8 as the loaded ones.
TEST(PageEditor, NewLinesKeepTheExtraLineSpacing)
{
    TPageEditor editor;
    editor.LoadPage("a\r\nb", true);
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("\nc\nd"));
    ASSERT_EQ(editor.LineCount(), 4);
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        EXPECT_EQ(block.blockFormat().lineHeight(), 8);
    }
}
