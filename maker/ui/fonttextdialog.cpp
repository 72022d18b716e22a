/*
 * Builds the "文字和版式" dialog for the maker's font and page layout and applies its result to the
 * global settings. FillFromValues puts a FontLayoutValues into the controls and clears the change
 * flag, and Values reads them back. Edits to anything StoreLayoutSettings keeps mark the dialog
 * changed and refresh the font sample or the two-page preview, and a preset menu fills the layout
 * controls from LayoutPresetValues. AFontTextExecute fills the dialog from TavioSet and runs it;
 * on OK, EvaluateFontText decides what to store and save and whether the pages are laid out again.
 */
#include "fonttextdialog.h"

#include "colors.h"
#include "fonts.h"
#include "messagebox.h"
#include "qvpanel.h"
#include "rounding.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* Spin(QWidget* parent, int min, int max, int step)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    return spin;
}

// Indexed by tag - 1: three sizes for each width class, narrow, standard and wide in turn,
// matching PresetClassesOfTag.
const char* const kPresetCaptions[9] = { "窄型 - 小", "窄型 - 中", "窄型 - 大", "标准 - 小", "标准 - 中",
    "标准 - 大", "宽型 - 小", "宽型 - 中", "宽型 - 大" };

} // namespace

TPagePreviewPanel::TPagePreviewPanel(QWidget* parent)
    : QWidget(parent)
{
    // Starts at 80 x 57 (80 x 650 / 920, rounded) until the first preview geometry arrives.
    setFixedSize(80, RoundHalfEven(80.0 * 650 / 920));
}

void TPagePreviewPanel::SetGeometryOfPages(const PagePreviewGeometry& geometry)
{
    m_geometry = geometry;
    // At least 1 x 1, because ComputePagePreview gives a zero size for a non-positive page size.
    setFixedSize(std::max(1, geometry.clientWidth), std::max(1, geometry.clientHeight));
    update();
}

// A light background for the whole panel and darker rectangles for the two text areas.
void TPagePreviewPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(240, 240, 240));
    painter.fillRect(m_geometry.left, QColor(200, 200, 200));
    painter.fillRect(m_geometry.right, QColor(200, 200, 200));
}

// Installed fonts of the alias table come first, in table order, then every system family not yet
// listed, compared without case; names starting with '@' are left out in both passes.
QStringList MakerFontChoices()
{
    QStringList fonts;
    for (const TFontAlias& alias : FontAliasTable())
        if (!alias.name.startsWith(QLatin1Char('@')) && FontExists(alias.name) && !fonts.contains(alias.name))
            fonts.append(alias.name);
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@')) && !fonts.contains(family, Qt::CaseInsensitive))
            fonts.append(family);
    return fonts;
}

TFrm_Fonttext::TFrm_Fonttext(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setWindowTitle(QStringLiteral("文字和版式"));
    SetSkinCaption(QStringLiteral("文字和版式"));
    QWidget* panel = NcSkinpanel();
    auto* layout = new QVBoxLayout(panel);

    auto* fontGroup = new QGroupBox(QStringLiteral("文字"), panel);
    auto* fontGrid = new QGridLayout(fontGroup);
    cmb_font = new QComboBox(fontGroup);
    // Filled before the signals are connected below, so adding the items marks nothing as changed.
    cmb_font->addItems(MakerFontChoices());
    cmb_font->setToolTip(
        QStringLiteral("请尽可能选择常用的字体。\r\n别人下载本书后，如果他的电脑中没有您设定的字体，\r\n"
                       "将自动调整为宋体。"));
    spn_fontsize = Spin(fontGroup, kFontSizeMin, kFontSizeMax, 1);
    Pnl_FontColor = new QPushButton(fontGroup);
    Pnl_FontColor->setFixedSize(48, 20);
    chk_fontbold = new QCheckBox(QStringLiteral("字体加粗"), fontGroup);
    Chk_Antialias = new QCheckBox(QStringLiteral("平滑字体"), fontGroup);
    pnl_demo = new TQvPanel(fontGroup);
    pnl_demo->setMinimumSize(300, 60);
    pnl_demo->SetGradientColor1(Qt::white);
    pnl_demo->SetGradientColor2(QColor(240, 240, 240));
    pnl_demo->SetAlignment(Qt::AlignCenter);
    fontGrid->addWidget(new QLabel(QStringLiteral("字体"), fontGroup), 0, 0);
    fontGrid->addWidget(cmb_font, 0, 1, 1, 3);
    fontGrid->addWidget(new QLabel(QStringLiteral("字号"), fontGroup), 1, 0);
    fontGrid->addWidget(spn_fontsize, 1, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("字色"), fontGroup), 1, 2);
    fontGrid->addWidget(Pnl_FontColor, 1, 3);
    fontGrid->addWidget(chk_fontbold, 2, 1);
    fontGrid->addWidget(Chk_Antialias, 2, 2, 1, 2);
    fontGrid->addWidget(pnl_demo, 3, 0, 1, 4);
    layout->addWidget(fontGroup);

    auto* layoutGroup = new QGroupBox(QStringLiteral("版式"), panel);
    auto* grid = new QGridLayout(layoutGroup);
    spn_lineju = Spin(layoutGroup, kLineSpacingMin, kLineSpacingMax, 1);
    spn_py = Spin(layoutGroup, kMarginMin, kMarginMax, 2);
    spn_px = Spin(layoutGroup, kMarginMin, kMarginMax, 2);
    spn_roll = Spin(layoutGroup, kGutterMin, kGutterMax, 2);
    Slider_pw = new QSlider(Qt::Horizontal, layoutGroup);
    Slider_pw->setRange(kPageWidthMin, kPageWidthMax);
    Spn_PW2 = Spin(layoutGroup, kPageWidthMin, kPageWidthMax, 10);
    slider_ph = new QSlider(Qt::Horizontal, layoutGroup);
    slider_ph->setRange(kPageHeightMin, kPageHeightMax);
    Spn_PH2 = Spin(layoutGroup, kPageHeightMin, kPageHeightMax, 10);
    chk_vert = new QCheckBox(QStringLiteral("竖排文字"), layoutGroup);
    chk_right2left = new QCheckBox(QStringLiteral("翻页方向从右往左"), layoutGroup);
    btn_preset = new QPushButton(QStringLiteral("选用默认版式"), layoutGroup);
    pnl_preview = new TPagePreviewPanel(layoutGroup);
    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* control) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), layoutGroup), row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    addRow("页面行距", spn_lineju);
    addRow("垂直边距", spn_py);
    addRow("水平边距", spn_px);
    addRow("文本中缝", spn_roll);
    grid->addWidget(new QLabel(QStringLiteral("书本宽度"), layoutGroup), row, 0);
    grid->addWidget(Slider_pw, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("书宽"), layoutGroup), row, 2);
    grid->addWidget(Spn_PW2, row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("书本高度"), layoutGroup), row, 0);
    grid->addWidget(slider_ph, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("书高"), layoutGroup), row, 2);
    grid->addWidget(Spn_PH2, row, 3);
    ++row;
    grid->addWidget(chk_vert, row, 0);
    grid->addWidget(chk_right2left, row, 1, 1, 3);
    ++row;
    grid->addWidget(btn_preset, row, 0);
    grid->addWidget(pnl_preview, 0, 4, row + 1, 1, Qt::AlignCenter);
    grid->setColumnMinimumWidth(4, 140 * 2);
    layout->addWidget(layoutGroup);

    PresetMenu = new QMenu(this);
    PresetGroup = new QActionGroup(this);
    PresetGroup->setExclusive(true);
    for (int tag = 1; tag <= 9; ++tag) {
        QAction* item = PresetMenu->addAction(QString::fromUtf8(kPresetCaptions[tag - 1]));
        item->setCheckable(true);
        item->setData(tag);
        PresetGroup->addAction(item);
        // Separators after tags 3 and 6 split the menu by width class.
        if (tag % 3 == 0 && tag < 9)
            PresetMenu->addSeparator();
    }

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btn_ok = new QPushButton(QStringLiteral("确定"), panel);
    btn_cancel = new QPushButton(QStringLiteral("取消"), panel);
    btn_ok->setDefault(true);
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);
    layout->addLayout(buttons);

    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Font, size and bold mark the dialog changed, while smoothing only refreshes the sample,
    // because colour and smoothing are stored on every OK regardless of the flag.
    connect(cmb_font, &QComboBox::currentIndexChanged, this, [this] {
        markChanged();
        RefreshFontDemo();
    });
    connect(spn_fontsize, &QSpinBox::valueChanged, this, [this] {
        markChanged();
        RefreshFontDemo();
    });
    connect(chk_fontbold, &QCheckBox::toggled, this, [this] {
        markChanged();
        RefreshFontDemo();
    });
    connect(Chk_Antialias, &QCheckBox::toggled, this, [this] { RefreshFontDemo(); });
    connect(Pnl_FontColor, &QPushButton::clicked, this, [this] {
        // A cancelled colour dialog returns an invalid colour, which leaves the colour as it was.
        const QColor chosen = QColorDialog::getColor(ToQColor(m_colour), parentWidget());
        if (chosen.isValid())
            SetFontColor(ToTColor(chosen));
    });
    // Vertical text forces right-to-left turning on and locks the box; turning vertical text off
    // unlocks the box but leaves it checked.
    connect(chk_vert, &QCheckBox::toggled, this, [this](bool on) {
        markChanged();
        chk_right2left->setChecked(on);
        chk_right2left->setEnabled(!on);
    });
    connect(chk_right2left, &QCheckBox::toggled, this, [this] { markChanged(); });
    connect(spn_lineju, &QSpinBox::valueChanged, this, [this] { markChanged(); });
    for (QSpinBox* spin : { spn_py, spn_px, spn_roll })
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            markChanged();
            RefreshPagePreview();
        });
    // The slider holds the width that Values reads. It drives the spin box, and the spin box sets
    // the slider back; this stops because setValue emits nothing for an unchanged value.
    connect(Slider_pw, &QSlider::valueChanged, this, [this](int value) {
        markChanged();
        Spn_PW2->setValue(value);
        RefreshPagePreview();
    });
    connect(Spn_PW2, &QSpinBox::valueChanged, Slider_pw, &QSlider::setValue);
    connect(slider_ph, &QSlider::valueChanged, this, [this](int value) {
        markChanged();
        Spn_PH2->setValue(value);
        RefreshPagePreview();
    });
    connect(Spn_PH2, &QSpinBox::valueChanged, slider_ph, &QSlider::setValue);
    // The menu opens just below the button's left edge.
    connect(btn_preset, &QPushButton::clicked, this,
        [this] { PresetMenu->popup(btn_preset->mapToGlobal(QPoint(0, btn_preset->height()))); });
    // Tags outside 1 to 9 are ignored.
    connect(PresetGroup, &QActionGroup::triggered, this, [this](QAction* item) {
        int widthClass = 0, sizeClass = 0;
        if (PresetClassesOfTag(item->data().toInt(), widthClass, sizeClass))
            ApplyLayoutPreset(widthClass, sizeClass);
    });

    // Defaults fill the controls before the window is sized from the layout; AFontTextExecute
    // refills them from the settings.
    FillFromValues(FontLayoutValues());
    const QSize fit = NcSkinpanel()->layout()->sizeHint();
    SetSkinClientWidth(fit.width());
    SetSkinClientHeight(fit.height());
}

void TFrm_Fonttext::FillFromValues(const FontLayoutValues& v)
{
    // Matched without case; a name not in the list selects the first font.
    const int font = cmb_font->findText(FromAnsi(v.fontName), Qt::MatchFixedString);
    cmb_font->setCurrentIndex(font >= 0 ? font : 0);
    spn_fontsize->setValue(v.fontSize);
    SetFontColor(v.fontColor);
    chk_fontbold->setChecked(v.bold);
    Chk_Antialias->setChecked(v.antialias);
    spn_roll->setValue(v.gutter);
    Slider_pw->setValue(v.pageWidth);
    Spn_PW2->setValue(v.pageWidth);
    slider_ph->setValue(v.pageHeight);
    Spn_PH2->setValue(v.pageHeight);
    spn_py->setValue(v.py);
    spn_px->setValue(v.px);
    spn_lineju->setValue(v.lineSpacing);
    chk_vert->setChecked(v.vertical);
    // Set here as well, because chk_vert's toggled handler runs only when its state actually
    // changes.
    chk_right2left->setEnabled(!v.vertical);
    chk_right2left->setChecked(v.vertical || v.rightToLeft);
    RefreshFontDemo();
    RefreshPagePreview();
    // Cleared last, because the setValue and setChecked calls above fire the handlers that mark
    // changes.
    m_changed = false;
}

FontLayoutValues TFrm_Fonttext::Values() const
{
    FontLayoutValues v;
    v.fontName = ToAnsi(cmb_font->currentText());
    v.fontSize = spn_fontsize->value();
    v.fontColor = m_colour;
    v.bold = chk_fontbold->isChecked();
    v.antialias = Chk_Antialias->isChecked();
    v.lineSpacing = spn_lineju->value();
    v.py = spn_py->value();
    v.px = spn_px->value();
    v.gutter = spn_roll->value();
    // The slider, not Spn_PW2, is the source of the width; the connections keep the two equal.
    v.pageWidth = Slider_pw->value();
    v.pageHeight = slider_ph->value();
    v.vertical = chk_vert->isChecked();
    v.rightToLeft = chk_right2left->isChecked();
    return v;
}

// Works through the controls, so their handlers mark the dialog changed, move the spin boxes and
// redraw the preview; font and turning stay as they are. Wide and large gives margins 39 and 56, a
// gutter of 79, a 601 x 765 page and a line spacing of 10.
void TFrm_Fonttext::ApplyLayoutPreset(int widthClass, int sizeClass)
{
    const LayoutPreset preset = LayoutPresetValues(widthClass, sizeClass);
    spn_roll->setValue(preset.gutter);
    spn_px->setValue(preset.px);
    spn_py->setValue(preset.py);
    Slider_pw->setValue(preset.width);
    slider_ph->setValue(preset.height);
    spn_lineju->setValue(preset.lineSpacing);
}

void TFrm_Fonttext::RefreshFontDemo()
{
    const QString name = cmb_font->currentText();
    // The sample text depends on whether the chosen name is a Chinese font.
    pnl_demo->SetCaption(QString::fromUtf8(IsChineseFont(name) ? kFontSampleChinese : kFontSampleLatin));
    // The resolved family is used when there is one, otherwise the name as listed.
    QFont font(ResolveFontFamily(name).isEmpty() ? name : ResolveFontFamily(name));
    font.setPointSize(spn_fontsize->value());
    font.setBold(chk_fontbold->isChecked());
    pnl_demo->setFont(font);
    pnl_demo->SetAntiAliasFont(Chk_Antialias->isChecked());
    pnl_demo->SetFontColor(ToQColor(m_colour));
    pnl_demo->update();
}

void TFrm_Fonttext::RefreshPagePreview()
{
    pnl_preview->SetGeometryOfPages(ComputePagePreview(
        Slider_pw->value(), slider_ph->value(), spn_px->value(), spn_py->value(), spn_roll->value()));
}

void TFrm_Fonttext::SetFontColor(TColor colour)
{
    // Only the low 24 bits are kept; the colour then shows as the button's background and in the
    // sample.
    m_colour = colour & 0xFFFFFF;
    Pnl_FontColor->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(ToQColor(m_colour).name()));
    RefreshFontDemo();
}

// Values is read once, before any question. With no pages, everything is stored and saved. With
// pages, a change and Yes to the question, the layout is stored and saved before repage runs, so
// the repaging sees the new values; colour and smoothing are then stored and saved. In every other
// case only colour and smoothing are stored.
FontTextAction EvaluateFontText(
    const TFrm_Fonttext& dialog, bool hasPages, const std::function<void()>& repage)
{
    const FontLayoutValues values = dialog.Values();
    // The question lambda is called only when there are pages and the change flag is set.
    const FontTextAction action = DecideFontTextAction(hasPages, dialog.Changed(),
        [] { return AppMessageBox(FromAnsi(A(kMsgRepageQuestion)), kMbYesNo | kMbIconQuestion) == kIdYes; });
    switch (action) {
    case FontTextAction::StoreAll:
        StoreLayoutSettings(values, TavioSet);
        StoreFontColorSettings(values, TavioSet);
        SaveSettings(kGroupMaker);
        break;
    case FontTextAction::StoreAndRepage:
        StoreLayoutSettings(values, TavioSet);
        SaveSettings(kGroupMaker);
        // repage may be empty; the settings are stored either way.
        if (repage)
            repage();
        StoreFontColorSettings(values, TavioSet);
        SaveSettings(kGroupMaker);
        break;
    case FontTextAction::StoreColorOnly:
        // Saved at once: a later reload of the material re-reads the settings file.
        StoreFontColorSettings(values, TavioSet);
        SaveSettings(kGroupMaker);
        break;
    }
    return action;
}

// Returns false on Cancel with nothing stored, and true on OK whatever was stored.
bool AFontTextExecute(QWidget* parent, bool hasPages, const std::function<void()>& repage)
{
    TFrm_Fonttext dialog(parent);
    dialog.FillFromValues(FontLayoutFromSettings(TavioSet));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    EvaluateFontText(dialog, hasPages, repage);
    return true;
}
