/*
 * Draws a read-only, non-wrapping text editor with a line-number gutter widget placed in the left
 * viewport margin. The gutter's paintEvent calls back into the editor, which draws one number for
 * each block in view. Block-count changes resize the gutter. Layout updates, scrolling and resizes
 * repaint or re-place it.
 */
#include "textmodeeditor.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

class TLineNumberGutter : public QWidget
{
public:
    explicit TLineNumberGutter(TTextModeEditor* editor)
        : QWidget(editor)
        , m_editor(editor)
    {
    }

protected:
    // PaintGutter is private; the friend declaration lets the gutter call it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_editor->PaintGutter(painter);
    }

private:
    TTextModeEditor* m_editor;
};

TTextModeEditor::TTextModeEditor(QWidget* parent)
    : QTextEdit(parent)
    , m_gutter(new TLineNumberGutter(this))
{
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // More blocks can need more digits, so the width and margin are recomputed.
    connect(document(), &QTextDocument::blockCountChanged, this, [this] { UpdateGutter(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
        [this] { m_gutter->update(); });
    UpdateGutter();
}

int TTextModeEditor::GutterWidth() const
{
    int digits = 1;
    // Counts the decimal digits of the block count, e.g. 1234 gives 4; at least two digit widths
    // are reserved, plus 8 pixels.
    for (int lines = std::max(1, document()->blockCount()); lines >= 10; lines /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void TTextModeEditor::UpdateGutter()
{
    // The margin frees the strip left of the text, and the gutter is laid over exactly that strip.
    setViewportMargins(GutterWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
    m_gutter->update();
}

void TTextModeEditor::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    UpdateGutter();
}

void TTextModeEditor::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    m_gutter->update();
}

int TTextModeEditor::FirstVisibleLine() const
{
    // Block numbers count from 0; the +1 matches the 1-based numbers drawn in the gutter.
    return cursorForPosition(QPoint(0, 0)).blockNumber() + 1;
}

void TTextModeEditor::PaintGutter(QPainter& painter)
{
    // On the page's own light ground, apart from the window's dark colours.
    painter.fillRect(m_gutter->rect(), palette().color(QPalette::Base).darker(108));
    painter.setPen(QColor(112, 112, 112));
    painter.setFont(font());
    const int scroll = verticalScrollBar()->value();
    const int height = m_gutter->height();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // Starts at the block under the viewport's top-left corner and stops at the first block whose
    // top lies below the gutter.
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        // Block rectangles are in document coordinates; subtracting the scroll value puts them in
        // gutter coordinates.
        const QRectF box = layout->blockBoundingRect(block).translated(0, -scroll);
        if (box.top() > height)
            break;
        painter.drawText(QRectF(0, box.top(), m_gutter->width() - 4, box.height()),
            Qt::AlignRight | Qt::AlignTop, QString::number(block.blockNumber() + 1));
    }
}
