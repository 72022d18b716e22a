/*
 * Builds and runs the tool row above the download page's chapter text view: a font list, a size
 * menu, a colour-scheme menu, text and background colour buttons, and the text view's own pop-up
 * menu. The constructor makes the widgets and wires each choice to a Choose method. Each Choose
 * method writes the shell settings (TavioSet) first and then reapplies font or scheme from those
 * settings, so the view is always drawn from what is stored. SetUp must run after construction to
 * fill the font list and check the stored size and scheme in the menus. ApplyScheme gets a
 * background and text pair from EditorSchemeColors and puts it into the view's palette, while line
 * spacing is reapplied after every text change.
 */
#include "chapterviewer.h"

#include "colors.h"
#include "downloadpage.h"
#include "settings.h"
#include "shellrules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The stored colour, or the system's own when it names one.
QColor SettingColor(TColor color, const QColor& systemColor)
{
    // A negative stored value stands for the system colour, so -1 gives the palette colour passed
    // in; any other value is converted with ToQColor.
    return color < 0 ? systemColor : ToQColor(color);
}

// Auto-raised buttons show no frame until hovered; the object name lets the button be found by
// name.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The sizes offered in the size menu, in points. A stored size that is not in this list checks no
// item, but ApplyFont still uses it.
const int TChapterViewer::kFontSizes[10] = { 9, 10, 11, 12, 14, 16, 18, 20, 24, 30 };

// As a child of the page the viewer is destroyed with it; the text view's pop-up commands are kept
// in m_actions, built on the text view.
TChapterViewer::TChapterViewer(TDownloadPage& page)
    : QObject(&page)
    , m_page(page)
    , m_actions(page.SynEdit1)
{
    SynEdit1 = page.SynEdit1;
    SynEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    SynEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // By default this is a modal dialog over the view's window. A cancelled dialog gives an
    // invalid colour, which both Choose colour methods treat as no change.
    ColorDialog = [this](const QColor& initial, const QString& title) {
        return QColorDialog::getColor(initial, SynEdit1->window(), title);
    };

    QWidget* viewer = SynEdit1->parentWidget();
    pnl_ViewerTools = new QWidget(viewer);
    pnl_ViewerTools->setObjectName(QStringLiteral("pnl_ViewerTools"));
    auto* row = new QHBoxLayout(pnl_ViewerTools);
    row->setContentsMargins(0, 0, 0, 0);
    cmb_font = new QComboBox(pnl_ViewerTools);
    cmb_font->setObjectName(QStringLiteral("cmb_font"));
    cmb_font->setMinimumWidth(140);
    row->addWidget(cmb_font);
    spd_fontsize
        = ToolButton(pnl_ViewerTools, "spd_fontsize", QStringLiteral("字号"), QStringLiteral("字体大小"));
    SpeedButton5
        = ToolButton(pnl_ViewerTools, "SpeedButton5", QStringLiteral("背景色"), QStringLiteral("背景色"));
    spd_editorTheme
        = ToolButton(pnl_ViewerTools, "spd_editorTheme", QStringLiteral("配色"), QStringLiteral("配色方案"));
    SpeedButton3
        = ToolButton(pnl_ViewerTools, "SpeedButton3", QStringLiteral("字色"), QStringLiteral("字色"));
    for (QToolButton* button : { spd_fontsize, SpeedButton5, spd_editorTheme, SpeedButton3 })
        row->addWidget(button);
    row->addStretch(1);
    // The row goes into the parent's box layout just before the text view, so it sits above it;
    // without a box layout it is created but not placed.
    if (auto* layout = qobject_cast<QBoxLayout*>(viewer->layout()))
        layout->insertWidget(layout->indexOf(SynEdit1), pnl_ViewerTools);

    Pop_fontsize = new QMenu(pnl_ViewerTools);
    Pop_fontsize->setObjectName(QStringLiteral("Pop_fontsize"));
    // An action group is exclusive by default, so checking one size unchecks the rest; SetUp and
    // ChooseSize also set the checks by comparing each item's text with the size.
    m_sizes = new QActionGroup(this);
    for (int size : kFontSizes) {
        QAction* item = Pop_fontsize->addAction(QString::number(size));
        item->setCheckable(true);
        m_sizes->addAction(item);
        connect(item, &QAction::triggered, this, [this, size] { ChooseSize(size); });
    }
    Pop_theme = new QMenu(pnl_ViewerTools);
    Pop_theme->setObjectName(QStringLiteral("Pop_theme"));
    m_schemes = new QActionGroup(this);
    const QString schemes[]
        = { QStringLiteral("皮肤配色"), QStringLiteral("系统默认"), QStringLiteral("自定义") };
    // Each name's index is the scheme number stored in EditorColorStyle: 0 follows the skin, 1 is
    // the system default, and 2 is the custom pair that the colour buttons switch to.
    for (int style = 0; style < 3; ++style) {
        QAction* item = Pop_theme->addAction(schemes[style]);
        item->setCheckable(true);
        m_schemes->addAction(item);
        connect(item, &QAction::triggered, this, [this, style] {
            // The setting is written before the scheme is applied, so SetSkinBackColor later sees
            // which scheme is in use.
            TavioSet.EditorColorStyle = quint8(style);
            ApplyScheme(style);
        });
    }
    // The menus open below their buttons.
    connect(spd_fontsize, &QToolButton::clicked, this,
        [this] { Pop_fontsize->popup(spd_fontsize->mapToGlobal(QPoint(0, spd_fontsize->height()))); });
    connect(spd_editorTheme, &QToolButton::clicked, this,
        [this] { Pop_theme->popup(spd_editorTheme->mapToGlobal(QPoint(0, spd_editorTheme->height()))); });
    connect(SpeedButton3, &QToolButton::clicked, this, &TChapterViewer::ChooseTextColor);
    connect(SpeedButton5, &QToolButton::clicked, this, &TChapterViewer::ChooseBackgroundColor);
    connect(
        cmb_font, &QComboBox::activated, this, [this](int item) { ChooseFont(cmb_font->itemText(item)); });

    Pop_text = new QMenu(SynEdit1);
    Pop_text->setObjectName(QStringLiteral("Pop_text"));
    // The select-all command comes first and copy second, and the context-menu handler below
    // relies on copy being at index 1.
    m_actions.Add({
        { "ASelectAll", QStringLiteral("全选 (Ctrl+A)"), {}, {}, [this] { SynEdit1->selectAll(); } },
        { "ACopy", QStringLiteral("复制 (Ctrl+C)"), {}, {}, [this] { SynEdit1->copy(); } },
    });
    Pop_text->addActions(m_actions.Actions());
    Pop_text->addSeparator();
    Pop_text->addAction(page.Action("AOpendownloadbook"));
    Pop_text->addAction(page.Action("ASaveDownloadtxt"));
    Pop_text->addSeparator();
    Pop_text->addAction(page.Action("AOpendownloadTxt"));
    SynEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Copy is enabled only while text is selected, checked again each time the menu opens.
        Pop_text->actions().at(1)->setEnabled(SynEdit1->textCursor().hasSelection());
        Pop_text->popup(SynEdit1->viewport()->mapToGlobal(pos));
    });
    // Every chapter shown arrives as a new text; the spacing goes with each.
    connect(SynEdit1, &QTextEdit::textChanged, this, &TChapterViewer::ApplyLineSpacing);
}

void TChapterViewer::SetUp()
{
    // The list is cleared first so a second SetUp does not add families twice; private families
    // are left out.
    cmb_font->clear();
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!QFontDatabase::isPrivateFamily(family))
            cmb_font->addItem(family);
    const QString name = FromAnsi(TavioSet.EditorName);
    // findText gives -1 for a name that is not installed or is empty, which leaves no item
    // current; ApplyFont still uses the stored name.
    cmb_font->setCurrentIndex(cmb_font->findText(name));
    for (QAction* item : m_sizes->actions())
        item->setChecked(item->text() == QString::number(TavioSet.EditorFontSize));
    ApplyFont();
    ApplyScheme(TavioSet.EditorColorStyle);
}

void TChapterViewer::ApplyFont()
{
    // Starting from the view's present font means an empty stored name or a size of 0 or less
    // leaves that part as it is.
    QFont font = SynEdit1->font();
    const QString name = FromAnsi(TavioSet.EditorName);
    if (!name.isEmpty())
        font.setFamily(name);
    if (TavioSet.EditorFontSize > 0)
        font.setPointSize(TavioSet.EditorFontSize);
    SynEdit1->setFont(font);
    ApplyLineSpacing();
}

void TChapterViewer::ApplyLineSpacing()
{
    // mergeBlockFormat changes the document and so emits textChanged again, which calls this
    // method; the flag turns that inner call into a no-op.
    if (m_spacing)
        return;
    m_spacing = true;
    QTextCursor all(SynEdit1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // LineDistanceHeight adds kExtraLineSpacing (12) pixels between lines; the format is merged,
    // so other block settings stay.
    spacing.setLineHeight(kExtraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spacing);
    m_spacing = false;
}

void TChapterViewer::ApplyScheme(int style)
{
    const QPalette system = QApplication::palette();
    const EditorColors colors = EditorSchemeColors(style, m_skinBack,
        SettingColor(TavioSet.EditorColor, system.color(QPalette::Base)),
        SettingColor(TavioSet.EditorFontColor, system.color(QPalette::Text)), system.color(QPalette::Base),
        system.color(QPalette::Text));
    ApplyColors(colors.background, colors.text);
    // The menu check follows the scheme applied, including when it comes from the settings or from
    // a colour button.
    CheckScheme(style);
}

void TChapterViewer::SetSkinBackColor(const QColor& color)
{
    // An invalid colour keeps the last skin colour (at first 236, 233, 216), but scheme 0 is still
    // redrawn.
    if (color.isValid())
        m_skinBack = color;
    if (TavioSet.EditorColorStyle == 0)
        ApplyScheme(0);
}

void TChapterViewer::ApplyColors(const QColor& background, const QColor& text)
{
    // Only the Base and Text roles change; the view's other palette roles stay.
    QPalette palette = SynEdit1->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    SynEdit1->setPalette(palette);
}

void TChapterViewer::CheckScheme(int style)
{
    const QList<QAction*> items = m_schemes->actions();
    // A style outside 0 to 2 leaves all three items unchecked.
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setChecked(i == style);
}

void TChapterViewer::ChooseFont(const QString& family)
{
    TavioSet.EditorName = ToAnsi(family);
    ApplyFont();
}

void TChapterViewer::ChooseSize(int size)
{
    TavioSet.EditorFontSize = size;
    for (QAction* item : m_sizes->actions())
        item->setChecked(item->text() == QString::number(size));
    ApplyFont();
}

void TChapterViewer::ChooseTextColor()
{
    const QColor color = ColorDialog(SynEdit1->palette().color(QPalette::Text), QStringLiteral("字色"));
    if (!color.isValid())
        return;
    // The background stays as it is shown now.
    TavioSet.EditorColor = ToTColor(SynEdit1->palette().color(QPalette::Base));
    TavioSet.EditorFontColor = ToTColor(color);
    // Picking either colour stores both and switches to scheme 2, so the custom pair is the one
    // seen at that moment. For example, under scheme 0 picking red text keeps the skin-blended
    // background with red text.
    TavioSet.EditorColorStyle = 2;
    ApplyScheme(2);
}

void TChapterViewer::ChooseBackgroundColor()
{
    const QColor color = ColorDialog(SynEdit1->palette().color(QPalette::Base), QStringLiteral("背景色"));
    if (!color.isValid())
        return;
    // This mirrors ChooseTextColor: the text colour stays as it is shown now.
    TavioSet.EditorFontColor = ToTColor(SynEdit1->palette().color(QPalette::Text));
    TavioSet.EditorColor = ToTColor(color);
    TavioSet.EditorColorStyle = 2;
    ApplyScheme(2);
}
