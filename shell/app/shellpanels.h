#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;

// The painted panels of the shell's main window.

// A tool bar's background: with a skin, the skin's DrawToolbar gradient from the back colour to
// white (1 and 4 top to bottom, 2 bottom to top, 3 left to right; others nothing); without one,
// the window's own background.
class TToolbarPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TToolbarPanel(QWidget* parent = nullptr);
    void SetSkin(bool skinned, const QColor& backColor, int drawToolbar);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_skinned = false;
    QColor m_back;
    int m_draw = 0;
};

// The left column: without a picture a gradient from white down to the button-shadow colour;
// with the skin's main-column picture placed by its scale (0 top, 1 centred, 2 bottom,
// 3 stretched, 4 tiled).
class TColumnPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TColumnPanel(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture, int scale);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    int m_scale = 0;
};

// The white box at the foot of the column: the maker's icon with a light that sweeps over it;
// a click opens the maker's home page.
class TAdPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TAdPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_icon;
    QTimer* m_timer = nullptr;
    int m_frame = 0;
};
