#pragma once

#include "qvhotbutton.h"

#include <QColor>
#include <QRect>
#include <QWidget>

#include <functional>

// System commands of the sizing zones, numbered as the window system numbers them: SC_SIZE plus
// the zone (1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left,
// 8 bottom-right, 9 move); SC_SIZE alone inside a panel that cannot move.
inline constexpr int SC_SIZE = 61440;
inline constexpr int kPanelSizingMargin = 10;

// The command of the zone under (x, y) of a panel of size (w, h).
int QvPanelZoneCommand(int x, int y, int w, int h, bool canMoving);
Qt::CursorShape QvPanelZoneCursor(int command);

// Gradient stops as the panel draws them: (0, start), (1 - blend, start + blend * (end - start)),
// (1, end). The blend is clamped to 0..1; NaN counts as 0.
double ClampGradientBlend(double blend);

// A panel painted with a two-colour gradient and an anti-aliased caption; with CanSizing its edges
// and corners size it and, with CanMoving too, dragging inside moves it within its parent.
class TQvPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TQvPanel(QWidget* parent = nullptr);

    bool GradientFill() const { return m_gradientFill; }
    void SetGradientFill(bool on);
    QColor GradientColor1() const { return m_color1; }
    void SetGradientColor1(const QColor& color);
    QColor GradientColor2() const { return m_color2; }
    void SetGradientColor2(const QColor& color);
    TDrawdirection GradientDirect() const { return m_direct; }
    void SetGradientDirect(TDrawdirection direction);
    double GradientBlend() const { return m_blend; }
    void SetGradientBlend(double blend);
    bool AntiAliasFont() const { return m_antiAlias; }
    void SetAntiAliasFont(bool on);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    bool CanSizing() const { return m_canSizing; }
    void SetCanSizing(bool on) { m_canSizing = on; }
    bool CanMoving() const { return m_canMoving; }
    void SetCanMoving(bool on) { m_canMoving = on; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);

    // Kept for the windows that set them; they change nothing on screen.
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool TransparentColor = false;
    int TransparentColorValue = 0;

    // Replaces the handler that runs when the mouse leaves the panel.
    void SetOnMouseLeave(std::function<void()> handler) { m_onLeave = std::move(handler); }

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    // A sizing or moving command started by dragging with the left button.
    void SizingCommand(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followDrag(QPoint globalPos);

    bool m_gradientFill = true;
    QColor m_color1;
    QColor m_color2 = QColor(255, 0, 0);
    TDrawdirection m_direct = ddDown;
    double m_blend = 0.5;
    bool m_antiAlias = true;
    int m_borderWidth = 0;
    bool m_canSizing = false;
    bool m_canMoving = false;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QColor m_fontColor;
    std::function<void()> m_onLeave;

    QPoint m_pressLocal;
    QPoint m_pressGlobal;
    int m_dragCommand = 0; // 0: no drag under way
    QPoint m_dragStartGlobal;
    QRect m_dragStartGeometry;
};
