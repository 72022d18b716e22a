/*
 * Implements the magnifier window: a translucent, frameless tool window that paints the shown
 * spread dimmed, with the frame's area at full brightness. While the frame is dragged, it reports
 * the part of the spread under the frame through onShowEnlarged. The geometry comes from helpers:
 * MagnifierClientSize fixes the window size, MagnifierFrame sizes the frame for a factor,
 * MoveMagnifierFrame moves it within the client, and MagnifierSource maps the frame back onto the
 * spread. Recompute must follow any change of spread or frame, so that m_source matches what is
 * painted.
 */
#include "frmmag.h"

#include "fonts.h"
#include "guiinit.h"
#include "magnifier.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

Tfrm_mag::Tfrm_mag(QWidget* owner, int screenWidth, const QImage& spread)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_spread(spread)
{
    setObjectName(QStringLiteral("frm_mag"));
    // 210 of 255 opaque, so what lies under the magnifier shows through a little.
    setWindowOpacity(210 / 255.0);
    setMouseTracking(true);
    m_client = MagnifierClientSize(screenWidth, spread.size());
    setFixedSize(m_client);

    Pop1 = new QMenu(this);
    m_factors = new QActionGroup(this);
    const struct
    {
        const char* name;
        const char* caption;
        double factor;
    } items[] = { { "mu_1", "放大1.5倍", 1.5 }, { "mu_2", "放大2倍", 2 }, { "N34", "放大3倍", 3 },
        { "N33", "放大5倍", 5 } };
    // Each factor action is checkable and goes into one group. Only the 2 times item starts
    // checked, and setFactor(2) below sizes the frame to match.
    for (const auto& item : items) {
        QAction* action = Pop1->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        action->setChecked(item.factor == 2);
        action->setData(item.factor);
        m_factors->addAction(action);
        const double factor = item.factor;
        connect(action, &QAction::triggered, this, [this, factor] { setFactor(factor); });
    }
    QAction* close = Pop1->addAction(QString::fromUtf8("关闭"));
    close->setObjectName(QStringLiteral("N2"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    setFactor(2);
}

void Tfrm_mag::setSpread(const QImage& spread)
{
    m_spread = spread;
    Recompute();
}

void Tfrm_mag::setFactor(double factor)
{
    m_factor = factor;
    // The action is found by its stored factor, so a call from code, not only a menu click, moves
    // the check mark. A factor that no action carries leaves the old check in place.
    for (QAction* action : m_factors->actions())
        if (qFuzzyCompare(action->data().toDouble(), factor))
            action->setChecked(true);
    // The frame is rebuilt from the client size and the factor alone, so a factor change does not
    // keep the place the frame was dragged to.
    m_frame = MagnifierFrame(m_client, factor);
    Recompute();
}

void Tfrm_mag::Recompute()
{
    m_source = MagnifierSource(m_spread.size(), m_frame, m_client);
    update();
}

void Tfrm_mag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    if (!m_spread.isNull()) {
        // The spread is stretched over the whole client and dimmed with 128 of 255 black. Then the
        // source part is drawn again, undimmed, into the frame.
        p.drawImage(rect(), m_spread);
        // Half brightness everywhere but in the frame.
        p.fillRect(rect(), QColor(0, 0, 0, 128));
        p.drawImage(m_frame, m_spread, m_source);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_frame.adjusted(0, 0, -1, -1));
    QFont font(GetExistingFontName(QString::fromUtf8("宋体")));
    font.setPointSize(9);
    p.setFont(font);
    p.setPen(QColor(255, 0, 0));
    p.drawText(m_frame, Qt::AlignCenter, QString::fromUtf8("点击拖动"));
}

void Tfrm_mag::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // A press inside the frame starts a drag and shows the enlarged view at once with the current
    // source.
    if (m_frame.contains(point)) {
        m_dragging = true;
        m_last = point;
        setCursor(ScreenCursor(crDrag2));
        if (onShowEnlarged)
            onShowEnlarged(m_source);
        return;
    }
    // Outside the frame the magnifier moves like a window by its caption.
    QWindow* handle = windowHandle();
    // When the platform cannot start a system move, mouseMoveEvent moves the window by hand. It
    // keeps the press's offset from the window's top left so the window does not jump.
    m_manualMove = !(handle && handle->startSystemMove());
    m_moveOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Tfrm_mag::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_manualMove && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_moveOffset);
        return;
    }
    if (!m_dragging) {
        if (m_frame.contains(point))
            setCursor(ScreenCursor(crDrag));
        else
            unsetCursor();
        return;
    }
    // Each step moves by the delta from the previous point, not from the press point, and
    // MoveMagnifierFrame keeps the frame inside the client.
    m_frame = MoveMagnifierFrame(m_frame, point - m_last, m_client);
    m_last = point;
    Recompute();
    if (onShowEnlarged)
        onShowEnlarged(m_source);
}

void Tfrm_mag::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on every release, whichever button it is.
    m_manualMove = false;
    if (m_dragging) {
        m_dragging = false;
        setCursor(ScreenCursor(crDrag));
        if (onHideEnlarged)
            onHideEnlarged();
    }
    // The context menu opens on a right-button release, also when that release ends a drag.
    if (event->button() == Qt::RightButton)
        Pop1->popup(event->globalPosition().toPoint());
}

void Tfrm_mag::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tfrm_mag::closeEvent(QCloseEvent* event)
{
    // A close during a drag ends it and hides the enlarged view, which would otherwise stay over
    // the main window.
    m_dragging = false;
    if (onHideEnlarged)
        onHideEnlarged();
    QWidget::closeEvent(event);
}
