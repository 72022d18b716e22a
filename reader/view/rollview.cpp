/*
 * Shows one page picture over black at an offset, and every change to that offset passes through
 * ClampRollOffset against the picture and widget sizes. ShowRollPage, mouse drags and
 * ScrollRollView all move the picture through that clamp, and resizeEvent clamps again when the
 * widget changes size. A left-button drag remembers the last mouse point and moves the picture by
 * the difference at each step.
 */
#include "rollview.h"

#include "guiinit.h"
#include "viewlayout.h"

#include <QMouseEvent>
#include <QPainter>

TRollView::TRollView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(ScreenCursor(crDrag));
}

void TRollView::ShowRollPage(const QImage& picture)
{
    m_picture = picture;
    // The horizontal offset is kept and the vertical one is reset to 0, so a new picture starts at
    // its top.
    m_offset = ClampRollOffset(QPoint(m_offset.x(), 0), m_picture.size(), size());
    update();
}

void TRollView::MoveBy(QPoint delta)
{
    m_offset = ClampRollOffset(m_offset + delta, m_picture.size(), size());
    update();
}

void TRollView::ScrollRollView(int direction, int pixels)
{
    MoveBy(QPoint(0, direction < 0 ? pixels : -pixels));
}

void TRollView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_picture.isNull())
        p.drawImage(m_offset, m_picture);
}

void TRollView::mousePressEvent(QMouseEvent* event)
{
    // pressed is emitted for any button, before the left-button check.
    emit pressed();
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_last = event->position().toPoint();
    setCursor(ScreenCursor(crDrag2));
}

void TRollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        setCursor(ScreenCursor(crDrag));
        return;
    }
    const QPoint point = event->position().toPoint();
    MoveBy(point - m_last);
    m_last = point;
}

void TRollView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    setCursor(ScreenCursor(crDrag));
}

void TRollView::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}

void TRollView::resizeEvent(QResizeEvent*)
{
    m_offset = ClampRollOffset(m_offset, m_picture.size(), size());
}
