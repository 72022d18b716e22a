#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

enum TNcSkinBarStyle { nbsNone, nbsAngle, nbsRound };

// A painted bar with an optional frame and a one-line caption, coloured by the owner (the main
// window template colours it from the skin).
class TNcSkinBar : public QWidget
{
    Q_OBJECT
public:
    explicit TNcSkinBar(QWidget* parent = nullptr, const QString& name = QStringLiteral("NcSkinBar"));

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    TNcSkinBarStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TNcSkinBarStyle style);
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& color);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);

    // Runs first on every paint, before the frame and the caption.
    std::function<void(TNcSkinBar* sender, QPainter& painter)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_color;
    TNcSkinBarStyle m_borderStyle = nbsRound;
    QColor m_borderColor;
    QColor m_fontColor;
};

// The status line of the main windows: 24 pixels high, at the bottom of its parent (the parent's
// layout places it when the parent has one).
class TNcSkinInfoBar : public TNcSkinBar
{
    Q_OBJECT
public:
    explicit TNcSkinInfoBar(QWidget* parent = nullptr, const QString& name = QStringLiteral("NcSkinInfoBar"));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void alignToParentBottom();
};
