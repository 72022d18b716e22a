#pragma once

// The widgets the reader lays out around the page box: the wallpaper behind the book, the stacked
// page edges at its sides, and the navigation panel with the page number, the slider and the
// zoom box.

#include <QImage>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

// pb_bk: the wallpaper bitmap at (0, 0), only in full-window mode.
class TWallpaperBox : public QWidget
{
public:
    explicit TWallpaperBox(QWidget* parent);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    std::function<void()> onPress;
    std::function<void(QPoint globalPos)> onMenu; // right-button release
    std::function<void()> onMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
};

// pb_leftEdge / pb_RightEdge: the picture of the page edges at one level, stretched over the
// strip; the right strip darkens towards its outer side when it is wider than 10 pixels.
class TEdgeStrip : public QWidget
{
public:
    TEdgeStrip(QWidget* parent, bool right);
    void setPicture(const QImage& picture);
    bool right() const { return m_right; }
    // The page a point names, or nothing to say (no book, no width).
    std::function<int(int x)> targetAt;
    std::function<void(int target)> onClick; // left button
    std::function<void(QPoint globalPos)> onMenu; // right button
    std::function<void()> onPress; // any button: panels away, focus back
    std::function<bool()> busy; // a page corner is hovered or dragged
    bool hintsOn = true; // off while reading aloud
    int target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_right;
    QImage m_picture;
    int m_target = 0;
};

// pnl_ToolbarBook: page box edt_page with the count lab_pagecount, the slider slider_page, and
// the zoom box Cmb_Zoom between the buttons SpeedButton1 (smaller) and SpeedButton2 (larger).
class TBookToolbar : public QWidget
{
public:
    explicit TBookToolbar(QWidget* parent);
    QLineEdit* edt_page = nullptr;
    QLabel* lab_pagecount = nullptr;
    QSlider* slider_page = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* Cmb_Zoom = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    // ShowPageNumber: the box, the count and the slider, without feeding back a page change.
    void ShowPageNumber(const QString& boxText, const QString& countText, int sliderValue);
    // The zoom item showing percent, without running the choice.
    void SelectZoomItem(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
