/*
 * Holds helpers the wizard steps share: combos and line edits created with an object name, preview
 * loading that passes a side limit of 8000 to ReadPictureFile, stretched display in a label, and a
 * tab widget that paints its pane frame in horizontal bands.
 */
#include "stephelpers.h"

#include "graphics.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPixmap>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>

QComboBox* StepCombo(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    // Keeps the stored index in range; with three items, 5 becomes 2 and -1 becomes 0.
    combo->setCurrentIndex(std::clamp(index, 0, int(items.size()) - 1));
    return combo;
}

QLineEdit* StepEdit(QWidget* parent, const char* name, int maxBytes)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // The limits are GBK bytes; a Chinese character takes two, so the character limit is the
    // safe half and the writer cuts at character boundaries.
    edit->setMaxLength(maxBytes);
    return edit;
}

QImage LoadPreviewPicture(const QString& path, const std::function<QSize(const QSize&)>& shownSize)
{
    return ReadPictureFile(path, 8000, shownSize);
}

void ShowStretched(QLabel* label, const QString& path)
{
    const QSize box = label->size();
    // The size callback ignores the picture's own size, so the picture is decoded straight to the
    // label's size.
    const QImage image = LoadPreviewPicture(path, [box](const QSize&) { return box; });
    if (image.isNull())
        return;
    label->setPixmap(QPixmap::fromImage(
        image.size() == box ? image : image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TBandedTabWidget::paintEvent(QPaintEvent* event)
{
    // Document mode draws no pane frame of its own, so the base painting is used unchanged.
    if (documentMode()) {
        QTabWidget::paintEvent(event);
        return;
    }
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    // Only the part of the repaint that touches the pane, grown by one pixel on each side for the
    // frame's edge, is painted.
    const QRect dirty = event->rect().intersected(option.rect.adjusted(-1, -1, 1, 1));
    // Below the rows the raster engine splits over threads.
    constexpr int kBandRows = 64;
    QStylePainter painter(this);
    // Redraws the whole frame under a clip one band tall. For dirty rows 0 to 149, the bands are
    // rows 0 to 63, 64 to 127 and 128 to 149, the last one 22 rows tall.
    for (int top = dirty.top(); top <= dirty.bottom(); top += kBandRows) {
        painter.save();
        painter.setClipRect(
            QRect(dirty.left(), top, dirty.width(), std::min(kBandRows, dirty.bottom() - top + 1)),
            Qt::IntersectClip);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
        painter.restore();
    }
}
