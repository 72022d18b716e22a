/*
 * Builds the editor for one cover text block: it creates the font, size, colour, bold, direction,
 * alignment and rectangle controls, lays them out as a grid (Wide) or a form (Tall), and connects
 * each control to a lambda that wraps the new value in a Change for edit(). ShowBlock raises
 * m_filling while it sets the controls, so edit() drops the signals those settings emit. Each
 * colour panel keeps its colour in a "colour" property, which chooseColour reads to seed
 * ChooseColor and rewrites before it reports the chosen value.
 */
#include "coverblockeditor.h"

#include "colors.h"
#include "fonts.h"
#include "gbkscan.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// One radio per caption, with the caption's index as its id. The first is checked, so captions
// must not be empty.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions, Qt::Orientation orientation)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QBoxLayout(
        orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
    layout->setContentsMargins(4, 2, 4, 2);
    // Radios side by side get a 6-pixel gap; stacked ones get none.
    layout->setSpacing(orientation == Qt::Horizontal ? 6 : 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions.at(i), box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return group;
}

// An id with no button, such as a stored direction of 5, leaves the group's current check as it
// is.
void Check(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// A colour panel shows its colour and keeps it (0x00BBGGRR) for the colour dialog to start from.
void ShowColour(QPushButton* panel, TColor colour)
{
    // Stored as an int so chooseColour can read the colour back from the panel itself.
    panel->setProperty("colour", int(colour));
    panel->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }")
                             .arg(ToQColor(colour).name(QColor::HexRgb)));
}

// QSpinBox clamps values outside 0..high: a stored Left of 500 against a limit of 450 shows as
// 450. ShowBlock does not report that clamped value.
QSpinBox* Spin(QWidget* parent, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, high);
    return spin;
}

QPushButton* ColourPanel(QWidget* parent)
{
    auto* panel = new QPushButton(parent);
    panel->setFixedSize(40, 22);
    // The panel starts at colour 0 until ShowBlock sets the block's colour.
    ShowColour(panel, 0);
    return panel;
}

} // namespace

QStringList CoverFontFamilies()
{
    // The aliases are installed before the table is read and the fonts are checked.
    InstallFontAliases();
    QStringList families;
    for (const TFontAlias& alias : FontAliasTable()) {
        if (IsChineseFont(alias.name) && FontExists(alias.name) && !families.contains(alias.name))
            families << alias.name;
    }
    // Families already taken from the alias table are skipped, so each name appears once, alias
    // names first.
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        if (!families.contains(family))
            families << family;
    }
    return families;
}

TCoverBlockEditor::TCoverBlockEditor(QWidget* text, bool withEffect, const TCoverBlockRanges& ranges,
    Arrangement arrangement, const QString& suffix, QWidget* parent)
    : QWidget(parent)
{
    const bool wide = arrangement == Arrangement::Wide;
    const Qt::Orientation radios = wide ? Qt::Horizontal : Qt::Vertical;
    fontName = new QComboBox(this);
    fontName->setObjectName(QStringLiteral("cmb_fontname") + suffix);
    fontName->addItems(CoverFontFamilies());
    fontSize = new QSpinBox(this);
    fontSize->setObjectName(QStringLiteral("spn_fontsize") + suffix);
    fontSize->setRange(1, 100);
    fontColor = ColourPanel(this);
    // With no suffix the name starts with an upper-case P; with one it starts with a lower-case p.
    fontColor->setObjectName(
        (suffix.isEmpty() ? QStringLiteral("Pnl_fontcolor") : QStringLiteral("pnl_fontcolor") + suffix));
    fontColor->setToolTip(QStringLiteral("颜色"));
    bold = new QCheckBox(QStringLiteral("加粗"), this);
    bold->setObjectName(QStringLiteral("chk_fontbold") + suffix);
    auto* directionBox = new QGroupBox(QStringLiteral("方向"), this);
    direction = RadioGroup(directionBox, { QStringLiteral("水平"), QStringLiteral("垂直") }, radios);
    auto* alignmentBox = new QGroupBox(QStringLiteral("对齐"), this);
    alignment = RadioGroup(
        alignmentBox, { QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右") }, radios);
    // The box has no title; SetRectangleShown hides or shows it as a whole.
    m_rectangle = new QGroupBox(this);
    left = Spin(m_rectangle, ranges.left);
    top = Spin(m_rectangle, ranges.top);
    width = Spin(m_rectangle, ranges.width);
    height = Spin(m_rectangle, ranges.height);
    left->setObjectName(QStringLiteral("spn_left") + suffix);
    top->setObjectName(QStringLiteral("spn_top") + suffix);
    width->setObjectName(QStringLiteral("spn_width") + suffix);
    height->setObjectName(QStringLiteral("spn_height") + suffix);
    auto* rectangle = new QGridLayout(m_rectangle);
    rectangle->setContentsMargins(4, 2, 4, 2);
    const std::pair<const char*, QSpinBox*> spins[]
        = { { "左", left }, { "顶", top }, { "宽", width }, { "高", height } };
    // The pairs fill a 2×2 grid of label and spin. For example, i = 3 (height) goes to row 1, with
    // its label in column 2 and its spin in column 3.
    for (int i = 0; i < 4; ++i) {
        rectangle->addWidget(new QLabel(QString::fromUtf8(spins[i].first), m_rectangle), i / 2, (i % 2) * 2);
        rectangle->addWidget(spins[i].second, i / 2, (i % 2) * 2 + 1);
    }
    QGroupBox* effectBox = nullptr;
    // Without an effect, effect and effectColor stay null, and ShowBlock tests for that.
    if (withEffect) {
        effectBox = new QGroupBox(QStringLiteral("效果"), this);
        effect = RadioGroup(effectBox,
            { QStringLiteral("正常"), QStringLiteral("阴影"), QStringLiteral("浮雕1"),
                QStringLiteral("浮雕2"), QStringLiteral("镂空") },
            wide ? Qt::Horizontal : Qt::Vertical);
        effectColor = ColourPanel(this);
        // This name takes no suffix.
        effectColor->setObjectName(QStringLiteral("pnl_effectcolor"));
    }

    if (wide) {
        // The text and the font on one row; the groups below.
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(6, 6, 6, 6);
        text->setParent(this);
        grid->addWidget(text, 0, 0, 1, 4);
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(fontName, 1);
        fontRow->addWidget(fontSize);
        fontRow->addWidget(fontColor);
        fontRow->addWidget(bold);
        // The text takes columns 0–3 of row 0 and the font row takes columns 4–7. The groups below
        // share the same eight columns.
        grid->addLayout(fontRow, 0, 4, 1, 4);
        grid->addWidget(directionBox, 1, 0, 1, 2);
        grid->addWidget(alignmentBox, 1, 2, 1, 3);
        grid->addWidget(m_rectangle, 1, 5, 1, 3);
        if (effectBox) {
            grid->addWidget(effectBox, 2, 0, 1, 5);
            auto* effectRow = new QHBoxLayout;
            effectRow->addWidget(new QLabel(QStringLiteral("效果颜色"), this));
            effectRow->addWidget(effectColor);
            effectRow->addStretch(1);
            grid->addLayout(effectRow, 2, 5, 1, 3);
        }
    } else {
        auto* form = new QFormLayout(this);
        text->setParent(this);
        form->addRow(text);
        form->addRow(QStringLiteral("字体"), fontName);
        form->addRow(QStringLiteral("大小"), fontSize);
        form->addRow(QStringLiteral("颜色"), fontColor);
        form->addRow(bold);
        auto* groups = new QHBoxLayout;
        groups->addWidget(directionBox);
        groups->addWidget(alignmentBox);
        form->addRow(groups);
        if (effectBox) {
            form->addRow(effectBox);
            form->addRow(QStringLiteral("效果颜色"), effectColor);
        }
        form->addRow(m_rectangle);
    }

    // A name is cut to 100 bytes where a character starts: the bytes after a cut lead byte would
    // name no font.
    connect(fontName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // AnsiCut limits the encoded name to 100 bytes.
        edit([&name](TCoverTextBlock& b) { b.FontName = AnsiCut(ToAnsi(name), 100); });
    });
    connect(fontSize, &QSpinBox::valueChanged, this, [this](int size) {
        // Sizes below 2 are not reported, although the spin allows 1. Stepping from 2 down to 1
        // leaves the block at 2.
        if (size >= 2)
            edit([size](TCoverTextBlock& b) { b.FontSize = quint8(size); });
    });
    connect(fontColor, &QPushButton::clicked, this, [this] { chooseColour(fontColor, false); });
    connect(bold, &QCheckBox::toggled, this,
        [this](bool on) { edit([on](TCoverTextBlock& b) { b.FontBold = on; }); });
    // idClicked fires only on the user's clicks, so Check in ShowBlock sends nothing here. The
    // spins' valueChanged signals do fire on setValue, and those calls are what m_filling
    // silences.
    connect(direction, &QButtonGroup::idClicked, this,
        [this](int id) { edit([id](TCoverTextBlock& b) { b.Direction = quint8(id); }); });
    connect(alignment, &QButtonGroup::idClicked, this,
        [this](int id) { edit([id](TCoverTextBlock& b) { b.Alignment = quint8(id); }); });
    connect(left, &QSpinBox::valueChanged, this,
        [this](int v) { edit([v](TCoverTextBlock& b) { b.Left = v; }); });
    connect(
        top, &QSpinBox::valueChanged, this, [this](int v) { edit([v](TCoverTextBlock& b) { b.Top = v; }); });
    connect(width, &QSpinBox::valueChanged, this,
        [this](int v) { edit([v](TCoverTextBlock& b) { b.Width = v; }); });
    connect(height, &QSpinBox::valueChanged, this,
        [this](int v) { edit([v](TCoverTextBlock& b) { b.Height = v; }); });
    if (withEffect) {
        connect(effect, &QButtonGroup::idClicked, this,
            [this](int id) { edit([id](TCoverTextBlock& b) { b.FontEffect = quint8(id); }); });
        connect(effectColor, &QPushButton::clicked, this, [this] { chooseColour(effectColor, true); });
    }
}

// Every setter below may emit a signal. m_filling must stay true until the last one, or edit()
// would send the shown values back as user changes.
void TCoverBlockEditor::ShowBlock(const TCoverTextBlock& block)
{
    m_filling = true;
    const QString name = FromAnsi(block.FontName);
    int index = fontName->findText(name, Qt::MatchExactly);
    // With an empty name and no match, index stays -1 and the combo shows nothing. An inserted
    // name stays in the list for later blocks.
    if (index < 0 && !name.isEmpty()) {
        // A font this machine lacks still shows under its own name; it draws with the stand-in.
        fontName->insertItem(0, name);
        index = 0;
    }
    fontName->setCurrentIndex(index);
    // A stored size of 0 shows as 1, the spin's lowest value.
    fontSize->setValue(std::max<int>(1, block.FontSize));
    ShowColour(fontColor, block.FontColor);
    bold->setChecked(block.FontBold);
    Check(direction, block.Direction);
    Check(alignment, block.Alignment);
    left->setValue(block.Left);
    top->setValue(block.Top);
    width->setValue(block.Width);
    height->setValue(block.Height);
    // Only a title editor has these controls.
    if (effect) {
        Check(effect, block.FontEffect);
        ShowColour(effectColor, block.EffectColor);
    }
    m_filling = false;
}

void TCoverBlockEditor::SetRectangleShown(bool shown)
{
    m_rectangle->setVisible(shown);
}

void TCoverBlockEditor::edit(const Change& change)
{
    // With no Edited set, changes are dropped silently.
    if (!m_filling && Edited)
        Edited(change);
}

void TCoverBlockEditor::chooseColour(QPushButton* panel, bool forEffect)
{
    // No dialog is shown while the controls are being filled or when no ChooseColor is set.
    if (m_filling || !ChooseColor)
        return;
    const QColor chosen = ChooseColor(ToQColor(TColor(panel->property("colour").toInt())));
    // A cancelled dialog returns an invalid colour, which leaves both the panel and the block
    // unchanged.
    if (!chosen.isValid())
        return;
    const TColor value = ToTColor(chosen);
    // The panel is updated before the change is reported, so the next dialog starts from the new
    // colour.
    ShowColour(panel, value);
    edit([forEffect, value](TCoverTextBlock& b) {
        if (forEffect)
            b.EffectColor = value;
        else
            b.FontColor = value;
    });
}
