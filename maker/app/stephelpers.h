#pragma once

// Small pieces the wizard's steps share.

#include <QImage>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// A combo of fixed items showing index (clamped).
QComboBox* StepCombo(QWidget* parent, const char* name, const QStringList& items, int index);
// A line edit named name that takes at most maxBytes characters.
QLineEdit* StepEdit(QWidget* parent, const char* name, int maxBytes);
// A picture for a preview: empty when unreadable or larger than 8000 pixels on a side.
QImage LoadPreviewPicture(const QString& path);
// Shows the picture stretched over the label.
void ShowStretched(QLabel* label, const QString& path);

inline const QString kPictureFilter = QStringLiteral("*.jpg *.gif (*.jpg *.gif)");
