/*
 * Shows long plain text read-only. SetText cuts any line longer than kMaxBlockChars into several
 * blocks and marks the blocks that carry on a line with a user state. Text() and copying go
 * through textBetween, which joins marked blocks back together without the breaks that cutting
 * added.
 */
#include "longtextview.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>

#include <memory>

namespace {

// The user state of a block that carries on the line of the block before it.
constexpr int kContinuesLine = 1;

} // namespace

// Returns one piece per line, or per part of a long line, and the '\n' itself is never inside a
// piece. Because the loop runs while lineStart <= n, "ab\n" gives {0,2} then {3,0}, and an empty
// text gives one empty piece.
std::vector<TextPiece> CutIntoPieces(const QString& text, qsizetype maxChars)
{
    std::vector<TextPiece> pieces;
    const qsizetype n = text.size();
    // At least 2, so that stepping back over a surrogate still leaves a piece of at least one
    // character and the inner loop moves on.
    const qsizetype limit = qMax<qsizetype>(2, maxChars);
    // Made only when some line is long: it reads the whole text.
    std::unique_ptr<QTextBoundaryFinder> breaks;
    qsizetype lineStart = 0;
    while (lineStart <= n) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = n;
        qsizetype from = lineStart;
        bool continues = false;
        // With a limit of 10, a 25-character line with no break opportunities becomes pieces of
        // 10, 10 and 5, and the last two are marked as continuing.
        while (lineEnd - from > limit) {
            if (!breaks)
                breaks = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Line, text);
            qsizetype cut = from + limit;
            breaks->setPosition(cut);
            if (!breaks->isAtBoundary()) {
                const qsizetype before = breaks->toPreviousBoundary();
                // An earlier line-break opportunity is used only if it keeps more than half the
                // limit; otherwise the cut falls at the limit, so pieces do not get tiny.
                if (before > from + limit / 2)
                    cut = before;
            }
            // Keeps a surrogate pair whole by moving it to the next piece.
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            pieces.push_back({ from, cut - from, continues });
            from = cut;
            continues = true;
        }
        pieces.push_back({ from, lineEnd - from, continues });
        lineStart = lineEnd + 1;
    }
    return pieces;
}

TLongTextView::TLongTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TLongTextView::SetText(const QString& source)
{
    QString text = source;
    // CRLF is replaced before a lone CR, so "\r\n" becomes one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const std::vector<TextPiece> pieces = CutIntoPieces(text, kMaxBlockChars);
    QString shown;
    shown.reserve(text.size() + qsizetype(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            shown += u'\n';
        shown += QStringView(text).mid(pieces[i].from, pieces[i].length);
    }
    setPlainText(shown);
    QTextBlock block = document()->firstBlock();
    // Each piece became exactly one block, in the same order, so the pieces and the blocks line
    // up.
    for (const TextPiece& piece : pieces) {
        if (!block.isValid())
            break;
        block.setUserState(piece.continuesLine ? kContinuesLine : 0);
        block = block.next();
    }
}

QString TLongTextView::Text() const
{
    // characterCount counts the last paragraph separator, so minus 1 ends at the last real
    // character.
    return textBetween(0, document()->characterCount() - 1);
}

QMimeData* TLongTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    // Copies through textBetween, so a selection across a cut carries no added break.
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

QString TLongTextView::textBetween(int from, int to) const
{
    QString out;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before this block lies inside the range.
        if (block.position() > from && block.userState() != kContinuesLine)
            out += u'\n';
        // block.length() counts its separator, so the end is clamped to the block's text. A block
        // at 100 of length 11 and the range 95 to 105 give start 0 and end 5.
        const int start = qMax(from, block.position()) - block.position();
        const int end = qMin(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            out += QStringView(block.text()).mid(start, end - start);
    }
    return out;
}
