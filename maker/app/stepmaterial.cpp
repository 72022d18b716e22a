/*
 * Builds the material step: the controls that choose the text material or the picture folder,
 * options kept in the maker settings, and a page panel holding the page list view, a text editor
 * or picture preview, and a property tab for TOC marks, hidden page numbers and the head page. It
 * works on a shared TPageList through TPageListModel. Actions are looked up by name, so the strip
 * and menus only forward to actions that live elsewhere. A change of the view's current row shows
 * the page through ShowSelectedPage. While the shown TOC page has an empty title,
 * HoldEmptyTocTitle turns the selection back to it until a title is typed or the mark is removed.
 */
#include "stepmaterial.h"

#include "bookwriter.h"
#include "makersetdialog.h"
#include "materialimport.h"
#include "messagebox.h"
#include "nativepath.h"
#include "pageeditor.h"
#include "pagelistmodel.h"
#include "pagelistview.h"
#include "projectfile.h"
#include "settings.h"
#include "stephelpers.h"
#include "tocpanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include <sys/stat.h>

namespace {

// The one message for an empty TOC title, used both when the title edit loses focus and when the
// selection leaves that page.
constexpr char kMsgEmptyTocTitle[] = "目录标题不能为空";

// The file as it stands: a file written again, in place or replaced, gets another; empty when
// the file cannot be reached.
QByteArray FileStamp(const QString& path)
{
    // Zero-initialised, then filled by stat. The stamp joins device, inode, size, and the
    // modification and status-change times to the nanosecond, each followed by a colon; a
    // 5120-byte file has "5120:" as its third field.
    struct stat st
    {
    };
    // A failed stat gives an empty stamp, which ShowPicture never treats as matching, so an
    // unreachable file is always read again.
    if (::stat(NativePath(path).constData(), &st) != 0)
        return {};
    QByteArray stamp;
    for (const qint64 value :
        { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec) })
        stamp.append(QByteArray::number(value)).append(':');
    return stamp;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QToolButton* DropDownButton(QWidget* parent, const QString& caption, const QString& hint, QMenu* menu)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint);
    button->setMenu(menu);
    // InstantPopup: clicking opens the menu at once, and the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

} // namespace

// The page list is held by reference and shared with the model and the TOC panel; the step edits
// it in place.
TStepMaterial::TStepMaterial(
    TPageList& list, TPageListModel* model, const ActionLookup& action, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
    , m_model(model)
    , m_action(action)
{
    setObjectName(QStringLiteral("Tab_page"));
    auto* layout = new QVBoxLayout(this);
    auto* material = new QGridLayout();
    edt_txtfile = new QLineEdit(this);
    edt_txtfile->setObjectName(QStringLiteral("edt_txtfile"));
    // Read-only: the path changes only through SetMaterialText, which keeps the real path in
    // m_materialText and shows the DisplayPath form.
    edt_txtfile->setReadOnly(true);
    btn_importText = new QPushButton(QStringLiteral("导入小说素材"), this);
    btn_importText->setObjectName(QStringLiteral("btn_importText"));
    btn_combineText = new QPushButton(QStringLiteral("合并导入..."), this);
    btn_combineText->setObjectName(QStringLiteral("spd_combineText"));
    btn_combineText->setToolTip(QStringLiteral("合并多个文本素材导入"));
    edt_PicPath = new QLineEdit(this);
    edt_PicPath->setObjectName(QStringLiteral("edt_PicPath"));
    edt_PicPath->setReadOnly(true);
    spd_picpath = new QPushButton(QStringLiteral("指定图片文件夹"), this);
    spd_picpath->setObjectName(QStringLiteral("spd_picpath"));
    spd_picpath->setToolTip(QStringLiteral("把你所需要的图片存放在一个文件夹中，这样可一次导入。\r\n"
                                           "如果全部图片具有相同的尺寸，显示效果更好。"));
    material->addWidget(edt_txtfile, 0, 0);
    material->addWidget(btn_importText, 0, 1);
    material->addWidget(btn_combineText, 0, 2);
    material->addWidget(edt_PicPath, 1, 0);
    material->addWidget(spd_picpath, 1, 1);
    layout->addLayout(material);

    auto* options = new QHBoxLayout();
    // Each option starts from the stored settings, and StoreSettings writes it back.
    chk_AutoMakeIndex
        = CheckBox(this, "chk_AutoMakeIndex", QStringLiteral("自动编排目录"), TavioSet.MakerAutomakeindex);
    chk_ParaRule = CheckBox(
        this, "chk_ParaRule", QStringLiteral("分段符合中英文格式和标点规范"), TavioSet.MakerParaRule);
    chk_ParaRule->setToolTip(QStringLiteral("如果不勾选此项，则分段时按字数强制对齐"));
    chk_AutoCover2
        = CheckBox(this, "chk_AutoCover2", QStringLiteral("自动生成内封"), TavioSet.MakerAutoMakeCover2);
    cmb_picshowstyle = StepCombo(this, "cmb_picshowstyle",
        { QStringLiteral("图片充满页面"), QStringLiteral("图片适应页面"),
            QStringLiteral("图片适应页面，多余部分裁剪") },
        TavioSet.MakerPicShowStyle);
    chk_picturn = CheckBox(this, "chk_picturn", QStringLiteral("旋转图片以适应页面"), TavioSet.MakerPicTurn);
    chk_picturn->setToolTip(
        QStringLiteral("如果图片的高宽比例和书页高宽比例相差很大，\r\n旋转图片以更好地适应页面"));
    // Starts as "<<" because pnl_show starts shown.
    btn_more = new QPushButton(QStringLiteral("更多设置 <<"), this);
    btn_more->setObjectName(QStringLiteral("btn_more"));
    for (QWidget* w : std::initializer_list<QWidget*> {
             chk_AutoMakeIndex, chk_ParaRule, chk_AutoCover2, cmb_picshowstyle, chk_picturn })
        options->addWidget(w);
    options->addStretch(1);
    options->addWidget(btn_more);
    layout->addLayout(options);

    pnl_show = new QWidget(this);
    pnl_show->setObjectName(QStringLiteral("pnl_show"));
    auto* show = new QVBoxLayout(pnl_show);
    show->setContentsMargins(0, 0, 0, 0);
    show->addWidget(buildStrip());
    show->addWidget(buildPagePanel(), 1);
    layout->addWidget(pnl_show, 1);

    // The TOC panel floats over the step, hidden until ShowTocPanel. The event filter closes it on
    // Escape, a chosen entry selects that page, and a mark change repaints the list and the
    // property tab.
    m_toc = new TTocPanel(m_list, this);
    m_toc->setObjectName(QStringLiteral("pnl_index"));
    m_toc->hide();
    m_toc->installEventFilter(this);
    connect(m_toc, &TTocPanel::pageChosen, this, [this](int index) { SelectEntry(index); });
    connect(m_toc, &TTocPanel::marksChanged, this, [this] {
        m_model->pagesChanged();
        ShowProperties();
    });

    // Hiding the page panel also hides the TOC panel, which is opened from that panel's strip.
    connect(btn_more, &QPushButton::clicked, this, [this] {
        const bool shown = !pnl_show->isVisible();
        pnl_show->setVisible(shown);
        btn_more->setText(shown ? QStringLiteral("更多设置 <<") : QStringLiteral("更多设置 >>"));
        if (!shown)
            m_toc->hide();
    });
    // The dialog starts in the folder of the current text material. Word and web page files get
    // their notice first. The file is then only emitted as materialChosen; the import happens
    // elsewhere.
    connect(btn_importText, &QPushButton::clicked, this, [this] {
        const QString file
            = AskOpenFileName(this, QStringLiteral("导入小说素材"), QFileInfo(m_materialText).path(),
                QStringLiteral("文本、网页、Word文档 (*.txt *.htm *.html *.doc);;文本文件(*.txt);;"
                               "网页文件(*.html *.htm);;Word文档(*.doc)"));
        if (file.isEmpty())
            return;
        const MaterialKind kind = MaterialKindOf(file);
        if (kind == MaterialKind::Word)
            ShowMessage(QString::fromUtf8(kMsgWordNotice));
        else if (kind == MaterialKind::WebPage)
            ShowMessage(QString::fromUtf8(kMsgHtmlNotice));
        emit materialChosen(file);
    });
    connect(btn_combineText, &QPushButton::clicked, this, &TStepMaterial::combineRequested);
    connect(spd_picpath, &QPushButton::clicked, this, [this] {
        // The picture folder goes out through the same signal as a text file.
        const QString folder = AskExistingFolder(this, QStringLiteral("指定图片文件夹"), m_materialFolder);
        if (!folder.isEmpty())
            emit materialChosen(folder);
    });
}

// Builds the text-only strip above the page panel. Named actions are added directly or inside
// drop-down menus. Items with their own caption are separate actions that trigger the named action
// and follow its enabled changes.
QWidget* TStepMaterial::buildStrip()
{
    auto* strip = new QToolBar(pnl_show);
    strip->setObjectName(QStringLiteral("ToolBar2"));
    strip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    strip->addAction(m_action("AFontText"));
    auto* coverMenu = new QMenu(strip);
    coverMenu->addAction(m_action("ACover"));
    coverMenu->addAction(m_action("ACoverTemplate"));
    coverMenu->addSeparator();
    coverMenu->addAction(m_action("ARefreshCover"));
    strip->addWidget(DropDownButton(strip, QStringLiteral("封面"), QStringLiteral("选择封面"), coverMenu));
    // Has its own caption, "内封", but triggers ACover2 and copies its tooltip.
    QAction* inner = strip->addAction(QStringLiteral("内封"));
    inner->setToolTip(m_action("ACover2")->toolTip());
    connect(inner, &QAction::triggered, m_action("ACover2"), &QAction::trigger);
    connect(m_action("ACover2"), &QAction::enabledChanged, inner, &QAction::setEnabled);
    auto* insertMenu = new QMenu(strip);
    insertMenu->addAction(m_action("AInsertPic"));
    insertMenu->addAction(m_action("AInsertBlankPage"));
    insertMenu->addAction(m_action("AInsertColorPage"));
    strip->addWidget(DropDownButton(strip, QStringLiteral("插入"), QStringLiteral("插入"), insertMenu));
    auto* editMenu = new QMenu(strip);
    editMenu->addAction(m_action("AEdit"));
    editMenu->addAction(m_action("AEditWithApp"));
    editMenu->addSeparator();
    QAction* editorSetting = editMenu->addAction(QStringLiteral("设置外部编辑器..."));
    // Opens the maker settings over the whole window, not over this step.
    connect(editorSetting, &QAction::triggered, this, [this] { ShowMakerSettings(window()); });
    strip->addWidget(DropDownButton(
        strip, QStringLiteral("编辑"), QStringLiteral("用外部程序编辑 (Ctrl+Enter)"), editMenu));
    // Each item gets a short caption of its own and forwards to the named action, as with "内封".
    const std::pair<const char*, QString> stripActions[]
        = { { "AMakeIndex", QStringLiteral("编目录") }, { "AShowIndex", QStringLiteral("看目录") },
              { "ADeletePage", QStringLiteral("删除") }, { "AReLoad", QStringLiteral("重装") } };
    for (const auto& [name, caption] : stripActions) {
        QAction* shortcut = strip->addAction(caption);
        shortcut->setToolTip(m_action(name)->toolTip());
        connect(shortcut, &QAction::triggered, m_action(name), &QAction::trigger);
        connect(m_action(name), &QAction::enabledChanged, shortcut, &QAction::setEnabled);
    }
    return strip;
}

QWidget* TStepMaterial::buildPagePanel()
{
    auto* splitter = new QSplitter(Qt::Horizontal, pnl_show);
    auto* listSide = new QWidget(splitter);
    auto* listLayout = new QGridLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_listView = new TPageListView(listSide);
    m_listView->setObjectName(QStringLiteral("ListBox1"));
    m_listView->setPageModel(m_model);
    // The view's actions become its right-click menu, in the order they are added below.
    m_listView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The list's pop-up menu, in groups; a null name stands for a separator.
    for (const char* name :
        { "ACover", "ACoverTemplate", "ACover2", "AReSetCover2", static_cast<const char*>(nullptr),
            "AInsertPic", "AInsertBlankPage", "AInsertColorPage", static_cast<const char*>(nullptr),
            "m_isindex", "AMakeIndex", "AClearAllindex", static_cast<const char*>(nullptr), "ADeletePage",
            "AEmpty", "AReLoad", "AFind", static_cast<const char*>(nullptr), "AEdit", "AEditWithApp",
            static_cast<const char*>(nullptr), "ASet" }) {
        if (name) {
            m_listView->addAction(m_action(name));
        } else {
            // A separator is a bare action owned by the view, so it goes when the view goes.
            auto* separator = new QAction(m_listView);
            separator->setSeparator(true);
            m_listView->addAction(separator);
        }
    }
    listLayout->addWidget(m_listView, 0, 0);
    auto* moves = new QToolBar(listSide);
    moves->setObjectName(QStringLiteral("ToolBar3"));
    moves->setOrientation(Qt::Vertical);
    moves->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Moves the selected page to the first or last place or one step up or down; the order here is
    // the order shown in the vertical bar.
    for (const char* name : { "AMoveFirst", "AMoveup", "AMoveDown", "AMoveLast" })
        moves->addAction(m_action(name));
    listLayout->addWidget(moves, 0, 1);
    lab_dragHint = new QLabel(listSide);
    lab_dragHint->setObjectName(QStringLiteral("lab_dragHint"));
    lab_dragHint->setTextFormat(Qt::PlainText);
    listLayout->addWidget(lab_dragHint, 1, 0, 1, 2);
    // The drag hint shows both under the list and as the list's tooltip.
    connect(m_listView, &TPageListView::dragHintChanged, this, [this](const QString& hint) {
        lab_dragHint->setText(hint);
        m_listView->setToolTip(hint);
    });
    connect(m_listView, &QAbstractItemView::doubleClicked, this, &TStepMaterial::editRequested);

    auto* pageSide = new QWidget(splitter);
    auto* pageLayout = new QVBoxLayout(pageSide);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new TPageEditor(pageSide);
    m_editor->setObjectName(QStringLiteral("Editor"));
    scr_picture = new QScrollArea(pageSide);
    scr_picture->setObjectName(QStringLiteral("scr_picture"));
    scr_picture->setAlignment(Qt::AlignCenter);
    scr_picture->setMinimumSize(200, 200);
    // Created without a parent: setWidget hands it to the scroll area.
    img_page = new QLabel();
    img_page->setObjectName(QStringLiteral("img_page"));
    img_page->setAlignment(Qt::AlignCenter);
    // Both filters feed eventFilter: a double-click on the picture asks for an edit, and a resize
    // of the scroll area refits the picture.
    img_page->installEventFilter(this);
    scr_picture->setWidget(img_page);
    scr_picture->installEventFilter(this);
    pageLayout->addWidget(m_editor, 1);
    pageLayout->addWidget(scr_picture, 1);
    auto* pictureRow = new QHBoxLayout();
    chk_realSize = CheckBox(pageSide, "chk_realSize", QStringLiteral("实际画面大小"), false);
    chk_preview = CheckBox(pageSide, "chk_preview", QStringLiteral("显示图片窗口"), false);
    pictureRow->addWidget(chk_realSize);
    pictureRow->addWidget(chk_preview);
    pictureRow->addStretch(1);
    pageLayout->addLayout(pictureRow);
    lab_line = new QLabel(pageSide);
    lab_line->setObjectName(QStringLiteral("lab_line"));
    lab_line->setTextFormat(Qt::PlainText);
    lab_line->setStyleSheet(QStringLiteral("color: red;"));
    lab_line->hide();
    pageLayout->addWidget(lab_line);
    auto* editorRow = new QHBoxLayout();
    auto* btn_saveEditor = new QPushButton(QStringLiteral("保存修改"), pageSide);
    btn_saveEditor->setObjectName(QStringLiteral("btn_saveEditor"));
    // Disabled until ASaveEditor reports an enabled change; from then on it follows that action
    // and triggers it when clicked.
    btn_saveEditor->setEnabled(false);
    connect(btn_saveEditor, &QPushButton::clicked, m_action("ASaveEditor"), &QAction::trigger);
    connect(m_action("ASaveEditor"), &QAction::enabledChanged, btn_saveEditor, &QPushButton::setEnabled);
    // It only shows the stored setting: the window offers no way to change it.
    chk_ActualFont = CheckBox(
        pageSide, "chk_ActualFont", QStringLiteral("使用实际字体"), TavioSet.MakerActualFontPreview);
    chk_ActualFont->setEnabled(false);
    chk_readonly = CheckBox(pageSide, "chk_readonly", QStringLiteral("禁止修改"), false);
    editorRow->addWidget(btn_saveEditor);
    editorRow->addWidget(chk_ActualFont);
    editorRow->addWidget(chk_readonly);
    editorRow->addStretch(1);
    pageLayout->addLayout(editorRow);
    pageLayout->addWidget(buildPropertyTab());
    // "禁止修改" locks the editor without touching the page list.
    connect(chk_readonly, &QCheckBox::toggled, m_editor, &TPageEditor::SetLocked);
    // Shows the same picture again. The shown key includes "real" or the box size, so switching
    // modes always reads the file again.
    connect(chk_realSize, &QCheckBox::toggled, this, [this] { ShowPicture(m_shownPicture); });
    // The red line appears only while the editor reports a non-empty surplus message.
    connect(m_editor, &TPageEditor::surplusChanged, this, [this](const QString& message) {
        lab_line->setText(message);
        lab_line->setVisible(!message.isEmpty());
    });
    connect(m_editor, &TPageEditor::tocTitleRequested, this, [this](const QString& selection) {
        const int index = SelectedIndex();
        // Needs a real page at index 1 or later; the first page, index 0, never gets a TOC title.
        // ToggleTocMark keeps the same rule.
        if (!m_list.GetPageRecord(index) || index < 1)
            return;
        m_list.SetTocTitleFromSelection(index, ToAnsi(selection), m_kind);
        // The list and the TOC follow; the page stays in the editor with its unsaved edits.
        PropertyChanged(index);
    });
    connect(chk_preview, &QCheckBox::toggled, this, &TStepMaterial::previewToggled);
    splitter->addWidget(listSide);
    splitter->addWidget(pageSide);
    // The list side gets three parts of extra width and the page side two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    connect(m_listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Skipped while the held TOC page is being reselected, or when the hold has just turned
        // the move back.
        if (m_returningToTitle || HoldEmptyTocTitle())
            return;
        ShowSelectedPage();
    });
    connect(m_model, &TPageListModel::pageMoved, this, [this](int row) {
        // The moved page's properties are no longer the shown ones, so the empty-title hold must
        // not apply to the old index.
        m_propertyPage = -1;
        SelectEntry(row);
    });
    // A change in the editor's modified state is reported as pageShown, so listeners refresh what
    // depends on unsaved edits.
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &TStepMaterial::pageShown);
    return splitter;
}

// Builds the single "页码和目录" tab. Every handler checks m_settingProperties, so the updates
// ShowProperties makes do not write back into the page list.
QWidget* TStepMaterial::buildPropertyTab()
{
    pgc_property = new TBandedTabWidget(pnl_show);
    pgc_property->setObjectName(QStringLiteral("pgc_property"));
    auto* tab = new QWidget();
    tab->setObjectName(QStringLiteral("Tab_index"));
    auto* grid = new QGridLayout(tab);
    chk_isIndex = CheckBox(tab, "chk_isIndex", QStringLiteral("设为目录页 "), false);
    chk_isIndex->setToolTip(
        QStringLiteral("该页设置为目录页后，将在书本中形成目录。\r\n点击目录可以跳转到对应页面。"));
    edt_indextitle = new QLineEdit(tab);
    edt_indextitle->setObjectName(QStringLiteral("edt_indextitle"));
    edt_indextitle->setMaxLength(255);
    chk_HidePgNum = CheckBox(tab, "chk_HidePgNum", QStringLiteral("不显示页码"), false);
    chk_IsHeadpage = CheckBox(tab, "chk_IsHeadpage", QStringLiteral("设为扉页"), false);
    grid->addWidget(chk_isIndex, 0, 0);
    grid->addWidget(edt_indextitle, 0, 1);
    grid->addWidget(chk_HidePgNum, 1, 0);
    grid->addWidget(chk_IsHeadpage, 1, 1);
    grid->setColumnStretch(1, 1);
    pgc_property->addTab(tab, QStringLiteral("页码和目录"));
    // Hidden until ShowProperties finds a record for the selection.
    pgc_property->hide();

    connect(chk_isIndex, &QCheckBox::toggled, this, [this](bool on) {
        const int index = SelectedIndex();
        // Skips programmatic updates and the case of no selected record; otherwise SetTocMark
        // applies the tick to the list for the current book kind.
        if (m_settingProperties || !m_list.GetPageRecord(index))
            return;
        m_list.SetTocMark(index, on, m_kind);
        PropertyChanged(index);
    });
    // textEdited fires only for typing, not for setText. The title goes into the record at once,
    // without the save button, and the TOC list is refreshed only when the page is a TOC page. It
    // uses m_propertyPage, the page whose properties are on show.
    connect(edt_indextitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        Tlistreco* record = m_list.GetPageRecord(m_propertyPage);
        if (m_settingProperties || !record)
            return;
        // Typing clears the note that the empty-title message was already shown.
        m_emptyTitleSaid = false;
        record->indextitle = ToAnsi(text);
        m_model->pagesChanged();
        if (record->isIndex)
            m_toc->RefreshTocList(m_propertyPage);
    });
    connect(edt_indextitle, &QLineEdit::editingFinished, this, [this] {
        const Tlistreco* record = m_list.GetPageRecord(m_propertyPage);
        // Acts only when the shown page is a TOC page, its title edit is visible, and the title is
        // still empty.
        if (m_settingProperties || !record || !record->isIndex || !edt_indextitle->text().isEmpty()
            || !edt_indextitle->isVisible())
            return;
        // Unticking "设为目录页 " is the other way out of an empty title.
        if (QApplication::focusWidget() == chk_isIndex)
            return;
        // The flag makes every handler, this one included, ignore signals raised while the message
        // box holds the focus.
        m_settingProperties = true;
        ShowMessage(QString::fromUtf8(kMsgEmptyTocTitle));
        m_settingProperties = false;
        edt_indextitle->setFocus();
        // The click that took the focus away selects its row right after this: it is held
        // without saying it twice.
        m_emptyTitleSaid = true;
        // Cleared on the next event-loop pass, after the pending click's row change has been held
        // without a second message.
        QTimer::singleShot(0, this, [this] { m_emptyTitleSaid = false; });
    });
    connect(chk_HidePgNum, &QCheckBox::toggled, this, [this](bool on) {
        const int index = SelectedIndex();
        if (m_settingProperties || !m_list.GetPageRecord(index))
            return;
        m_list.SetHidePageNumber(index, on, m_kind);
        PropertyChanged(index);
    });
    connect(chk_IsHeadpage, &QCheckBox::toggled, this, [this] {
        const int index = SelectedIndex();
        if (m_settingProperties || !m_list.GetPageRecord(index))
            return;
        m_list.ToggleHeadPage(index, m_kind);
        PropertyChanged(index);
    });
    return pgc_property;
}

// Called after any property edit. It repaints the list, refreshes the TOC at the page, reloads the
// tab's controls and reports the page shown.
void TStepMaterial::PropertyChanged(int index)
{
    // A repaint, not a reset: the selection and unsaved edits in the editor stay.
    m_model->pagesChanged();
    m_toc->RefreshTocList(index);
    ShowProperties();
    emit pageShown();
}

bool TStepMaterial::HoldEmptyTocTitle()
{
    const Tlistreco* shown = m_list.GetPageRecord(m_propertyPage);
    // Holds only when the page on show is no longer selected, is a TOC page, and has an empty
    // title. In every other case the row change goes ahead.
    if (!shown || m_propertyPage == SelectedIndex() || !shown->isIndex || !shown->indextitle.isEmpty())
        return false;
    // Reads and clears the note together, so the message is skipped at most once after the edit's
    // own message.
    if (!std::exchange(m_emptyTitleSaid, false)) {
        m_settingProperties = true;
        ShowMessage(QString::fromUtf8(kMsgEmptyTocTitle));
        m_settingProperties = false;
    }
    // After the view has finished the click or key that moved its selection.
    const int page = m_propertyPage;
    QTimer::singleShot(0, this, [this, page] {
        // Gives up when something else, such as a list change or move, has reset or changed the
        // shown page in the meantime.
        if (page != m_propertyPage)
            return;
        // The flag makes the current-row handler ignore this reselect, so page 3 stays in the
        // editor untouched.
        m_returningToTitle = true;
        m_listView->selectIndex(page);
        m_returningToTitle = false;
        edt_indextitle->setFocus();
    });
    return true;
}

void TStepMaterial::ShowProperties()
{
    const int index = SelectedIndex();
    const Tlistreco* record = m_list.GetPageRecord(index);
    pgc_property->setVisible(record != nullptr);
    // Moving to another page forgets that the empty-title message was already shown.
    if (index != m_propertyPage)
        m_emptyTitleSaid = false;
    // Set to -1 when nothing is selected, so the title handlers and HoldEmptyTocTitle find no
    // record.
    m_propertyPage = record ? index : -1;
    if (!record)
        return;
    const PagePropertyState state = PageProperties(m_list, index);
    m_settingProperties = true;
    chk_isIndex->setEnabled(state.isIndexEnabled);
    chk_isIndex->setChecked(record->isIndex);
    chk_HidePgNum->setEnabled(state.hidePageNumberEnabled);
    // The hide box is ticked exactly when the record's pagenumberType is 1.
    chk_HidePgNum->setChecked(record->pagenumberType == 1);
    chk_IsHeadpage->setVisible(state.headPageVisible);
    chk_IsHeadpage->setChecked(state.headPageChecked);
    edt_indextitle->setVisible(state.indexTitleVisible);
    // Compared first, so an unchanged title does not reset the edit's text and cursor while the
    // user is typing.
    if (edt_indextitle->text() != FromAnsi(record->indextitle))
        edt_indextitle->setText(FromAnsi(record->indextitle));
    m_settingProperties = false;
}

QString TStepMaterial::MaterialText() const
{
    return m_materialText;
}

void TStepMaterial::SetMaterialText(const QString& path)
{
    m_materialText = path;
    edt_txtfile->setText(DisplayPath(path));
    // Moves the cursor to the end, so a long path shows its file name.
    edt_txtfile->end(false);
}

QString TStepMaterial::MaterialFolder() const
{
    return m_materialFolder;
}

void TStepMaterial::SetMaterialFolder(const QString& path)
{
    m_materialFolder = path;
    edt_PicPath->setText(DisplayPath(path));
}

bool TStepMaterial::AutoMakeIndex() const
{
    return chk_AutoMakeIndex->isChecked();
}

bool TStepMaterial::ParaRule() const
{
    return chk_ParaRule->isChecked();
}

bool TStepMaterial::AutoInnerCovers() const
{
    return chk_AutoCover2->isChecked();
}

bool TStepMaterial::ActualFont() const
{
    return chk_ActualFont->isChecked();
}

// A novel shows the text material controls and the editor; any other kind shows the picture folder
// and picture layout options. The picture area is shown for both, and the property tab hides until
// the next ShowProperties.
void TStepMaterial::ApplyBookType(BookKind kind)
{
    m_kind = kind;
    const bool novel = kind == BookKind::Novel;
    chk_AutoMakeIndex->setVisible(novel);
    chk_ParaRule->setVisible(novel);
    m_editor->setVisible(novel);
    edt_txtfile->setVisible(novel);
    btn_importText->setVisible(novel);
    btn_combineText->setVisible(novel);
    scr_picture->setVisible(true);
    edt_PicPath->setVisible(!novel);
    spd_picpath->setVisible(!novel);
    cmb_picshowstyle->setVisible(!novel);
    chk_picturn->setVisible(!novel);
    pgc_property->hide();
}

void TStepMaterial::FillInput(BookWriteInput& input) const
{
    input.picShowStyle = cmb_picshowstyle->currentIndex();
    input.picTurn = chk_picturn->isChecked();
}

void TStepMaterial::FillProject(ProjectData& data) const
{
    // Both paths are converted with AnsiPathText, the same as for the project file.
    data.imagePath = AnsiPathText(m_materialFolder);
    data.txtFile = AnsiPathText(m_materialText);
}

void TStepMaterial::StoreSettings() const
{
    TavioSet.MakerPicShowStyle = cmb_picshowstyle->currentIndex();
    TavioSet.MakerPicTurn = chk_picturn->isChecked();
    TavioSet.MakerAutomakeindex = chk_AutoMakeIndex->isChecked();
    TavioSet.MakerParaRule = chk_ParaRule->isChecked();
    TavioSet.MakerAutoMakeCover2 = chk_AutoCover2->isChecked();
    TavioSet.MakerActualFontPreview = chk_ActualFont->isChecked();
}

int TStepMaterial::SelectedIndex() const
{
    return m_listView->selectedIndex();
}

bool TStepMaterial::PagePanelShown() const
{
    // Also true while the window is not shown, since pnl_show reports itself not visible then even
    // when it is not hidden.
    return pnl_show->isVisible() || !window()->isVisible();
}

void TStepMaterial::ShowPagePanel()
{
    // isVisibleTo checks the panel's own hidden state, so this works while the step itself is off
    // screen.
    if (pnl_show->isVisibleTo(this))
        return;
    pnl_show->show();
    btn_more->setText(QStringLiteral("更多设置 <<"));
}

void TStepMaterial::ShowTocPanel()
{
    // Centred on the step at 350 by 400; on a step of 950 by 700 it lands at (300, 150).
    m_toc->setOpen(true);
    m_toc->resize(350, 400);
    m_toc->move((width() - 350) / 2, (height() - 400) / 2);
    m_toc->show();
    m_toc->raise();
    m_toc->RefreshTocList(SelectedIndex(), true);
}

void TStepMaterial::ListChanged(int select)
{
    m_propertyPage = -1;
    m_model->listChanged();
    // Keeps the selection in range: with 4 pages a request for 7 selects 3. On an empty list it
    // becomes -1, and no row is selected.
    if (select >= m_list.count())
        select = m_list.count() - 1;
    // The counter shows whether selecting a row already ran ShowSelectedPage through the view's
    // signal. If it did not, the page is shown once here.
    const int shows = m_pageShows;
    if (select >= 0)
        m_listView->selectIndex(select);
    m_toc->RefreshTocList(select);
    // The view's current-row signal has shown the page when the reset moved the selection.
    if (m_pageShows == shows)
        ShowSelectedPage();
}

bool TStepMaterial::SelectEntry(int index)
{
    // Reselecting the current row emits no row change, so the page is shown directly.
    if (index == SelectedIndex()) {
        ShowSelectedPage();
        return true;
    }
    // The view's current-row signal shows the page, unless the page on show holds the selection.
    m_listView->selectIndex(index);
    // False when the selection did not move, for example because HoldEmptyTocTitle turned it back
    // to a TOC page with an empty title.
    return SelectedIndex() == index && m_propertyPage == index;
}

void TStepMaterial::ShowPicture(const QString& path)
{
    m_shownPicture = path;
    const bool realSize = chk_realSize->isChecked();
    const QSize box = scr_picture->viewport()->size();
    // The same file, unchanged, shown again at the same size (the view's selection and the list
    // change both show the page; a resize may leave the box as it was) is not read again.
    QByteArray shown = path.isEmpty() ? QByteArray() : FileStamp(path);
    if (!shown.isEmpty()) {
        shown.append(path.toUtf8()).append('\n');
        if (realSize)
            shown.append("real");
        else
            shown.append(QByteArray::number(box.width()))
                .append('x')
                .append(QByteArray::number(box.height()));
    }
    if (!shown.isEmpty() && shown == m_shownKey)
        return;
    // Cleared before loading, so a failed or skipped load never counts as shown.
    m_shownKey.clear();
    std::function<QSize(const QSize&)> fit;
    // When fitting, the picture is decoded at the size it will be shown at; at real size the whole
    // picture is decoded.
    if (!realSize)
        fit = [box](const QSize& size) { return FitPictureInBox(size, box); };
    const QImage image = path.isEmpty() ? QImage() : LoadPreviewPicture(path, fit);
    if (image.isNull()) {
        img_page->clear();
        return;
    }
    if (realSize) {
        // At real size the label takes the image's size and the scroll area's bars pan over it.
        scr_picture->setWidgetResizable(false);
        img_page->setPixmap(QPixmap::fromImage(image));
        img_page->resize(image.size());
        m_shownKey = shown;
        return;
    }
    scr_picture->setWidgetResizable(true);
    const QSize fitted = FitPictureInBox(image.size(), box);
    // An empty fitted size, such as for a zero-sized viewport, leaves the old pixmap and an empty
    // key, so the next call tries again.
    if (fitted.isEmpty())
        return;
    img_page->setPixmap(QPixmap::fromImage(image.size() == fitted
            ? image
            : image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_shownKey = shown;
}

void TStepMaterial::ShowSelectedPage()
{
    // Counted for ListChanged, which uses the count to tell whether the view's signal already
    // showed the page.
    ++m_pageShows;
    const Tlistreco* record = m_list.GetPageRecord(SelectedIndex());
    if (!record) {
        m_editor->ClearPage();
        ShowProperties();
        emit pageShown();
        return;
    }
    // A novel shows the editor for a text page and the picture for a picture page.
    const bool novel = m_kind == BookKind::Novel;
    // In a novel a text page shows the editor and a picture page shows the picture; in any other
    // kind only the picture area shows.
    m_editor->setVisible(novel && !record->isPicture());
    scr_picture->setVisible(!novel || record->isPicture());
    if (record->isPicture()) {
        ShowPicture(record->filePath);
        emit pictureShown(record->filePath);
        m_editor->ClearPage();
    } else {
        // A page without an entry in the page texts (a blank page) has nowhere to keep edits.
        const bool stored = record->textIndex >= 0 && record->textIndex < m_list.PageTexts.size();
        m_editor->LoadPage(m_list.PageTextAt(record->textIndex), stored);
    }
    ShowProperties();
    emit pageShown();
}

void TStepMaterial::ClearPicture()
{
    m_shownPicture.clear();
    m_shownKey.clear();
    img_page->clear();
}

void TStepMaterial::SaveEditedPage()
{
    const Tlistreco* record = m_list.GetPageRecord(SelectedIndex());
    if (!record)
        return;
    // The text is first cut to the lines a page holds, and only then read back.
    m_editor->CutToLinesPerPage();
    // Only a text page with an entry in PageTexts is written. Any other page is still marked
    // saved, so the save action's state resets.
    if (!record->isPicture() && record->textIndex >= 0 && record->textIndex < m_list.PageTexts.size()) {
        // Book texts are GBK: what it cannot spell is stored as "?".
        bool replaced = false;
        const AnsiString text = m_editor->PageText(&replaced);
        if (replaced)
            ShowMessage(QStringLiteral("本页有些字符不能存入书中，已换成“?”。"));
        m_list.PageTexts[record->textIndex] = text;
    }
    m_editor->MarkSaved();
    m_model->pagesChanged();
    emit pageShown();
}

void TStepMaterial::ToggleTocMark()
{
    const int index = SelectedIndex();
    const Tlistreco* record = m_list.GetPageRecord(index);
    // No TOC mark for the first page, index 0, or when nothing is selected.
    if (!record || index < 1)
        return;
    m_list.SetTocMark(index, !record->isIndex, m_kind);
    PropertyChanged(index);
}

void TStepMaterial::SetPreviewChecked(bool on)
{
    chk_preview->setChecked(on);
}

bool TStepMaterial::eventFilter(QObject* watched, QEvent* event)
{
    // Double-clicks on the picture are taken here and become an edit request.
    if ((watched == img_page || watched == scr_picture) && event->type() == QEvent::MouseButtonDblClick) {
        emit editRequested();
        return true;
    }
    // A resize is not consumed, so the scroll area still lays itself out. In fit mode the picture
    // is refitted, and the shown key skips the read when the box size is unchanged.
    if (watched == scr_picture && event->type() == QEvent::Resize && !chk_realSize->isChecked())
        ShowPicture(m_shownPicture);
    // Escape closes the TOC panel and marks it closed, and the key goes no further.
    if (watched == m_toc && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_toc->hide();
        m_toc->setOpen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
