#pragma once

// The single-page roll view: the page picture at the offsets (ox, oy) over black, dragged with
// the mouse and scrolled by the arrow keys, the offsets clamped so the picture never leaves more
// of the view than it must.

#include <QImage>
#include <QPoint>
#include <QWidget>

class TRollView : public QWidget
{
    Q_OBJECT
public:
    explicit TRollView(QWidget* parent = nullptr);

    // ShowRollPage: a new picture, shown from its top.
    void ShowRollPage(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    QPoint offset() const { return m_offset; }
    // Up (direction -1) moves the picture down by pixels, Down (+1) up.
    void ScrollRollView(int direction, int pixels = 50);

signals:
    void doubleClicked(); // turns to the next page
    void pressed(); // hides the panels over the view and takes the focus back

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MoveBy(QPoint delta);

    QImage m_picture;
    QPoint m_offset;
    bool m_dragging = false;
    QPoint m_last;
};
