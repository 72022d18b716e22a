#include "stephelpers.h"

#include "graphics.h"
#include "nativepath.h"

#include <QComboBox>
#include <QFile>
#include <QImageReader>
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
    constexpr int kMaxSide = 8000;
    QFile file;
    if (!OpenNative(file, path))
        return QImage();
    QImageReader reader(&file);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        return QImage();
    const QSize shown = shownSize && size.isValid() ? shownSize(size) : QSize();
    if (!shown.isEmpty() && shown != size) {
        reader.setScaledSize(shown);
        // Smooth scaling after the reduced decoding, as a scaled copy of the whole would be.
        reader.setQuality(100);
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // A picture that names no size before decoding is scaled once decoded.
    if (shownSize && !size.isValid()) {
        const QSize late = shownSize(image.size());
        if (!late.isEmpty() && late != image.size())
            image = image.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

void ShowStretched(QLabel* label, const QString& path)
{
    const QSize box = label->size();
    const QImage image = LoadPreviewPicture(path, [box](const QSize&) { return box; });
    if (image.isNull())
        return;
    label->setPixmap(QPixmap::fromImage(
        image.size() == box ? image : image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TBandedTabWidget::paintEvent(QPaintEvent* event)
{
    if (documentMode()) {
        QTabWidget::paintEvent(event);
        return;
    }
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    const QRect dirty = event->rect().intersected(option.rect.adjusted(-1, -1, 1, 1));
    // Below the rows the raster engine splits over threads.
    constexpr int kBandRows = 64;
    QStylePainter painter(this);
    for (int top = dirty.top(); top <= dirty.bottom(); top += kBandRows) {
        painter.save();
        painter.setClipRect(
            QRect(dirty.left(), top, dirty.width(), std::min(kBandRows, dirty.bottom() - top + 1)),
            Qt::IntersectClip);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
        painter.restore();
    }
}
