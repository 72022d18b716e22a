#include "stephelpers.h"

#include "graphics.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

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

QImage LoadPreviewPicture(const QString& path)
{
    return ReadPictureFile(path, 8000);
}

void ShowStretched(QLabel* label, const QString& path)
{
    const QImage image = LoadPreviewPicture(path);
    if (image.isNull())
        return;
    label->setPixmap(
        QPixmap::fromImage(image.scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
