#pragma once

// The editor of one text block of a cover: font, size, colour, weight, direction, alignment, the
// layout rectangle and, for a title, the effect and its colour. The cover-from-template dialog
// and the maker's inner-cover designer both edit their blocks with it. The owner keeps the block:
// each change the user makes reaches it through Edited, never one made while ShowBlock fills the
// controls.

#include "covertemplate.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

// The families the font combos offer: the Chinese names of the alias table that have an
// installed stand-in, then the installed Simplified Chinese families.
QStringList CoverFontFamilies();

// The largest value of each rectangle spin (each starts at 0), in picture pixels.
struct TCoverBlockRanges
{
    int left = 450;
    int top = 640;
    int width = 450;
    int height = 640;
};

class TCoverBlockEditor : public QWidget
{
    Q_OBJECT
public:
    // Wide: in rows across a wide page (the template dialog's bottom panel); Tall: one control a
    // line, for a page beside a preview.
    enum class Arrangement { Wide, Tall };
    // text: the edit of the block's own text, placed first; withEffect: a title block; suffix
    // ends the controls' object names ("", "1", "2": the dialog's pages in order).
    TCoverBlockEditor(QWidget* text, bool withEffect, const TCoverBlockRanges& ranges,
        Arrangement arrangement, const QString& suffix, QWidget* parent = nullptr);

    // Fills every control from block; reports nothing.
    void ShowBlock(const TCoverTextBlock& block);
    // The rectangle's spins, shown with the advanced options.
    void SetRectangleShown(bool shown);

    using Change = std::function<void(TCoverTextBlock&)>;
    std::function<void(const Change&)> Edited;
    // Asks for a colour starting from the panel's; invalid when cancelled.
    std::function<QColor(const QColor&)> ChooseColor;

    QComboBox* fontName = nullptr;
    QSpinBox* fontSize = nullptr;
    QPushButton* fontColor = nullptr;
    QCheckBox* bold = nullptr;
    QButtonGroup* direction = nullptr;
    QButtonGroup* alignment = nullptr;
    QSpinBox* left = nullptr;
    QSpinBox* top = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
    // A title block's only.
    QButtonGroup* effect = nullptr;
    QPushButton* effectColor = nullptr;

private:
    void edit(const Change& change);
    void chooseColour(QPushButton* panel, bool forEffect);

    QGroupBox* m_rectangle = nullptr;
    bool m_filling = false;
};
