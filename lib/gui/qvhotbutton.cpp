/*
 * Lays out, paints and drives a flat button that lights up while the mouse is over it.
 * LayoutHotButton places the glyph and caption and yields a preferred size. CurrentLayout feeds it
 * the glyph for the present hot state and the measured caption, and autosizeStep resizes the
 * button to that preferred size when the caption, glyph or layout settings change. Enter and leave
 * set the hot flag, and press and release set the pressed flag; paintEvent draws the wash, border,
 * glyph and caption from those two flags. A left release inside the button opens the dropdown menu
 * if one is set, else emits clicked and triggers the bound action.
 */
#include "qvhotbutton.h"

#include "graphics.h"
#include "ncskinform.h"
#include "rounding.h"

#include <QAction>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QColor kGrey(128, 128, 128);

// Works on an RGB copy, so a colour given in another spec still takes the alpha.
QColor WithAlpha(const QColor& colour, int alpha)
{
    QColor c = colour.toRgb();
    c.setAlpha(alpha);
    return c;
}

// Every pixel of the key colour becomes fully transparent.
QImage KeyOut(const QImage& image, QRgb key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only the RGB bits are compared, so the key matches whatever alpha the pixel or key
            // carries. A matching pixel becomes 0, fully transparent black.
            if ((row[x] & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                row[x] = 0;
        }
    }
    return out;
}

} // namespace

THotButtonLayout LayoutHotButton(
    QSize glyph, QSize text, QSize button, bool forceLeft, int forceLeftEdge, TGlyphLayout layout)
{
    const int gw = glyph.width();
    const int gh = glyph.height();
    // The 2-pixel gap between glyph and text exists only when there is a glyph.
    const int g = gw > 0 ? 2 : 0;
    const int tw = text.width();
    const int th = text.height();
    const int w = button.width();
    const int h = button.height();
    THotButtonLayout l;
    // Forced left puts the glyph at the given edge and the text right after it, both centred
    // vertically. Example: edge 4, a 16x16 glyph, 40x14 text and a 70x24 button give the glyph at
    // (4, 4), the text at (22, 5) and a preferred size of 66x24.
    if (forceLeft) {
        l.gx = forceLeftEdge;
        l.gy = (h - gh) / 2;
        l.cx = gw + forceLeftEdge + g;
        l.cy = (h - th) / 2;
        l.preferred = QSize(l.cx + tw + 4, std::max(gh, th) + 8);
    } else if (layout == ilTop) {
        l.gx = (w - gw) / 2;
        l.gy = (h - gh - g - th) / 2;
        l.cx = (w - tw) / 2;
        l.cy = gh + g + l.gy;
        l.preferred = QSize(std::max(gw, tw) + 8, gh + g + th + 8);
    } else {
        l.gx = (w - gw - tw - g) / 2;
        l.gy = (h - gh) / 2;
        l.cx = gw + l.gx + g;
        l.cy = (h - th) / 2;
        l.preferred = QSize(gw + g + tw + 8, std::max(gh, th) + 8);
    }
    return l;
}

int HotBorderSplit(int radius)
{
    // Negative radii count as 0. The result is how far the rounded corner's 45-degree point lies
    // in from each edge, plus one. Radius 8 gives 8 * (1 - cos 45°) ≈ 2.34, which rounds to 2, so
    // the result is 3; radius 0 gives 1.
    const double r = std::max(0, radius);
    return RoundHalfEven(r * (1.0 - std::cos(M_PI / 4.0))) + 1;
}

TCustomQvHotButton::TCustomQvHotButton(QWidget* parent)
    : QWidget(parent)
{
    resize(70, 24);
    // The hot font starts as the normal font underlined, and the hot text colour starts as the
    // normal text colour.
    m_fontColor = palette().color(QPalette::ButtonText);
    m_color = palette().color(QPalette::Button);
    m_hotFont = font();
    m_hotFont.setUnderline(true);
    m_hotFontColor = m_fontColor;
}

TCustomQvHotButton::~TCustomQvHotButton() = default;

void TCustomQvHotButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    rebuildShortcut();
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetAutosize(bool on)
{
    m_autosize = on;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetAutoAlign(TAlignMode mode)
{
    m_autoAlign = mode;
    // Horizontal alignment moves the button to one past the right edge of the nearest same-class
    // sibling lying wholly to its left, at that sibling's top. Other modes only store the value.
    if (mode != amhorizontal || !parentWidget())
        return;
    const QWidget* best = nullptr;
    int bestRight = 0;
    const QObjectList siblings = parentWidget()->children();
    for (QObject* o : siblings) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only siblings whose most derived class name equals this one's count.
        if (!w || w == this || std::strcmp(w->metaObject()->className(), metaObject()->className()) != 0)
            continue;
        const int right = w->x() + w->width();
        if (right < x() && (!best || right > bestRight)) {
            best = w;
            bestRight = right;
        }
    }
    if (best)
        move(bestRight + 1, best->y());
}

void TCustomQvHotButton::SetFocusControl(QWidget* control)
{
    m_focusControl = control;
    rebuildShortcut();
}

void TCustomQvHotButton::SetShowAccelChar(bool on)
{
    m_showAccelChar = on;
    rebuildShortcut();
    update();
}

void TCustomQvHotButton::SetIsTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TCustomQvHotButton::SetAlpha(quint8 value)
{
    m_alpha = value;
    // Setting the base alpha also resets the pressed alpha to twice its value, capped at 255: 100
    // gives 200, and 150 gives 255. Call SetAlpha_Dark afterwards to choose a different pressed
    // alpha.
    m_alphaDark = quint8(std::min(2 * int(value), 255));
    update();
}

void TCustomQvHotButton::SetAlpha_Dark(quint8 value)
{
    m_alphaDark = value;
    update();
}

void TCustomQvHotButton::SetAlphaGradient(quint8 value)
{
    m_alphaGradient = value;
    // Same doubling rule as SetAlpha: the pressed gradient alpha becomes twice the value, capped
    // at 255.
    m_alphaGradientDark = quint8(std::min(2 * int(value), 255));
    update();
}

void TCustomQvHotButton::SetAlphaGradient_Dark(quint8 value)
{
    m_alphaGradientDark = value;
    update();
}

void TCustomQvHotButton::SetLayoutForceLeftEdge(int edge)
{
    m_forceLeftEdge = edge;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetButtonGlyph(const QImage& glyph)
{
    m_glyph = glyph;
    // The normal glyph also becomes the hot one only while no hot glyph exists. Once a hot glyph
    // is set, later normal glyphs leave it alone.
    if (m_hotGlyph.isNull())
        m_hotGlyph = glyph;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetButtonHotGlyph(const QImage& glyph)
{
    m_hotGlyph = glyph;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetGlyphLayout(TGlyphLayout layout)
{
    m_glyphLayout = layout;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetGlyphTransparentColor(const QColor& color)
{
    m_transparentColor = color;
    update();
}

void TCustomQvHotButton::SetLayoutForceLeft(bool on)
{
    m_forceLeft = on;
    autosizeStep();
    update();
}

void TCustomQvHotButton::SetGradientDirect(TDrawdirection direction)
{
    m_gradientDirect = direction;
    update();
}

void TCustomQvHotButton::SetHotFlat(THotFlat flat)
{
    m_hotFlat = flat;
    update();
}

void TCustomQvHotButton::SetHotBorderStyle(THotBorderStyle style)
{
    m_hotBorderStyle = style;
    update();
}

void TCustomQvHotButton::SetShowCaption(bool on)
{
    m_showCaption = on;
    update();
}

void TCustomQvHotButton::SetHotFont(const QFont& font)
{
    m_hotFont = font;
    update();
}

void TCustomQvHotButton::SetHotFontColor(const QColor& color)
{
    m_hotFontColor = color;
    update();
}

void TCustomQvHotButton::SetHotFontEffects(THotFontEffects effects)
{
    m_hotFontEffects = effects;
    update();
}

void TCustomQvHotButton::SetHotBorderRoundValue(int value)
{
    m_roundValue = std::max(0, value);
    update();
}

void TCustomQvHotButton::SetHotColor(const QColor& color)
{
    m_hotColor = color;
    update();
}

void TCustomQvHotButton::SetDropdownPopupMenu(QMenu* menu)
{
    m_menu = menu;
    update();
}

void TCustomQvHotButton::SetShowGlyph(bool on)
{
    m_showGlyph = on;
    update();
}

void TCustomQvHotButton::SetUseSkinColor(bool on)
{
    // The flag is only stored; paintEvent reads it on every paint, so no repaint is requested
    // here.
    m_useSkinColor = on;
}

void TCustomQvHotButton::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    // syncHotFont copies the new colour to the hot text colour unless hfColor is among the hot
    // font effects, and it repaints.
    syncHotFont();
}

void TCustomQvHotButton::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TCustomQvHotButton::SetAction(QAction* action)
{
    // Drops every connection from the previous action to this button before binding the new one. A
    // null action only unbinds and keeps the current caption.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::changed, this, &TCustomQvHotButton::actionChanged);
        // Takes the action's text, enabled state and tooltip at once, and again on each changed
        // signal.
        actionChanged();
    }
}

void TCustomQvHotButton::actionChanged()
{
    if (!m_action)
        return;
    SetCaption(m_action->text());
    setEnabled(m_action->isEnabled());
    setToolTip(m_action->toolTip());
}

THotButtonLayout TCustomQvHotButton::CurrentLayout() const
{
    // The layout depends on the hot state because the hot glyph may differ in size from the normal
    // one. The caption is measured with mnemonics on, so an '&' marker takes no width.
    const QSize glyph = (m_hot ? m_hotGlyph : m_glyph).size();
    QSize text(0, 0);
    if (m_showCaption && !m_caption.isEmpty())
        text = QFontMetrics(font()).size(Qt::TextShowMnemonic | Qt::TextSingleLine, m_caption);
    return LayoutHotButton(
        glyph.isValid() ? glyph : QSize(0, 0), text, size(), m_forceLeft, m_forceLeftEdge, m_glyphLayout);
}

QSize TCustomQvHotButton::sizeHint() const
{
    // The preferred size comes only from the glyph, text and layout settings, never from the
    // current button size.
    return CurrentLayout().preferred;
}

void TCustomQvHotButton::paintEvent(QPaintEvent*)
{
    // With skin colours on, every paint overwrites the hot colour with the enclosing skinned
    // window's background colour, replacing any value from SetHotColor.
    if (m_useSkinColor) {
        if (auto* form = qobject_cast<TNcSkinForm*>(window()))
            m_hotColor = form->SkinSet().BackColor;
    }
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // A transparent button skips the fill and lets its parent show through; SetIsTransparent
    // clears WA_OpaquePaintEvent for this case.
    if (!m_transparent)
        painter.fillRect(rect(), m_color);
    const THotButtonLayout l = CurrentLayout();

    if (m_hot) {
        painter.setFont(m_hotFont);
        // The rounded border style draws no wash. The other styles get a translucent fill or a
        // gradient, using the darker alphas while pressed.
        if (m_hotBorderStyle != bsSingleRound) {
            if (m_hotFlat == hfTranslucent) {
                painter.fillRect(rect(), WithAlpha(m_hotColor, m_pressed ? m_alphaDark : m_alpha));
            } else if (m_hotFlat == hfGradient) {
                const QColor coloured
                    = WithAlpha(m_hotColor, m_pressed ? m_alphaGradientDark : m_alphaGradient);
                const QColor clear(0, 0, 0, 0);
                QLinearGradient gradient;
                QColor from = coloured;
                QColor to = clear;
                // ddDown and ddRight start coloured and fade to clear; ddUp and ddLeft swap the
                // two ends.
                switch (m_gradientDirect) {
                case ddUp:
                    gradient = QLinearGradient(0, 0, 0, h);
                    std::swap(from, to);
                    break;
                case ddDown:
                    gradient = QLinearGradient(0, 0, 0, h);
                    break;
                case ddLeft:
                    gradient = QLinearGradient(0, 0, w, 0);
                    std::swap(from, to);
                    break;
                case ddRight:
                    gradient = QLinearGradient(0, 0, w, 0);
                    break;
                }
                // Channels blend one by one, so the middle of the wash darkens towards the
                // transparent black end rather than fading evenly.
                gradient.setInterpolationMode(QGradient::ComponentInterpolation);
                gradient.setColorAt(0, from);
                gradient.setColorAt(1, to);
                painter.fillRect(rect(), gradient);
            }
        }
        // The raised border is drawn under the glyph and caption. The sunken border is drawn
        // later, over the glyph, while the button is pressed.
        drawBorder(painter, false);
    } else {
        painter.setFont(font());
    }

    const QImage& glyph = m_hot ? m_hotGlyph : m_glyph;
    if (m_showGlyph && !glyph.isNull()) {
        if (isEnabled()) {
            // A pressed button shifts both glyph and caption one pixel down and to the right.
            const int shift = m_pressed ? 1 : 0;
            painter.drawImage(l.gx + shift, l.gy + shift, keyedGlyph(glyph));
        } else {
            QImage light = glyph.convertToFormat(
                glyph.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            // A disabled glyph is brightened. When it has no alpha channel it is keyed out the
            // same way keyedGlyph does, with the bottom-left pixel as the default key.
            AdjustBrightnessGpBitmap(light, 100);
            if (!glyph.hasAlphaChannel())
                light = KeyOut(light,
                    m_transparentColor.isValid() ? m_transparentColor.rgb()
                                                 : light.pixel(0, light.height() - 1));
            painter.drawImage(l.gx, l.gy, light);
        }
    }

    if (m_pressed && m_hot)
        drawBorder(painter, true);

    if (m_showCaption && !m_caption.isEmpty()) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine
            | (m_showAccelChar ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
        if (isEnabled()) {
            const int shift = m_pressed ? 1 : 0;
            painter.setPen(m_hot ? m_hotFontColor : m_fontColor);
            // The text rectangle runs from the layout's text origin to the button's right and
            // bottom edges, and the text is aligned top-left within it.
            painter.drawText(QRect(l.cx + shift, l.cy + shift, w - l.cx, h - l.cy), flags, GetCaptionText());
        } else {
            // Disabled text is drawn embossed: a light copy one pixel down and to the right, then
            // the dark copy on top.
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(QRect(l.cx + 1, l.cy + 1, w - l.cx, h - l.cy), flags, GetCaptionText());
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(QRect(l.cx, l.cy, w - l.cx, h - l.cy), flags, GetCaptionText());
        }
    }
}

void TCustomQvHotButton::drawBorder(QPainter& painter, bool sunken) const
{
    const int w = width();
    const int h = height();
    // bsSingle draws white top and left edges with grey bottom and right edges when raised, and
    // black top and left with white bottom and right when sunken. Other styles draw nothing here.
    if (m_hotBorderStyle == bsSingle) {
        painter.setPen(sunken ? QColor(0, 0, 0) : QColor(255, 255, 255));
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(0, 0, 0, h - 1);
        painter.setPen(sunken ? QColor(255, 255, 255) : kGrey);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
        painter.drawLine(0, h - 1, w - 1, h - 1);
    } else if (m_hotBorderStyle == bsSingleRound) {
        // The outline is one rounded path, drawn twice under two clips split at d. The top and
        // left strips take the first colour, and the right and bottom strips the second. The
        // top-right and bottom-left corner squares fall in both clips, so the second colour ends
        // up there. The 0.5 offset centres the pen on pixel rows.
        const int r = m_roundValue;
        const int d = HotBorderSplit(r);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r, r);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // Top and left part: everything but the box from (d, d) on.
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(d, d, w - d, h - d)));
        painter.setPen(sunken ? kGrey : QColor(255, 255, 255));
        painter.drawPath(outline);
        // Bottom and right part: everything but the box up to (w - d, h - d).
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(0, 0, w - d, h - d)));
        painter.setPen(sunken ? QColor(255, 255, 255) : kGrey);
        painter.drawPath(outline);
        painter.restore();
    }
}

QImage TCustomQvHotButton::keyedGlyph(const QImage& glyph) const
{
    // A glyph with its own alpha is drawn as it is. Otherwise the transparent colour is keyed out,
    // or, if none is set, the colour of the bottom-left pixel.
    if (glyph.hasAlphaChannel())
        return glyph;
    const QRgb key
        = m_transparentColor.isValid() ? m_transparentColor.rgb() : glyph.pixel(0, glyph.height() - 1);
    return KeyOut(glyph, key);
}

void TCustomQvHotButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A disabled button never turns hot or emits enter. Leave, by contrast, always clears hot and
    // emits its signal.
    if (!isEnabled())
        return;
    m_hot = true;
    update();
    emit OnMouseEnter();
}

void TCustomQvHotButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hot = false;
    update();
    emit OnMouseLeave();
}

void TCustomQvHotButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        update();
    }
    // Every press is accepted, including presses of other buttons, so none of them reach the
    // parent.
    event->accept();
}

void TCustomQvHotButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    const bool left = event->button() == Qt::LeftButton;
    // A left release with a menu set drops the hot look, whether or not the menu then opens.
    if (left && m_menu)
        m_hot = false;
    update();
    event->accept();
    // A click counts only for a left release whose press started on this button and which ends
    // inside it. Releasing after dragging out cancels the click.
    if (!left || !wasPressed || !rect().contains(event->position().toPoint()))
        return;
    if (m_menu) {
        // The menu opens under the button's bottom-left corner and replaces both clicked and the
        // action trigger.
        m_menu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    emit clicked();
    if (m_action)
        m_action->trigger();
}

void TCustomQvHotButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        syncHotFont();
        autosizeStep();
        break;
    case QEvent::EnabledChange:
        // Disabling drops any hot or pressed look at once.
        if (!isEnabled()) {
            m_hot = false;
            m_pressed = false;
        }
        update();
        break;
    default:
        break;
    }
}

void TCustomQvHotButton::syncHotFont()
{
    const QFont f = font();
    // Each flag in the hot font effects keeps that aspect of the hot font as it was set; every
    // other aspect follows the normal font. The pixel size is copied when the font uses pixels,
    // else the point size.
    if (!(m_hotFontEffects & hfName))
        m_hotFont.setFamilies(f.families());
    if (!(m_hotFontEffects & hfSize)) {
        if (f.pixelSize() > 0)
            m_hotFont.setPixelSize(f.pixelSize());
        else
            m_hotFont.setPointSizeF(f.pointSizeF());
    }
    if (!(m_hotFontEffects & hfColor))
        m_hotFontColor = m_fontColor;
    if (!(m_hotFontEffects & hfstyle)) {
        m_hotFont.setBold(f.bold());
        m_hotFont.setItalic(f.italic());
        m_hotFont.setUnderline(f.underline());
        m_hotFont.setStrikeOut(f.strikeOut());
    }
    update();
}

void TCustomQvHotButton::autosizeStep()
{
    if (!m_autosize)
        return;
    resize(CurrentLayout().preferred);
}

void TCustomQvHotButton::rebuildShortcut()
{
    // The old shortcut is deleted on every rebuild. A new one is made only when there is a focus
    // control, accelerators are shown, and the caption has an '&' mnemonic; for example, 'Ne&xt'
    // gives Alt+X.
    delete m_shortcut;
    m_shortcut = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!m_focusControl || !m_showAccelChar || key.isEmpty())
        return;
    m_shortcut = new QShortcut(key, this);
    m_shortcut->setContext(Qt::WindowShortcut);
    // The conditions are checked again when the shortcut fires, because the button or the focus
    // control may have been disabled in the meantime.
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (m_focusControl && isEnabled() && m_showAccelChar && m_focusControl->isEnabled()
            && m_focusControl->focusPolicy() != Qt::NoFocus)
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
    });
}

TQvHotButton::TQvHotButton(QWidget* parent)
    : TCustomQvHotButton(parent)
{
}
