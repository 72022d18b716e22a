/*
 * A plain-text editor for one page with a line-number gutter on its left. LoadPage takes the page
 * as AnsiString, and PageText gives it back with CRLF line ends. SetGrid sets the lines per page
 * and characters per line. From these the editor marks extra lines with "?", draws a grey
 * right-edge line and reports the surplus through surplusChanged. The background colour shows the
 * state: read-only, modified or unmodified. The context menu is built from m_actions, and its last
 * command sends the selection out through tocTitleRequested.
 */
#include "pageeditor.h"

#include "fonts.h"
#include "pagefind.h"
#include "settings.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {

// Tab stops fall every 8 columns.
constexpr int kTabWidth = 8;
constexpr int kExtraLineSpacing = 8; // pixels between lines

// The gutter takes its width and its painting from the editor, so all the line-number logic stays
// in TPageEditor.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(TPageEditor* editor)
        : QWidget(editor)
        , m_editor(editor)
    {
    }
    QSize sizeHint() const override { return QSize(m_editor->LineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->PaintLineNumbers(event, this); }

private:
    TPageEditor* m_editor;
};

} // namespace

// With actualFont false the editor uses the default Chinese font at 11 points. Otherwise the
// maker's font is used, with its size clamped to 6 to 72, so a stored 100 gives 72 and 0 gives 6.
QFont EditorFontFor(const TTavioSet& settings, bool actualFont)
{
    if (!actualFont) {
        QFont font(ResolveFontFamily(DefaultChineseFontName()));
        font.setPointSize(11);
        return font;
    }
    QFont font(ResolveFontFamily(GetExistingFontName(FromAnsi(settings.MakerFontname))));
    font.setPointSize(std::clamp(int(settings.Makerfontsize), 6, 72));
    font.setBold(settings.Makerfontbold);
    return font;
}

TPageEditor::TPageEditor(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("Editor"));
    setFrameShape(QFrame::NoFrame);
    // Without wrapping, each block is exactly one visible line, which LineCount, the gutter and
    // the page grid rely on.
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    m_lineNumbers = new LineNumberArea(this);

    // The pop-up menu's commands.
    m_actions.Add({
        { "AUndo", QStringLiteral("撤销"), {}, {}, [this] { undo(); }, &UndoAction },
        { "ARedo", QStringLiteral("重做"), {}, {}, [this] { redo(); }, &RedoAction },
        { "ACopy", QStringLiteral("复制"), {}, {}, [this] { copy(); }, &CopyAction },
        { "APaste", QStringLiteral("粘贴"), {}, {}, [this] { paste(); }, &PasteAction },
        { "ASelectAll", QStringLiteral("全选"), {}, {}, [this] { selectAll(); }, &SelectAllAction },
        { "mu_SetIndextitle", QStringLiteral("设为目录标题"), {}, {},
            [this] {
                QString selection = textCursor().selectedText();
                // selectedText separates paragraphs with U+2029; CRLF makes the title use the same
                // line ends as PageText.
                selection.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
                emit tocTitleRequested(selection);
            },
            &TocTitleAction },
    });

    // The gutter width depends on the number of digits in the line count, so it is refitted
    // whenever blocks are added or removed.
    connect(document(), &QTextDocument::blockCountChanged, this, [this] { updateGutter(); });
    connect(
        verticalScrollBar(), &QScrollBar::valueChanged, m_lineNumbers, [this] { m_lineNumbers->update(); });
    // Any edit can change the surplus, the gutter numbers and the modified colour.
    connect(this, &QTextEdit::textChanged, this, [this] {
        m_lineNumbers->update();
        updateStateColor();
        emit surplusChanged(SurplusMessage());
    });
    connect(document(), &QTextDocument::modificationChanged, this, [this] { updateStateColor(); });
    updateGutter();
    updateStateColor();
}

void TPageEditor::SetGrid(int linesPerPage, int charsPerLine)
{
    // Zero, which negative values also become, means no grid: no line cutting, no "?" numbers and
    // no right edge.
    m_linesPerPage = std::max(0, linesPerPage);
    m_charsPerLine = std::max(0, charsPerLine);
    m_lineNumbers->update();
    viewport()->update();
    emit surplusChanged(SurplusMessage());
}

void TPageEditor::LoadPage(const AnsiString& text, bool editable)
{
    // The loaded bytes are kept so that SelectBytes can map byte offsets from the page file onto
    // editor positions.
    m_loadedText = text;
    m_editable = editable;
    setReadOnly(m_locked || !m_editable);
    setPlainText(FromAnsi(text));
    applyLineSpacing();
    // Clearing the undo stacks keeps undo from reaching back into the previous page.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
    updateStateColor();
}

void TPageEditor::applyLineSpacing()
{
    // New lines take the format of the line they are split from, so the spacing carries on.
    QTextCursor all(document());
    // The block format is merged into every block after the text is set, so each loaded line gets
    // the spacing.
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(kExtraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spacing);
}

int TPageEditor::LineCount() const
{
    // Lines equal blocks because wrapping is off; an empty document still counts as 1.
    return document()->blockCount();
}

void TPageEditor::ClearPage()
{
    // An empty page is shown read-only.
    LoadPage(AnsiString(), false);
}

AnsiString TPageEditor::PageText(bool* replaced) const
{
    QString text = toPlainText();
    // toPlainText separates lines with \n; the page text uses CRLF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToAnsi(text, replaced);
}

void TPageEditor::CutToLinesPerPage()
{
    if (m_linesPerPage <= 0 || LineCount() <= m_linesPerPage)
        return;
    QTextCursor cursor(document()->findBlockByNumber(m_linesPerPage - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextCursor caret = textCursor();
    // characterCount includes the closing paragraph separator, so the last valid caret position is
    // one less.
    if (caret.position() > document()->characterCount() - 1)
        caret.setPosition(document()->characterCount() - 1);
    setTextCursor(caret);
    ensureCursorVisible();
}

void TPageEditor::SetLocked(bool locked)
{
    m_locked = locked;
    setReadOnly(m_locked || !m_editable);
    updateStateColor();
}

void TPageEditor::MarkSaved()
{
    // After saving, byte offsets refer to the saved text, so SelectBytes maps them against it.
    m_loadedText = PageText();
    document()->setModified(false);
    updateStateColor();
}

void TPageEditor::SelectBytes(qsizetype pos, qsizetype length)
{
    const int start = EditorOffsetOfByte(m_loadedText, pos);
    const int end = EditorOffsetOfByte(m_loadedText, pos + length);
    QTextCursor cursor(document());
    // Offsets past the text are clamped, so an out-of-range match selects up to the end.
    const int last = document()->characterCount() - 1;
    cursor.setPosition(std::min(start, last));
    cursor.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString TPageEditor::LineNumberText(int line) const
{
    if (m_linesPerPage > 0 && line > m_linesPerPage)
        return QStringLiteral("?");
    return QString::number(line);
}

QString TPageEditor::SurplusMessage() const
{
    return SurplusLineMessage(LineCount(), m_linesPerPage);
}

int TPageEditor::RightEdgeX() const
{
    // The layout adds up fractional advances: a whole-pixel advance would put the edge up to half
    // a pixel per character short, through the last character of a full line.
    const double half = QFontMetricsF(font()).horizontalAdvance(QChar(0x771F)) / 2.0; // 真
    // The grid counts half-width characters: with a 14-pixel advance and 40 characters per line,
    // the edge sits at 280 plus the margin, minus the scroll offset.
    return int(
        std::ceil(-horizontalScrollBar()->value() + document()->documentMargin() + m_charsPerLine * half));
}

QColor TPageEditor::StateColor() const
{
    return palette().color(QPalette::Base);
}

void TPageEditor::updateStateColor()
{
    QPalette p = palette();
    // Colours come from a default palette, not from the widget's own, so the colour always
    // reflects the current state only.
    const QPalette standard = QPalette();
    QColor colour;
    if (isReadOnly())
        colour = standard.color(QPalette::Button);
    else if (document()->isModified())
        colour = standard.color(QPalette::Base);
    else
        colour = standard.color(QPalette::ToolTipBase);
    // The palette is set only when the colour changes, which avoids a repaint on every keystroke.
    if (p.color(QPalette::Base) != colour) {
        p.setColor(QPalette::Base, colour);
        setPalette(p);
    }
}

int TPageEditor::LineNumberAreaWidth() const
{
    int digits = 1;
    for (int max = std::max(1, LineCount()); max >= 10; max /= 10)
        ++digits;
    // At least three digits are reserved: 1234 lines give 4 digits, so the width is 6 plus 4
    // advances of '9'.
    digits = std::max(3, digits);
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TPageEditor::updateGutter()
{
    // The viewport margin frees the strip at the left, and the gutter widget is placed over it.
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
    const QRect r = contentsRect();
    m_lineNumbers->setGeometry(QRect(r.left(), r.top(), LineNumberAreaWidth(), r.height()));
}

void TPageEditor::PaintLineNumbers(QPaintEvent* event, QWidget* area)
{
    QPainter painter(area);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    // The 3 pixels taken off leave a gap between the numbers and the text.
    const int width = area->width() - 3;
    const int scrolled = verticalScrollBar()->value();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        // Block positions are in document coordinates; subtracting the scroll value turns them
        // into gutter coordinates.
        const int top = int(box.top()) - scrolled;
        // Blocks are in order from the top, so the first one below the dirty area ends the loop.
        if (top > event->rect().bottom())
            break;
        if (top + int(box.height()) < event->rect().top())
            continue;
        painter.drawText(
            0, top, width, fontMetrics().height(), Qt::AlignRight, LineNumberText(block.blockNumber() + 1));
    }
}

void TPageEditor::paintEvent(QPaintEvent* event)
{
    // The edge is drawn after the base paint so that it lies on top of the text.
    QTextEdit::paintEvent(event);
    if (m_charsPerLine <= 0)
        return;
    QPainter painter(viewport());
    painter.setPen(QColor(192, 192, 192));
    const int x = RightEdgeX();
    painter.drawLine(x, 0, x, viewport()->height());
}

void TPageEditor::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // A resize changes contentsRect, so the gutter's height and place are set again.
    updateGutter();
}

void TPageEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // The enabled states are worked out each time the menu opens, from the current selection, undo
    // stacks, clipboard and read-only state.
    m_actions.ApplyEnabled({
        { "AUndo", !isReadOnly() && document()->isUndoAvailable() },
        { "ARedo", !isReadOnly() && document()->isRedoAvailable() },
        { "ACopy", textCursor().hasSelection() },
        { "APaste", !isReadOnly() && canPaste() },
        { "mu_SetIndextitle", textCursor().hasSelection() },
    });
    QMenu menu(this);
    menu.addActions({ UndoAction, RedoAction });
    menu.addSeparator();
    menu.addActions({ CopyAction, PasteAction, SelectAllAction });
    menu.addSeparator();
    menu.addAction(TocTitleAction);
    menu.exec(event->globalPos());
}

void TPageEditor::keyPressEvent(QKeyEvent* event)
{
    // Tabs become blanks up to the next tab stop.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !isReadOnly()) {
        const int column = textCursor().positionInBlock();
        // A caret at column 3 gets 5 blanks and lands on column 8. Shifted tabs and read-only
        // editors go to the default handling.
        insertPlainText(QString(kTabWidth - column % kTabWidth, QLatin1Char(' ')));
        return;
    }
    QTextEdit::keyPressEvent(event);
}
