#pragma once

// Editor: the page editor of step 2. Shows one text page with line numbers ("?" for lines past
// the page grid), a right-edge line at the grid's characters per line, and a colour for its
// state: tooltip colour unchanged, window colour once changed, button face when read-only.

#include "actioncollection.h"
#include "ansistring.h"

#include <QTextEdit>

class QAction;
struct TTavioSet;

// The editor font "使用实际字体" asks for: the book font, or 宋体 11 regular when off.
QFont EditorFontFor(const TTavioSet& settings, bool actualFont);

class TPageEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit TPageEditor(QWidget* parent = nullptr);

    // L and N of the last paging; L 0 means no grid is known yet (no line is marked).
    void SetGrid(int linesPerPage, int charsPerLine);
    int LinesPerPage() const { return m_linesPerPage; }
    int CharsPerLine() const { return m_charsPerLine; }

    // Shows a page text: unmodified, caret at the start, editable unless locked or not editable
    // (a page without a stored text has nowhere to keep edits).
    void LoadPage(const AnsiString& text, bool editable);
    void ClearPage();
    // The text as page texts hold it: GBK, lines joined by CR LF; *replaced (when given) tells
    // whether a character GBK lacks became "?".
    AnsiString PageText(bool* replaced = nullptr) const;
    int LineCount() const;
    // Deletes the last lines until L remain and keeps the caret within the text.
    void CutToLinesPerPage();
    // "禁止修改".
    void SetLocked(bool locked);
    bool Locked() const { return m_locked; }
    // Clears the modified state (after the text was written back).
    void MarkSaved();

    // Selects the bytes [pos, pos + length) of the shown page text.
    void SelectBytes(qsizetype pos, qsizetype length);

    // What the gutter shows for 1-based line.
    QString LineNumberText(int line) const;
    // The surplus warning for the text now shown, or empty.
    QString SurplusMessage() const;
    // x of the right-edge line in viewport coordinates.
    int RightEdgeX() const;
    // The state colour now in use.
    QColor StateColor() const;

    int LineNumberAreaWidth() const;
    void PaintLineNumbers(QPaintEvent* event, QWidget* area);

signals:
    // After every change of the text: the warning to show, empty to hide it.
    void surplusChanged(const QString& message);
    // "设为目录标题" with the selected text, line breaks as CR LF.
    void tocTitleRequested(const QString& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateStateColor();
    void updateGutter();

    void applyLineSpacing();

    QWidget* m_lineNumbers = nullptr;
    // The pop-up menu's commands; tests find them by objectName ("mu_SetIndextitle", ...).
    TActionCollection m_actions { this };
    QAction* UndoAction = nullptr; // 撤销
    QAction* RedoAction = nullptr; // 重做
    QAction* CopyAction = nullptr; // 复制
    QAction* PasteAction = nullptr; // 粘贴
    QAction* SelectAllAction = nullptr; // 全选
    QAction* TocTitleAction = nullptr; // 设为目录标题
    int m_linesPerPage = 0;
    int m_charsPerLine = 0;
    bool m_locked = false;
    bool m_editable = true;
    AnsiString m_loadedText; // the text last loaded, whose bytes SelectBytes counts
};
