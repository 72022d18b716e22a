#pragma once

// Small pieces the wizard's steps share.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTabWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// A combo of fixed items showing index (clamped).
QComboBox* StepCombo(QWidget* parent, const char* name, const QStringList& items, int index);
// A line edit named name that takes at most maxBytes characters.
QLineEdit* StepEdit(QWidget* parent, const char* name, int maxBytes);
// A picture for a preview: empty when unreadable or larger than 8000 pixels on a side. shownSize,
// given the picture's size, names the size it is shown at (empty: as it is): the picture is
// decoded at that size, which for a JPEG several times larger skips most of the decoding.
QImage LoadPreviewPicture(const QString& path, const std::function<QSize(const QSize&)>& shownSize = {});
// Shows the picture stretched over the label.
void ShowStretched(QLabel* label, const QString& path);

// A tab widget that paints its frame in bands of rows. Qt's raster engine hands every fill of
// 96 rows or more to its thread pool and waits for it: on a busy machine each repaint of the
// maker's window waited for those threads. Each pixel is painted as in one pass.
class TBandedTabWidget : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

inline const QString kPictureFilter = QStringLiteral("*.jpg *.gif (*.jpg *.gif)");
