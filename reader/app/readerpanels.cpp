/*
 * Implements the widgets placed around the page box. The wallpaper box and the edge strips paint a
 * stored picture and hand pointer events to callback members that the layout fills in; any
 * callback left unset is skipped. An edge strip asks targetAt for the page under the pointer,
 * where 0 means no page, and uses that answer both for the hover hint and for the left click. The
 * navigation toolbar builds its controls once and offers setters that block signals, so showing a
 * value does not feed a change back.
 */
#include "readerpanels.h"

#include "bookframe.h"
#include "viewlayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>

TWallpaperBox::TWallpaperBox(QWidget* parent)
    : QWidget(parent)
{
    // The box fills every pixel it repaints itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With tracking on, move events arrive without a pressed button, so onMove fires on plain
    // hovering.
    setMouseTracking(true);
}

void TWallpaperBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TWallpaperBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The colour goes down first so that areas a smaller or null picture leaves bare are still
    // covered. The picture is anchored at the widget's (0, 0), and only the exposed part of it is
    // copied.
    p.fillRect(event->rect(), WallpaperBackgroundColour());
    if (!m_picture.isNull())
        p.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

void TWallpaperBox::mousePressEvent(QMouseEvent*)
{
    if (onPress)
        onPress();
}

void TWallpaperBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && onMenu)
        onMenu(event->globalPosition().toPoint());
}

void TWallpaperBox::mouseMoveEvent(QMouseEvent*)
{
    if (onMove)
        onMove();
}

TEdgeStrip::TEdgeStrip(QWidget* parent, bool right)
    : QWidget(parent)
    , m_right(right)
{
    setMouseTracking(true);
}

void TEdgeStrip::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TEdgeStrip::paintEvent(QPaintEvent*)
{
    // A strip collapsed to zero width paints nothing.
    if (width() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_picture.isNull())
        p.drawImage(rect(), m_picture);
    // Only the right strip, and only when it is wider than 10 pixels, gets the shade. The shade
    // runs from transparent black at x 0 to black with alpha 60 at the outer edge.
    if (m_right && width() > 10)
        p.fillRect(rect(),
            BlendGradient(QPointF(0, 0), QPointF(width(), 0), QColor(0, 0, 0, 0), QColor(0, 0, 0, 60),
                { 0, 0.5, 1 }, { 0, 0.5, 1 }));
}

void TEdgeStrip::mouseMoveEvent(QMouseEvent* event)
{
    // Without a width, a target callback or hintsOn, a move does nothing, and the previous tooltip
    // and m_target stay.
    if (width() <= 0 || !targetAt || !hintsOn)
        return;
    const int target = targetAt(int(event->position().x()));
    // A 0 target names no page, so the last target and hint are kept.
    if (target == 0)
        return;
    m_target = target;
    const QString hint = QString::fromUtf8("第%1页").arg(target);
    // The hint is set as the tooltip and is also shown at once at the pointer, so it follows each
    // move.
    setToolTip(hint);
    QToolTip::showText(event->globalPosition().toPoint(), hint, this);
}

void TEdgeStrip::mousePressEvent(QMouseEvent* event)
{
    // onPress runs before the busy check. The panels therefore go and the focus returns even when
    // the press is then ignored while a page corner is in use.
    if (onPress)
        onPress();
    if (busy && busy())
        return;
    // The right button only opens the menu and never turns a page.
    if (event->button() == Qt::RightButton) {
        if (onMenu)
            onMenu(event->globalPosition().toPoint());
        return;
    }
    // The page is looked up again at the press point, and a 0 target turns nothing.
    if (event->button() == Qt::LeftButton && onClick && targetAt) {
        const int target = targetAt(int(event->position().x()));
        if (target != 0)
            onClick(target);
    }
}

void TEdgeStrip::mouseReleaseEvent(QMouseEvent*)
{
    // Any release clears the hint, so the page number does not linger after a click.
    setToolTip(QString());
    QToolTip::hideText();
    unsetCursor();
}

TBookToolbar::TBookToolbar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_ToolbarBook"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "QLabel { color: #f0f0f0; }"
        "QLineEdit { background: #f8f4e8; color: #202020; border: 1px solid #8a7a5a; border-radius: 3px;"
        " padding: 1px 4px; }"
        "QToolButton { color: #f0f0f0; background: transparent; border: 1px solid transparent;"
        " border-radius: 3px; font-weight: bold; min-width: 22px; }"
        "QToolButton:hover { border-color: #c8b48a; background: rgba(255,255,255,30); }"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);

    edt_page = new QLineEdit(this);
    edt_page->setObjectName(QStringLiteral("edt_page"));
    edt_page->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edt_page->setFixedWidth(56);
    layout->addWidget(edt_page);

    lab_pagecount = new QLabel(this);
    lab_pagecount->setObjectName(QStringLiteral("lab_pagecount"));
    lab_pagecount->setMinimumWidth(56);
    layout->addWidget(lab_pagecount);

    slider_page = new QSlider(Qt::Horizontal, this);
    slider_page->setObjectName(QStringLiteral("slider_page"));
    slider_page->setRange(0, 100);
    // The slider, the buttons and the zoom box take no focus, so keys stay with whoever held the
    // focus.
    slider_page->setFocusPolicy(Qt::NoFocus);
    // One page change when the handle is let go, not one per pixel of the drag.
    slider_page->setTracking(false);
    slider_page->setFixedWidth(180);
    layout->addWidget(slider_page);
    layout->addSpacing(10);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("−"));
    SpeedButton1->setToolTip(QString::fromUtf8("缩小"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(SpeedButton1);

    Cmb_Zoom = new QComboBox(this);
    Cmb_Zoom->setObjectName(QStringLiteral("Cmb_Zoom"));
    Cmb_Zoom->addItems(ZoomItems());
    // All zoom items fit in the list without scrolling.
    Cmb_Zoom->setMaxVisibleItems(Cmb_Zoom->count());
    Cmb_Zoom->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Cmb_Zoom);

    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("+"));
    SpeedButton2->setToolTip(QString::fromUtf8("放大"));
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(SpeedButton2);

    // Gives the panel its layout's size hint before anything places it.
    adjustSize();
}

void TBookToolbar::ShowPageNumber(const QString& boxText, const QString& countText, int sliderValue)
{
    // The blockers hold until the function returns. Setting the text and the value therefore emits
    // nothing that would read as a page choice.
    const QSignalBlocker blockBox(edt_page);
    const QSignalBlocker blockSlider(slider_page);
    edt_page->setText(boxText);
    lab_pagecount->setText(countText);
    slider_page->setValue(sliderValue);
}

void TBookToolbar::SelectZoomItem(int percent)
{
    const QSignalBlocker block(Cmb_Zoom);
    Cmb_Zoom->setCurrentIndex(ZoomItemOf(percent));
}

void TBookToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel border inside the widget rather than cut at its
    // edges. The body is filled with alpha 225, over the translucent background.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, QColor(40, 32, 24, 225));
    p.setPen(QPen(QColor(200, 180, 138), 1));
    p.drawPath(shape);
}
