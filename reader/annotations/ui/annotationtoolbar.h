#pragma once

// ToolBar_cm: a button per tool (the texture tool's with its pattern menu Pop_TextureLine), TB_Ctrl
// and the five style boxes, all acting through a TAnnotationEditor. Refresh() shows the style of the
// selected annotation, or of the current tool's preset. On a page narrower than the bar its
// controls go on in a second row (every one stays in sight), the rows aligned to the right.

#include <QComboBox>
#include <QIcon>
#include <QRgb>
#include <QWidget>

class QMenu;
class QToolButton;
class TAnnotationEditor;
class TCommentShowStyle;
class TWrapLayout;
struct TCommentPictures;

// A colour picker: swatches without names and "自定义…", which asks the colour dialog.
class TColorCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorCombo(QWidget* parent = nullptr);
    void ShowColor(QRgb rgb); // the swatch of that colour, added when none matches
    void ShowNothing() { setCurrentIndex(-1); }
    // Opens the colour dialog as the custom entry does; tests replace it.
    std::function<QColor(QColor initial)> askColor;

signals:
    void colorChosen(QRgb rgb);

private:
    void Chosen(int index);
    int AddSwatch(QRgb rgb);
    int m_customIndex = 0;
};

// The five style boxes showing the style of an annotation kind (a kind without one shows none);
// lineSizeIndex is the row the line-size box shows.
struct TStyleBoxes
{
    TColorCombo* fill;
    TColorCombo* pen;
    QComboBox* lineSize;
    QComboBox* lineStyle;
    QComboBox* alpha;
    void Show(int kind, const TCommentShowStyle* style, int lineSizeIndex) const;
};

class TAnnotationToolBar : public QWidget
{
    Q_OBJECT
public:
    TAnnotationToolBar(
        TAnnotationEditor& editor, const TCommentPictures& pictures, QWidget* parent = nullptr);

    // RefreshCommentToolbar.
    void Refresh();
    bool OptionsHidden() const { return m_optionsHidden; }
    void SetOptionsHidden(bool hidden);
    // The bar's size in a room that wide: one row of its shown controls when they fit, else as many
    // rows as they need.
    QSize SizeForWidth(int room) const;
    QToolButton* ButtonOf(QAction* action) const;

    TColorCombo* ColorCmb;
    TColorCombo* ColorCmb_Pen;
    QComboBox* Cmb_LineSize;
    QComboBox* Cmb_LineStyle;
    QComboBox* Cmb_cmAlpha;
    QMenu* Pop_TextureLine;
    QAction* TB_Ctrl;

private:
    QToolButton* AddButton(QAction* action);

    TAnnotationEditor& m_editor;
    TWrapLayout* m_layout;
    QList<QToolButton*> m_buttons;
    QList<QWidget*> m_optionBoxes;
    QIcon m_optionsShownIcon;
    QIcon m_optionsHiddenIcon;
    bool m_optionsHidden = false;
};
