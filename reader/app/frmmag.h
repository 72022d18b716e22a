#pragma once

// The whole-book magnifier Tfrm_mag: a small always-on-top thumbnail of the shown spread with a
// frame; dragging the frame shows its part of the spread enlarged over the main window.

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class QActionGroup;
class QMenu;

class Tfrm_mag : public QWidget
{
public:
    // screenWidth sizes the thumbnail (150 pixels on a 1440-pixel screen).
    Tfrm_mag(QWidget* owner, int screenWidth, const QImage& spread);

    // A page change: the thumbnail shows the new spread, the frame stays.
    void setSpread(const QImage& spread);
    const QImage& spread() const { return m_spread; }
    void setFactor(double factor);
    double factor() const { return m_factor; }
    QRect frame() const { return m_frame; }
    QRect source() const { return m_source; }
    bool dragging() const { return m_dragging; }

    // The enlarged view over the main window: shown with the source part while the frame is
    // dragged, hidden when the drag ends or the magnifier closes.
    std::function<void(const QRect& source)> onShowEnlarged;
    std::function<void()> onHideEnlarged;
    QMenu* Pop1 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Recompute();

    QImage m_spread;
    double m_factor = 2;
    QSize m_client;
    QRect m_frame;
    QRect m_source;
    bool m_dragging = false;
    QPoint m_last;
    bool m_manualMove = false;
    QPoint m_moveOffset;
    QActionGroup* m_factors = nullptr;
};
