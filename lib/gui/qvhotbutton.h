#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <QAction>
#include <QMenu>
class QShortcut;

enum TAlignMode { amNone, amVertical, amhorizontal };
enum TGlyphLayout { ilLeft, ilTop };
enum TDrawdirection { ddUp, ddDown, ddLeft, ddRight };
enum THotFlat { hfTransParent, hfTranslucent, hfGradient };
enum THotBorderStyle { bsNone, bsSingle, bsSingleRound };
// The parts of the hot font that do not follow the normal font.
enum THotFontEffect { hfName = 1, hfSize = 2, hfColor = 4, hfstyle = 8 };
using THotFontEffects = int;

// Where the glyph and the caption go and how big the button wants to be.
struct THotButtonLayout
{
    int gx = 0, gy = 0; // glyph
    int cx = 0, cy = 0; // caption
    QSize preferred;
};
// glyph: the glyph in use (hot glyph while hot); text: the caption's extent (empty when the
// caption is not shown); button: the current size. Halvings truncate.
THotButtonLayout LayoutHotButton(
    QSize glyph, QSize text, QSize button, bool forceLeft, int forceLeftEdge, TGlyphLayout layout);

// How far in from the corners the two tones of the rounded border meet: the nearest integer (halves
// to even) to radius * (1 - cos 45 degrees), plus 1. Negative radii count as 0.
int HotBorderSplit(int radius);

// The flat toolbar button: only glyph and caption until the mouse enters, then a translucent or
// gradient wash of HotColor, a raised border and the hot font; sunken while the left button is
// held. A drop-down menu, when set, opens instead of a click.
class TCustomQvHotButton : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomQvHotButton(QWidget* parent = nullptr);
    ~TCustomQvHotButton() override;

    // The text the caption shows (the caption with "&" marking the accelerator).
    virtual QString GetCaptionText() const { return m_caption; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool Autosize() const { return m_autosize; }
    void SetAutosize(bool on);
    TAlignMode AutoAlign() const { return m_autoAlign; }
    void SetAutoAlign(TAlignMode mode);
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool on);
    bool IsTransparent() const { return m_transparent; }
    void SetIsTransparent(bool on);
    quint8 Alpha() const { return m_alpha; }
    void SetAlpha(quint8 value);
    quint8 Alpha_Dark() const { return m_alphaDark; }
    void SetAlpha_Dark(quint8 value);
    quint8 AlphaGradient() const { return m_alphaGradient; }
    void SetAlphaGradient(quint8 value);
    quint8 AlphaGradient_Dark() const { return m_alphaGradientDark; }
    void SetAlphaGradient_Dark(quint8 value);
    int LayoutForceLeftEdge() const { return m_forceLeftEdge; }
    void SetLayoutForceLeftEdge(int edge);
    QImage ButtonGlyph() const { return m_glyph; }
    void SetButtonGlyph(const QImage& glyph);
    QImage ButtonHotGlyph() const { return m_hotGlyph; }
    void SetButtonHotGlyph(const QImage& glyph);
    TGlyphLayout GlyphLayout() const { return m_glyphLayout; }
    void SetGlyphLayout(TGlyphLayout layout);
    // Invalid: each glyph's own bottom-left pixel is its transparent colour.
    QColor GlyphTransparentColor() const { return m_transparentColor; }
    void SetGlyphTransparentColor(const QColor& color);
    bool LayoutForceLeft() const { return m_forceLeft; }
    void SetLayoutForceLeft(bool on);
    TDrawdirection GradientDirect() const { return m_gradientDirect; }
    void SetGradientDirect(TDrawdirection direction);
    THotFlat HotFlat() const { return m_hotFlat; }
    void SetHotFlat(THotFlat flat);
    THotBorderStyle HotBorderStyle() const { return m_hotBorderStyle; }
    void SetHotBorderStyle(THotBorderStyle style);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool on);
    QFont HotFont() const { return m_hotFont; }
    void SetHotFont(const QFont& font);
    QColor HotFontColor() const { return m_hotFontColor; }
    void SetHotFontColor(const QColor& color);
    THotFontEffects HotFontEffects() const { return m_hotFontEffects; }
    void SetHotFontEffects(THotFontEffects effects);
    int HotBorderRoundValue() const { return m_roundValue; }
    void SetHotBorderRoundValue(int value);
    QColor HotColor() const { return m_hotColor; }
    void SetHotColor(const QColor& color);
    QMenu* DropdownPopupMenu() const { return m_menu; }
    void SetDropdownPopupMenu(QMenu* menu);
    bool ShowGlyph() const { return m_showGlyph; }
    void SetShowGlyph(bool on);
    bool UseSkinColor() const { return m_useSkinColor; }
    void SetUseSkinColor(bool on);
    // The caption's colour; Color is the fill used when not transparent.
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    // Caption, enabled state and click follow the action.
    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);

    bool Hot() const { return m_hot; }
    bool Pressed() const { return m_pressed; }
    THotButtonLayout CurrentLayout() const;

    QSize sizeHint() const override;

signals:
    void clicked();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncHotFont();
    void autosizeStep();
    void rebuildShortcut();
    void drawBorder(QPainter& painter, bool sunken) const;
    QImage keyedGlyph(const QImage& glyph) const;
    void actionChanged();

    QString m_caption;
    bool m_autosize = false;
    TAlignMode m_autoAlign = amNone;
    QPointer<QWidget> m_focusControl;
    bool m_showAccelChar = true;
    bool m_transparent = true;
    quint8 m_alpha = 50;
    quint8 m_alphaDark = 100;
    quint8 m_alphaGradient = 100;
    quint8 m_alphaGradientDark = 200;
    int m_forceLeftEdge = 4;
    QImage m_glyph;
    QImage m_hotGlyph;
    TGlyphLayout m_glyphLayout = ilTop;
    QColor m_transparentColor;
    bool m_forceLeft = true;
    TDrawdirection m_gradientDirect = ddDown;
    THotFlat m_hotFlat = hfGradient;
    THotBorderStyle m_hotBorderStyle = bsSingle;
    bool m_showCaption = true;
    QFont m_hotFont;
    QColor m_hotFontColor;
    THotFontEffects m_hotFontEffects = hfstyle;
    int m_roundValue = 8;
    QColor m_hotColor = QColor(255, 255, 255);
    QPointer<QMenu> m_menu;
    bool m_showGlyph = true;
    bool m_useSkinColor = false;
    QColor m_fontColor;
    QColor m_color;
    QPointer<QAction> m_action;
    QShortcut* m_shortcut = nullptr;
    bool m_hot = false;
    bool m_pressed = false;
};

class TQvHotButton : public TCustomQvHotButton
{
    Q_OBJECT
public:
    explicit TQvHotButton(QWidget* parent = nullptr);
};
