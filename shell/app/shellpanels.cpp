/*
 * Three painted widgets for the main window. The tool-bar and column panels keep only what their
 * setters last stored; each setter calls update(), so the new look appears on the next paint. The
 * advert box runs a timer that advances a frame counter only while the box is shown, and each tick
 * repaints it.
 */
#include "shellpanels.h"

#include "frmlogo.h"
#include "graphics.h"
#include "programstart.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace {

// One cycle has 40 frames: the light sweeps in the first half and rests in the second. At 80 ms a
// frame, a cycle lasts 3.2 s, with 1.6 s of sweep and 1.6 s of rest.
constexpr int kAdFrames = 40;
constexpr int kAdFrameMs = 80;

} // namespace

TToolbarPanel::TToolbarPanel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

void TToolbarPanel::SetSkin(bool skinned, const QColor& backColor, int drawToolbar)
{
    m_skinned = skinned;
    m_back = backColor;
    m_draw = drawToolbar;
    update();
}

void TToolbarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An invalid colour counts as no skin, so a skin that gave no back colour still gets the plain
    // button colour.
    if (!m_skinned || !m_back.isValid()) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    // The back colour is laid down first, so a draw mode outside 1 to 4 still shows a flat fill.
    painter.fillRect(rect(), m_back);
    switch (m_draw) {
    case 1:
    case 4:
        GradientFillRect(painter, rect(), m_back, 1, Qt::white);
        break;
    case 2:
        GradientFillRect(painter, rect(), m_back, 0, Qt::white);
        break;
    case 3:
        GradientFillRect(painter, rect(), m_back, 2, Qt::white);
        break;
    default:
        break;
    }
}

TColumnPanel::TColumnPanel(QWidget* parent)
    : QWidget(parent)
{
}

void TColumnPanel::SetPicture(const QImage& picture, int scale)
{
    m_picture = picture;
    m_scale = scale;
    update();
}

void TColumnPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    if (m_picture.isNull()) {
        // Over the whole column, clipped to what is repainted: a gradient over the repainted
        // rectangle alone would start afresh in every button the mouse crossed.
        GradientFillRect(painter, rect(), Qt::white, 0, shadow);
        return;
    }
    // The window colour shows wherever the picture does not reach, and over the whole panel for an
    // unknown scale.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QSize size = m_picture.size();
    switch (m_scale) {
    case 0:
        painter.drawImage(QPoint(0, 0), m_picture);
        break;
    case 1:
        // For example, a 500-high column with a 200-high picture puts the picture at y = 150. A
        // picture taller than the column gets a negative offset and is cut at both ends.
        painter.drawImage(QPoint(0, (height() - size.height()) / 2), m_picture);
        break;
    case 2:
        painter.drawImage(QPoint(0, height() - size.height()), m_picture);
        break;
    case 3:
        painter.drawImage(rect(), m_picture);
        break;
    case 4:
        TilePngImage(painter, m_picture, rect());
        break;
    default:
        break;
    }
}

TAdPanel::TAdPanel(QWidget* parent)
    : QWidget(parent)
    , m_icon(MakerIcon())
    , m_timer(new QTimer(this))
{
    setFixedSize(100, 100);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Tavio主页"));
    m_timer->setInterval(kAdFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kAdFrames;
        update();
    });
}

void TAdPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const QRect box(18, 10, 64, 64);
    painter.drawImage(box, m_icon);
    // A band of light crossing the icon, then a pause.
    const int sweep = m_frame * (box.width() + 40) / (kAdFrames / 2) - 20;
    if (m_frame < kAdFrames / 2) {
        QLinearGradient light(QPointF(box.left() + sweep - 12, 0), QPointF(box.left() + sweep + 12, 0));
        light.setColorAt(0, QColor(255, 255, 255, 0));
        light.setColorAt(0.5, QColor(255, 255, 255, 170));
        light.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(box, light);
    }
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRect(0, 76, width(), 20), Qt::AlignCenter, QStringLiteral("Tavio"));
}

void TAdPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the panel opens the page, so pressing and then dragging off cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenHomePage();
}

void TAdPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only while the panel is shown. m_frame survives a hide, so the sweep resumes
    // where it stopped.
    m_timer->start();
}

void TAdPanel::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
