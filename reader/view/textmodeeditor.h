#pragma once

// The read-only text view of text mode: plain text without wrapping, a vertical scroll bar only,
// and the line numbers in a gutter at its left.

#include <QTextEdit>

class TTextModeEditor : public QTextEdit
{
public:
    explicit TTextModeEditor(QWidget* parent = nullptr);
    int GutterWidth() const;
    // The 1-based number of the first line in view.
    int FirstVisibleLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TLineNumberGutter;
    void UpdateGutter();
    void PaintGutter(QPainter& painter);

    QWidget* m_gutter;
};
