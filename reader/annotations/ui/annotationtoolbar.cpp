/*
 * Builds the annotation tool strip and the colour picker that the strip and the list dialog share.
 * The constructor gives each tool action of the editor a button with its icon, hangs the pattern
 * menu on the texture button, and adds the options toggle and five style boxes. Each box's choice
 * goes straight to an editor setter (SetFillColor, SetPenColor, SetLineSize, SetLineStyle,
 * SetAlpha). The editor's styleShown signal drives Refresh, which reads ShownKind and ShownStyle
 * back into the boxes through TStyleBoxes::Show, so the boxes follow the selection or the current
 * tool's preset. TColorCombo keeps its custom entry last and inserts any colour it has not yet
 * listed as a new swatch just before it.
 */
#include "annotationtoolbar.h"

#include "annotationeditor.h"
#include "commentassets.h"
#include "commentpaint.h"
#include "commentpictures.h"
#include "wraplayout.h"

#include <QAction>
#include <QColorDialog>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The sixteen swatches every TColorCombo starts with, in list order; all have an alpha byte of FF.
// The first one is also the colour the custom dialog opens on.
const QRgb kSwatches[]
    = { 0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080,
          0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF };

// The pixmap matches the combo's 28 x 12 icon size; drawRect(0, 0, 27, 11) with a 1 px pen frames
// exactly its outermost pixels.
QIcon SwatchIcon(QRgb rgb)
{
    QPixmap pm(28, 12);
    pm.fill(QColor::fromRgb(rgb));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 27, 11);
    return QIcon(pm);
}

// Item i of the line sizes: a black bar i + 1 px high, 2 px in from either side.
QIcon LineSizeIcon(int i)
{
    QPixmap pm(60, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // For example, i = 2 gives a bar 3 px high from row (12 - 3) / 2 = 4 to row 6, running from x
    // = 2 to x = 57.
    p.fillRect(QRect(2, (12 - (i + 1)) / 2, 56, i + 1), Qt::black);
    return QIcon(pm);
}

// Item i of the line styles: a line in dash style i.
QIcon LineStyleIcon(int i, QColor colour)
{
    QPixmap pm(60, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // A 1 px pen of dash style i in the given colour, so the icon shows the same pattern
    // CommentPen gives an annotation.
    p.setPen(CommentPen(TCommentPenStyle { colour.rgba(), 1.0, i }));
    p.drawLine(QPointF(2, 6), QPointF(58, 6));
    return QIcon(pm);
}

// A pattern menu item: the tile repeated across 70 px from the left, centred.
constexpr int kTextureStripWidth = 70;

// One item of Pop_TextureLine: the pattern's tile repeated across a strip 70 px wide, centred
// vertically; the item under the pointer is highlighted, and a click chooses it. A menu draws an
// action's icon at the small icon size, which would squeeze the strip to a square.
class TTextureStrip : public QWidget
{
public:
    // The widget is 70 + 6 px wide and at least 16 + 6 px high, taller for a taller tile. Mouse
    // tracking and WA_Hover make the enter and leave events repaint the highlight.
    TTextureStrip(const QImage& tile, QAction* action, QWidget* parent)
        : QWidget(parent)
        , m_tile(tile)
        , m_action(action)
    {
        setObjectName(action->objectName() + QStringLiteral("Strip"));
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setFixedSize(kTextureStripWidth + 2 * kMargin, std::max(16, tile.height()) + 2 * kMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(
            rect(), underMouse() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
        const QRect strip(kMargin, kMargin, kTextureStripWidth, height() - 2 * kMargin);
        p.fillRect(strip, Qt::white);
        // A null or empty tile leaves only the white strip; the check also keeps the division in
        // the loop below from dividing by zero.
        if (m_tile.width() <= 0)
            return;
        p.setClipRect(strip);
        // The strip is always at least as high as the tile (max(16, tile height)), so y never lies
        // above the strip's top.
        const int y = strip.top() + (strip.height() - m_tile.height()) / 2;
        // 70 / w + 2 tiles cover the partial last tile, and the clip cuts the excess. For example,
        // w = 16 draws 4 + 2 = 6 tiles over 96 px, clipped to 70.
        for (int n = 0; n < kTextureStripWidth / m_tile.width() + 2; ++n)
            p.drawImage(strip.left() + n * m_tile.width(), y, m_tile);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // Only a left release inside the strip counts as a choice. The menu is closed before the
    // action is triggered, so the editor's SetTexture runs with the menu already gone.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        if (auto* menu = qobject_cast<QMenu*>(parentWidget()))
            menu->close();
        m_action->trigger();
    }

private:
    static constexpr int kMargin = 3;
    QImage m_tile;
    QAction* m_action;
};

} // namespace

// The combo shows no item (index -1) until ShowColor picks one. activated fires only on a user's
// choice, so the setCurrentIndex calls made by ShowColor never emit colorChosen.
TColorCombo::TColorCombo(QWidget* parent)
    : QComboBox(parent)
{
    setIconSize(QSize(28, 12));
    for (QRgb rgb : kSwatches)
        AddSwatch(rgb);
    addItem(QStringLiteral("自定义…"));
    m_customIndex = count() - 1;
    setCurrentIndex(-1);
    askColor = [this](QColor initial) { return QColorDialog::getColor(initial, window()); };
    connect(this, &QComboBox::activated, this, &TColorCombo::Chosen);
}

int TColorCombo::AddSwatch(QRgb rgb)
{
    // While the custom entry is not yet added (m_customIndex 0), swatches are appended. Afterwards
    // each goes just before the custom entry and the custom index moves down one, so that entry
    // stays last. The stored value always has alpha FF, which is what ShowColor compares against.
    const int at = m_customIndex > 0 ? m_customIndex : count();
    insertItem(at, SwatchIcon(rgb), QString(), QVariant::fromValue(uint(rgb | 0xFF000000u)));
    if (m_customIndex > 0)
        ++m_customIndex;
    return at;
}

// The alpha of the colour is ignored: 0x80123456 is looked up as 0xFF123456. The first matching
// swatch is chosen. A colour not yet listed is added, so the list grows by one for each new colour
// shown.
void TColorCombo::ShowColor(QRgb rgb)
{
    const uint want = rgb | 0xFF000000u;
    for (int i = 0; i < count(); ++i) {
        if (i != m_customIndex && itemData(i).toUInt() == want) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(AddSwatch(want));
}

// Choosing the custom entry opens askColor on the first swatch. A cancelled dialog (an invalid
// colour) blanks the box and emits nothing. Otherwise the colour is shown, which may add a swatch,
// and is emitted with its alpha forced to FF.
void TColorCombo::Chosen(int index)
{
    if (index == m_customIndex) {
        const QColor c = askColor(QColor::fromRgb(kSwatches[0]));
        if (!c.isValid()) {
            setCurrentIndex(-1);
            return;
        }
        ShowColor(c.rgb());
        emit colorChosen(c.rgb() | 0xFF000000u);
        return;
    }
    emit colorChosen(itemData(index).toUInt());
}

TAnnotationToolBar::TAnnotationToolBar(
    TAnnotationEditor& editor, const TCommentPictures& pictures, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_layout(new TWrapLayout(this, Qt::AlignRight))
{
    setObjectName(QStringLiteral("ToolBar_cm"));
    m_layout->setContentsMargins(2, 2, 2, 2);
    int kind = 0;
    // The position in this list is the picture index: ACmNone takes ToolIcon(0) and ACmMemo takes
    // ToolIcon(7).
    for (const char* name : { "ACmNone", "ACmLine", "ACmTextureLine", "ACmHighlight", "ACmPencil", "ACmLabel",
             "ACmSingleText", "ACmMemo" }) {
        QAction* tool = editor.Action(name);
        tool->setIcon(QIcon(QPixmap::fromImage(pictures.ToolIcon(kind++))));
        AddButton(tool);
    }
    m_optionsShownIcon = QIcon(QPixmap::fromImage(pictures.optionsShown));
    m_optionsHiddenIcon = QIcon(QPixmap::fromImage(pictures.optionsHidden));

    Pop_TextureLine = new QMenu(this);
    Pop_TextureLine->setObjectName(QStringLiteral("Pop_TextureLine"));
    // Eighteen pattern items; item n calls SetTexture(n). Each strip widget is a child of the
    // menu, which is what the strip's release handler looks for when it closes the menu.
    for (int n = 0; n < 18; ++n) {
        auto* item = new QWidgetAction(Pop_TextureLine);
        item->setObjectName(QStringLiteral("Texture%1").arg(n));
        item->setDefaultWidget(new TTextureStrip(pictures.Texture(n), item, Pop_TextureLine));
        Pop_TextureLine->addAction(item);
        connect(item, &QAction::triggered, this, [this, n] { m_editor.SetTexture(n); });
    }
    QToolButton* texture = ButtonOf(editor.Action("ACmTextureLine"));
    texture->setMenu(Pop_TextureLine);
    // With MenuButtonPopup, clicking the button itself triggers the tool action, and only its
    // arrow opens the pattern menu.
    texture->setPopupMode(QToolButton::MenuButtonPopup);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedSize(6, kCommentIconSize + 4);
    m_layout->addWidget(separator);
    // The toggle starts with the "shown" icon and tooltip, matching m_optionsHidden being false.
    // Each click flips the state through SetOptionsHidden.
    TB_Ctrl = new QAction(m_optionsShownIcon, QStringLiteral("选项"), this);
    TB_Ctrl->setObjectName(QStringLiteral("TB_Ctrl"));
    TB_Ctrl->setToolTip(QStringLiteral("不显示批注选项"));
    AddButton(TB_Ctrl);
    connect(TB_Ctrl, &QAction::triggered, this, [this] { SetOptionsHidden(!m_optionsHidden); });

    ColorCmb = new TColorCombo(this);
    ColorCmb->setObjectName(QStringLiteral("ColorCmb"));
    ColorCmb->setToolTip(QStringLiteral("填充颜色"));
    ColorCmb_Pen = new TColorCombo(this);
    ColorCmb_Pen->setObjectName(QStringLiteral("ColorCmb_Pen"));
    ColorCmb_Pen->setToolTip(QStringLiteral("线条/文本颜色"));
    Cmb_LineSize = new QComboBox(this);
    Cmb_LineSize->setObjectName(QStringLiteral("Cmb_LineSize"));
    Cmb_LineSize->setToolTip(QStringLiteral("线条粗细"));
    Cmb_LineSize->setIconSize(QSize(60, 12));
    // Row i stands for size i + 1. The handler below adds the one back, and Refresh subtracts it
    // from the preset.
    for (int i = 0; i < 5; ++i)
        Cmb_LineSize->addItem(LineSizeIcon(i), QStringLiteral("%1点").arg(i + 1));
    Cmb_LineStyle = new QComboBox(this);
    Cmb_LineStyle->setObjectName(QStringLiteral("Cmb_LineStyle"));
    Cmb_LineStyle->setToolTip(QStringLiteral("线条样式"));
    Cmb_LineStyle->setIconSize(QSize(60, 12));
    for (int i = 0; i < 5; ++i)
        Cmb_LineStyle->addItem(LineStyleIcon(i, palette().color(QPalette::WindowText)), QString());
    Cmb_cmAlpha = new QComboBox(this);
    Cmb_cmAlpha->setObjectName(QStringLiteral("Cmb_cmAlpha"));
    Cmb_cmAlpha->setToolTip(QStringLiteral("不透明度(%)"));
    Cmb_cmAlpha->setMaxVisibleItems(20);
    // Ten rows, from 100% down to 10% in steps of 10. The handler chops the "%" and passes the
    // number on. Refresh finds a row by the same text, so an alpha of 55 matches no row and the
    // box shows blank.
    for (int a = 100; a >= 10; a -= 10)
        Cmb_cmAlpha->addItem(QStringLiteral("%1%").arg(a));
    // These five boxes alone go into m_optionBoxes, the set that SetOptionsHidden shows and hides.
    // The line boxes are capped at 72 px and the others at 56 px.
    for (QWidget* box : { static_cast<QWidget*>(ColorCmb), static_cast<QWidget*>(ColorCmb_Pen),
             static_cast<QWidget*>(Cmb_LineSize), static_cast<QWidget*>(Cmb_LineStyle),
             static_cast<QWidget*>(Cmb_cmAlpha) }) {
        box->setMaximumWidth(box == Cmb_LineSize || box == Cmb_LineStyle ? 72 : 56);
        m_layout->addWidget(box);
        m_optionBoxes.push_back(box);
    }

    connect(ColorCmb, &TColorCombo::colorChosen, this, [this](QRgb c) { m_editor.SetFillColor(c); });
    connect(ColorCmb_Pen, &TColorCombo::colorChosen, this, [this](QRgb c) { m_editor.SetPenColor(c); });
    connect(Cmb_LineSize, &QComboBox::activated, this, [this](int i) { m_editor.SetLineSize(i + 1); });
    connect(Cmb_LineStyle, &QComboBox::activated, this, [this](int i) { m_editor.SetLineStyle(i); });
    connect(Cmb_cmAlpha, &QComboBox::activated, this, [this](int i) {
        QString text = Cmb_cmAlpha->itemText(i);
        text.chop(1); // the "%"
        m_editor.SetAlpha(text.toInt());
    });
    // Every styleShown from the editor refreshes the boxes. The direct call makes them show the
    // current state before any signal arrives.
    connect(&editor, &TAnnotationEditor::styleShown, this, &TAnnotationToolBar::Refresh);
    Refresh();
}

QToolButton* TAnnotationToolBar::AddButton(QAction* action)
{
    // Every button is kept in m_buttons, so ButtonOf can find it later by its default action, as
    // the texture button is found above.
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    // Icons only; the hint of each tool ("直线批注" ...) is its tooltip.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kCommentIconSize, kCommentIconSize));
    // The page keys work while the focus keeper has the focus: a click on a tool keeps it there.
    button->setFocusPolicy(Qt::NoFocus);
    m_layout->addWidget(button);
    m_buttons.push_back(button);
    return button;
}

// A linear search; the result is null for an action that was never given a button here.
QToolButton* TAnnotationToolBar::ButtonOf(QAction* action) const
{
    for (QToolButton* button : m_buttons)
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

QSize TAnnotationToolBar::SizeForWidth(int room) const
{
    return m_layout->SizeForWidth(room);
}

// The tooltip names what the next click will do. adjustSize makes the bar take its new size hint
// once the boxes are shown or hidden.
void TAnnotationToolBar::SetOptionsHidden(bool hidden)
{
    m_optionsHidden = hidden;
    TB_Ctrl->setToolTip(hidden ? QStringLiteral("显示批注选项") : QStringLiteral("不显示批注选项"));
    TB_Ctrl->setIcon(hidden ? m_optionsHiddenIcon : m_optionsShownIcon);
    for (QWidget* box : m_optionBoxes)
        box->setVisible(!hidden);
    adjustSize();
}

// The line-size row comes from the presets' LineSize, clamped to 1..5 and less one, even when a
// selection is shown. For example, a LineSize of 7 gives row 4.
void TAnnotationToolBar::Refresh()
{
    const int kind = m_editor.ShownKind();
    TStyleBoxes { ColorCmb, ColorCmb_Pen, Cmb_LineSize, Cmb_LineStyle, Cmb_cmAlpha }.Show(
        kind, &m_editor.ShownStyle(), std::clamp(m_editor.Page().Presets().LineSize, 1, 5) - 1);
}

// Only the kinds line, highlight, pencil, single text and memo show a style. Any other kind, or a
// null style, disables all five boxes and blanks them.
void TStyleBoxes::Show(int kind, const TCommentShowStyle* style, int lineSizeIndex) const
{
    const bool styled = style
        && (kind == ckLine || kind == ckHighlight || kind == ckPencil || kind == ckSingleText
            || kind == ckMemo);
    for (QComboBox* box :
        { static_cast<QComboBox*>(fill), static_cast<QComboBox*>(pen), lineSize, lineStyle, alpha })
        box->setEnabled(styled);
    if (!styled) {
        for (QComboBox* box :
            { static_cast<QComboBox*>(fill), static_cast<QComboBox*>(pen), lineSize, lineStyle, alpha })
            box->setCurrentIndex(-1);
        return;
    }
    lineSize->setCurrentIndex(lineSizeIndex);
    lineStyle->setCurrentIndex(std::clamp(style->Pen().dashStyle, 0, 4));
    alpha->setCurrentIndex(alpha->findText(QStringLiteral("%1%").arg(style->Alpha())));
    fill->ShowColor(style->Color());
    pen->ShowColor(style->Pen().color);
    // Lines and pencils have no fill. The fill colour has still been looked up by ShowColor just
    // above, so it may have added a swatch before the box is blanked.
    if (kind == ckLine || kind == ckPencil) {
        fill->setEnabled(false);
        fill->ShowNothing();
    }
    // A highlight keeps only its fill and alpha, so the pen, line-size and line-style boxes are
    // disabled and blanked.
    if (kind == ckHighlight) {
        for (QComboBox* box : { static_cast<QComboBox*>(pen), lineSize, lineStyle }) {
            box->setEnabled(false);
            box->setCurrentIndex(-1);
        }
    }
}
