/*
 * Tests CutIntoPieces and TLongTextView. The view shows long text in blocks no longer than
 * kMaxBlockChars, yet gives back and copies the text exactly as it was set. CutIntoPieces returns
 * pieces as offsets and lengths into the text, each marked continuesLine when it carries on the
 * line before it. The helpers rebuild strings from those pieces, so tests can compare them both
 * with the expected cuts and with the original text.
 */
#include "ansistring.h"
#include "longtextview.h"

#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// The pieces put together again, a line break where a piece starts a line.
QString Rejoined(const QString& text, const std::vector<TextPiece>& pieces)
{
    QString out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The first piece never gets a break in front of it. For "ab\ncd", the piece "cd" does not
        // continue its line, so the result is "ab\ncd" again.
        if (i > 0 && !pieces[i].continuesLine)
            out += u'\n';
        out += text.mid(pieces[i].from, pieces[i].length);
    }
    return out;
}

// Returns the piece texts alone, with no breaks, to compare with the expected cuts.
QStringList PieceTexts(const QString& text, const std::vector<TextPiece>& pieces)
{
    QStringList out;
    for (const TextPiece& piece : pieces)
        out << text.mid(piece.from, piece.length);
    return out;
}

TEST(CutIntoPieces, LongLinesAreCutAfterABreakPlaceInTheirSecondHalf)
{
    struct Case
    {
        const char* text;
        qsizetype maxChars;
        QStringList pieces;
    };
    // With "ab cd ef" and 4, the space at index 2 lies in the second half of the first four
    // characters, so the cut comes after it and gives "ab ". In "a bcdefgh" the space is at index
    // 1, in the first half, so the full four characters "a bc" are taken. In "a😀😀" with 2, taking
    // a second unit would split the pair, so the first piece is "a" alone.
    const Case cases[] = {
        { "", 4, { U("") } }, { "abcd", 4, { U("abcd") } }, { "abcd\n", 4, { U("abcd"), U("") } },
        { "ab\ncd", 4, { U("ab"), U("cd") } },
        { "abcdefghij", 4, { U("abcd"), U("efgh"), U("ij") } }, // no break place at all
        { "ab cd ef", 4, { U("ab "), U("cd "), U("ef") } },
        { "a bcdefgh", 4, { U("a bc"), U("defg"), U("h") } }, // the break place lies in the first half
        { "书书书书书", 2, { U("书书"), U("书书"), U("书") } },
        { "一二。三四五", 4, { U("一二。三"), U("四五") } },
        { "a😀😀", 2, { U("a"), U("😀"), U("😀") } }, // never half a surrogate pair
    };
    for (const Case& c : cases) {
        const QString text = U(c.text);
        const std::vector<TextPiece> pieces = CutIntoPieces(text, c.maxChars);
        EXPECT_EQ(PieceTexts(text, pieces), c.pieces) << c.text;
        // Every case must also rejoin to exactly the input, line breaks included.
        EXPECT_EQ(Rejoined(text, pieces), text) << c.text;
    }
}

TEST(CutIntoPieces, OnlyPiecesAfterTheFirstOfALineContinueIt)
{
    // Ten x's, a line break and three y's, cut at 4, give xxxx, xxxx and xx, all on one line, then
    // yyy starting a new line: four pieces.
    const QString text = QString(10, u'x') + u'\n' + QString(3, u'y');
    const std::vector<TextPiece> pieces = CutIntoPieces(text, 4);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_FALSE(pieces[0].continuesLine);
    EXPECT_TRUE(pieces[1].continuesLine);
    EXPECT_TRUE(pieces[2].continuesLine);
    EXPECT_FALSE(pieces[3].continuesLine);
}

// Texts of about 500 KB in the shapes a book summary takes.
struct Shape
{
    const char* name;
    QString text;
};

std::vector<Shape> LongShapes()
{
    // 250 × 1024 = 256,000 UTF-16 characters, about 500 KB. The ASCII line is twice as long.
    constexpr int kChars = 250 * 1024;
    QString chinese;
    QString lines;
    QString spaced;
    for (int i = 0; i < kChars; ++i) {
        // Every 37th character is a comma and every 6th a space, so these lines have break places
        // at a steady spacing.
        chinese += i % 37 == 36 ? u'，' : u'书';
        spaced += i % 6 == 5 ? u' ' : u'w';
    }
    // Short lines are appended until the text reaches kChars, so it may overshoot by part of one
    // line.
    while (lines.size() < kChars)
        lines += U("一行短短的字\n");
    return {
        { "one unbroken line of ASCII letters", QString(2 * kChars, u'a') },
        { "one line of Chinese", chinese },
        { "one line of English words", spaced },
        { "one line of ellipses, no break place", QString(kChars, u'…') },
        { "short lines", lines },
        { "empty lines", QString(kChars, u'\n') },
    };
}

TEST(TLongTextView, TextsOfAnyShape_showInBoundedBlocksAndCopyAsTheyWere)
{
    for (const Shape& shape : LongShapes()) {
        SCOPED_TRACE(shape.name);
        TLongTextView view;
        view.resize(330, 300);
        view.SetText(shape.text);
        view.show();
        // The view must be exposed before grabbing, so the blocks are laid out at its real size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_FALSE(view.grab().isNull());
        for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
            // block.length() counts the block separator, hence the minus one.
            if (block.length() - 1 > TLongTextView::kMaxBlockChars) {
                ADD_FAILURE() << "a block of " << block.length() - 1 << " characters";
                break;
            }
        }
        // A plain comparison keeps a half-megabyte string out of the failure message.
        EXPECT_TRUE(view.Text() == shape.text) << "the text differs";
        // A narrower window lays the shown blocks out again.
        view.resize(200, 300);
        EXPECT_FALSE(view.grab().isNull());

        // The clipboard is cleared first, so an earlier copy cannot make a failed copy pass.
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QApplication::clipboard()->text() == shape.text) << "the copy differs";
    }
}

TEST(TLongTextView, ASelectionAcrossThePlaceWhereALineWasCut_copiesTheLineWhole)
{
    // This line is 100 characters over the block limit, so the view must split it.
    const QString line = QString(TLongTextView::kMaxBlockChars + 100, u'b');
    TLongTextView view;
    view.SetText(U("甲\r\n") + line + U("\r\n乙"));
    // Four blocks: 甲, the two parts of the long line, and 乙. Text gives back \n where the input
    // had \r\n.
    EXPECT_EQ(view.document()->blockCount(), 4);
    EXPECT_EQ(view.Text(), U("甲\n") + line + U("\n乙"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // From the start of the long line to the end of the text (a read-only view selects by the
    // mouse alone, which would have to scroll), then the copy key.
    QTextCursor selection(view.document());
    // Position 2 is just past 甲 and its block separator, at the start of the long line.
    selection.setPosition(2);
    selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // The copy holds the long line with no break where it was cut.
    EXPECT_EQ(QApplication::clipboard()->text(), line + U("\n乙"));
}

} // namespace
