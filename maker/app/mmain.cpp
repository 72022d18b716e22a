#include "mmain.h"

#include "colors.h"
#include "filenames.h"
#include "findwindow.h"
#include "fonttextdialog.h"
#include "frmcovertemplate.h"
#include "frminfo.h"
#include "frminput.h"
#include "frmlogo.h"
#include "frmmusic.h"
#include "guiinit.h"
#include "handoff.h"
#include "icover2.h"
#include "makeindexdialog.h"
#include "makersetdialog.h"
#include "messagebox.h"
#include "pageeditor.h"
#include "pagekinds.h"
#include "pagelistmodel.h"
#include "pagelistview.h"
#include "pagemetrics.h"
#include "picturepreview.h"
#include "programstart.h"
#include "programtable.h"
#include "projectfile.h"
#include "queryopen.h"
#include "settings.h"
#include "toc.h"
#include "tocpanel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Questions and messages of the window: message boxes, and the info pop-up while long work runs
// (pending events are let through, user input is not).
class TWindowPrompt : public TMakerPrompt
{
public:
    void message(const AnsiString& text) override { ShowMessage(FromAnsi(text)); }
    Answer askYesNoCancel(const AnsiString& text) override
    {
        const int answer = AppMessageBox(FromAnsi(text), kMbYesNoCancel | kMbIconQuestion);
        return answer == kIdYes ? Yes : answer == kIdNo ? No : Cancel;
    }
    Answer askYesNo(const AnsiString& text) override
    {
        return AppMessageBox(FromAnsi(text), kMbYesNo | kMbIconQuestion) == kIdYes ? Yes : No;
    }
    Answer warnOkCancel(const AnsiString& text) override
    {
        return AppMessageBox(FromAnsi(text), kMbOkCancel | kMbIconWarning) == kIdOk ? Ok : Cancel;
    }
    void progress(const AnsiString& text) override
    {
        ShowInfoWindow(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void closeProgress() override { CloseInfoWindow(); }
};

// Sets a flag for the lifetime of the guard.
class BusyGuard
{
public:
    explicit BusyGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~BusyGuard() { m_flag = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_flag;
};

QComboBox* Combo(QWidget* parent, const QStringList& items, int index)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    combo->setCurrentIndex(std::clamp(index, 0, int(items.size()) - 1));
    return combo;
}

QLineEdit* LimitedEdit(QWidget* parent, int maxBytes)
{
    auto* edit = new QLineEdit(parent);
    // The limits are GBK bytes; a Chinese character takes two, so the character limit is the
    // safe half and the writer cuts at character boundaries.
    edit->setMaxLength(maxBytes);
    return edit;
}

void ShowColourPanel(QPushButton* panel, TColor colour)
{
    panel->setProperty("colour", int(colour));
    panel->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(ToQColor(colour).name()));
}

QImage LoadPreviewPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 8000 || size.height() > 8000)
        return QImage();
    return reader.read();
}

void ShowStretched(QLabel* label, const QString& path)
{
    const QImage image = LoadPreviewPicture(path);
    if (image.isNull())
        return;
    label->setPixmap(
        QPixmap::fromImage(image.scaled(label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// Book texts are GBK: what it cannot spell is stored as "?".
constexpr char kMsgUnsavableCharacters[] = "本页有些字符不能存入书中，已换成“?”。";

const QString kPictureFilter = QStringLiteral("*.jpg *.gif (*.jpg *.gif)");

} // namespace

TFrm_makermain::TFrm_makermain(bool batch, QWidget* parent)
    : TFrm_SkinTemp(parent)
    , m_batch(batch)
    , m_covers(MakerWorkFolder())
{
    FormCreate();
}

TFrm_makermain::~TFrm_makermain() = default;

void TFrm_makermain::FormCreate()
{
    setWindowTitle(ProgramName(2));
    SetSkinCaption(FromAnsi(AnsiString(ProgramTable[2].DisplayName)));
    LoadSettings(kGroupMaker);
    CreateDataFolders();
    CreateMakerWorkFolder();
    SetStatusBarVisible(false);
    setMinimumSize(300, 520);
    SetSaveFormState(true);
    resize(std::max(300, int(TavioSet.MakerFormWidth)), std::max(520, int(TavioSet.MakerFormHeight)));
    SetSavedFormState(TWindowState(std::clamp(int(TavioSet.MakerFormState), 0, 2)), TavioSet.MakerFormWidth,
        TavioSet.MakerFormHeight);

    m_model = new TPageListModel(m_list, this);
    buildActions();
    buildMenus();

    PageControl1 = new QTabWidget(NcSkinpanel());
    PageControl1->addTab(buildStepType(), QStringLiteral("1. 选择类型 "));
    PageControl1->addTab(buildStepMaterial(), QStringLiteral("2. 导入素材 "));
    PageControl1->addTab(buildStepBook(), QStringLiteral("3. 设定书籍 "));
    PageControl1->addTab(buildStepFinish(), QStringLiteral(" 完成"));
    auto* holder = new QWidget(NcSkinpanel());
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(m_menuBar);
    holderLayout->addWidget(PageControl1, 1);
    AddClientWidget(holder);
    connectActions();

    Rad_makeType->button(TavioSet.MakerBookType == 1 ? 1 : 0)->setChecked(true);
    m_bookTypeIndex = TavioSet.MakerBookType == 1 ? 1 : 0;
    if (Chk_defaultpaper->isChecked())
        SetDefaultPaper();
    else {
        Edt_paper->setText(FromAnsi(TavioSet.MakerPaper));
        edt_wallpaper->setText(FromAnsi(TavioSet.MakerWallpaper));
        ShowPaperPreview(Edt_paper->text());
        ShowStretched(Img_wallpaper, edt_wallpaper->text());
    }
    ApplyBookType();
    m_covers.SetCoverPicture(GetAppFolder() + QStringLiteral("Cover/Tavio.jpg"));
    GoToStep(0);
    UpdatePageActions();
}

QAction* TFrm_makermain::addAction(
    const char* name, const QString& caption, const QString& hint, const QKeySequence& key)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        QWidget::addAction(action);
    }
    m_actions.insert(action->objectName(), action);
    return action;
}

void TFrm_makermain::buildActions()
{
    addAction("ANew", QStringLiteral("新建"), QStringLiteral("新建画册项目文件"),
        QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction("AOpen", QStringLiteral("打开"), QStringLiteral("打开已有的项目文件"),
        QKeySequence(Qt::CTRL | Qt::Key_O));
    addAction("ASave", QStringLiteral("保存"), QStringLiteral("保存画册项目文件"),
        QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction("ASaveas", QStringLiteral("另存..."), QStringLiteral("另存画册项目文件"));
    addAction("AExit", QStringLiteral("退出"), QStringLiteral("退出"));
    addAction("ASet", QStringLiteral("设置"), QStringLiteral("自定义设置"));
    addAction("AFontText", QStringLiteral("文字"), QStringLiteral("字体和版式"));
    addAction("AAbout", QStringLiteral("关于(&A)"), QStringLiteral("关于Bindra"));
    addAction("AGlenta", QStringLiteral("打开文本"), QStringLiteral("使用Glenta打开文本"));
    addAction("ACombiner", QStringLiteral("文本合并器(&C)"), QString());
    addAction("ACover", QStringLiteral("封面图片"), QStringLiteral("选择封面图片"));
    addAction("ACoverTemplate", QStringLiteral("封面模板"), QStringLiteral("封面模板"));
    addAction("ACover2", QStringLiteral("内封"), QStringLiteral("制作内封"));
    addAction("AReSetCover2", QStringLiteral("重置内封"), QString());
    addAction("ARefreshCover", QStringLiteral("刷新封面 (F5)"), QStringLiteral("刷新封面 (F5)"));
    addAction("AReLoad", QStringLiteral("重新装入"), QStringLiteral("重新装入素材"));
    addAction("AInsertPic", QStringLiteral("插入图片"), QStringLiteral("插入图片页"));
    addAction("AInsertBlankPage", QStringLiteral("插入空白页"), QStringLiteral("插入空白页"));
    addAction("AInsertColorPage", QStringLiteral("插入颜色纸"), QStringLiteral("插入颜色纸"));
    addAction("ADeletePage", QStringLiteral("删除 (Del)"), QStringLiteral("删除书页 (Del)"));
    addAction("AMoveup", QStringLiteral("上移"), QStringLiteral("上移"));
    addAction("AMoveDown", QStringLiteral("下移"), QStringLiteral("下移"));
    addAction("AMoveFirst", QStringLiteral("到顶"), QStringLiteral("移到最前"));
    addAction("AMoveLast", QStringLiteral("到底"), QStringLiteral("移到最后"));
    addAction("AEmpty", QStringLiteral("清空全部书页"), QStringLiteral("清空全部书页"));
    addAction("AEdit", QStringLiteral("修改 (Enter)"), QStringLiteral("修改 (Enter)"));
    addAction("AEditWithApp", QStringLiteral("用外部程序编辑 (Ctrl+Enter)"),
        QStringLiteral("用外部程序编辑 (Ctrl+Enter)"));
    addAction("AMakeIndex", QStringLiteral("自动编目录"), QStringLiteral("自动编目录"));
    addAction("AClearAllindex", QStringLiteral("清除全部目录"), QString());
    addAction("AShowIndex", QStringLiteral("查看目录"), QStringLiteral("查看目录"));
    addAction("m_isindex", QStringLiteral("是否目录页  (空格键)"), QString());
    addAction("AFind", QStringLiteral("查找"), QString(), QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction("ASaveEditor", QStringLiteral("保存修改"), QStringLiteral("保存修改"));
    addAction("AMake", QStringLiteral("开始制作!"), QStringLiteral("开始制作Tavio书"));
    addAction("APreview", QStringLiteral("预览"), QStringLiteral("预览"));
}

void TFrm_makermain::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("文件(&F)"));
    // The project items stand disabled in the menu; their actions answer the keys.
    for (const char* name : { "ANew", "AOpen", "ASave", "ASaveas" }) {
        QAction* item = file->addAction(Action(name)->text());
        item->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        item->setEnabled(false);
    }
    file->addSeparator();
    file->addAction(Action("AExit"));
    QMenu* tools = m_menuBar->addMenu(QStringLiteral("工具(&T)"));
    tools->addAction(Action("ASet"));
    tools->addSeparator();
    m_glentaMenu = Action("AGlenta");
    tools->addAction(m_glentaMenu);
    tools->addAction(Action("ACombiner"));
    tools->addSeparator();
    tools->addAction(Action("AAbout"));
    m_prevStep = m_menuBar->addAction(QStringLiteral("上一步(&P)"));
    m_nextStep = m_menuBar->addAction(QStringLiteral("下一步(&N)"));
    QAction* preview = m_menuBar->addAction(QStringLiteral("预览 !"));
    preview->setToolTip(QStringLiteral("预览"));
    connect(preview, &QAction::triggered, this, [this] { MakeBook(true); });
    connect(m_prevStep, &QAction::triggered, this, [this] {
        const int step = CurrentStep();
        m_nextStep->setEnabled(true);
        if (step <= 1)
            m_prevStep->setEnabled(false);
        if (step > 0)
            GoToStep(step - 1);
    });
    connect(m_nextStep, &QAction::triggered, this, [this] {
        const int step = CurrentStep();
        m_prevStep->setEnabled(true);
        if (step >= 2)
            m_nextStep->setEnabled(false);
        if (step <= 2)
            GoToStep(step + 1);
    });
}

QWidget* TFrm_makermain::buildStepType()
{
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("书籍类型"), page);
    auto* boxLayout = new QVBoxLayout(box);
    Rad_makeType = new QButtonGroup(this);
    const QStringList types { QStringLiteral("小说类"), QStringLiteral("漫画类") };
    for (int i = 0; i < types.size(); ++i) {
        auto* radio = new QRadioButton(types[i], box);
        Rad_makeType->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    Lab_booktype = new QLabel(page);
    Lab_booktype->setTextFormat(Qt::PlainText);
    Lab_booktype->setWordWrap(true);
    layout->addWidget(Lab_booktype);
    auto* links = new QHBoxLayout();
    auto* about = new QPushButton(QStringLiteral("关于Bindra"), page);
    auto* home = new QPushButton(QStringLiteral("访问Tavio主页"), page);
    auto* forum = new QPushButton(QStringLiteral("访问Tavio论坛"), page);
    links->addWidget(about);
    links->addWidget(home);
    links->addWidget(forum);
    links->addStretch(1);
    layout->addLayout(links);
    auto* more = new QPushButton(
        QStringLiteral("获得更多的素材(皮肤、纸张、桌布、书签、工具栏和背景音乐)..."), page);
    auto* help = new QPushButton(QStringLiteral("获得帮助教程"), page);
    auto* boards = new QHBoxLayout();
    boards->addWidget(more);
    boards->addWidget(help);
    boards->addStretch(1);
    layout->addLayout(boards);
    // Forum boards of the product's web site; without a host set, the home-page call says so.
    const auto openBoard = [](const char* board) {
        const QUrl homePage = HomePageUrl();
        if (homePage.isEmpty()) {
            OpenHomePage();
            return;
        }
        QUrl url = homePage;
        url.setPath(QStringLiteral("/vq/bbs/index.asp"));
        url.setQuery(QStringLiteral("boardid=") + QLatin1String(board));
        OpenInBrowser(url);
    };
    connect(more, &QPushButton::clicked, this, [openBoard] { openBoard("11"); });
    connect(help, &QPushButton::clicked, this, [openBoard] { openBoard("3"); });
    layout->addStretch(1);
    connect(about, &QPushButton::clicked, this, [this] { Action("AAbout")->trigger(); });
    connect(home, &QPushButton::clicked, this, [] { OpenHomePage(); });
    connect(forum, &QPushButton::clicked, this, [] { OpenForumPage(); });
    connect(Rad_makeType, &QButtonGroup::idClicked, this, &TFrm_makermain::Rad_makeTypeClick);
    return page;
}

QWidget* TFrm_makermain::buildStepMaterial()
{
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* material = new QGridLayout();
    edt_txtfile = new QLineEdit(page);
    edt_txtfile->setReadOnly(true);
    btn_importText = new QPushButton(QStringLiteral("导入小说素材"), page);
    edt_PicPath = new QLineEdit(page);
    edt_PicPath->setReadOnly(true);
    spd_picpath = new QPushButton(QStringLiteral("指定图片文件夹"), page);
    spd_picpath->setToolTip(QStringLiteral("把你所需要的图片存放在一个文件夹中，这样可一次导入。\r\n"
                                           "如果全部图片具有相同的尺寸，显示效果更好。"));
    material->addWidget(edt_txtfile, 0, 0);
    material->addWidget(btn_importText, 0, 1);
    material->addWidget(edt_PicPath, 1, 0);
    material->addWidget(spd_picpath, 1, 1);
    layout->addLayout(material);

    auto* options = new QHBoxLayout();
    chk_AutoMakeIndex = new QCheckBox(QStringLiteral("自动编排目录"), page);
    chk_AutoMakeIndex->setChecked(TavioSet.MakerAutomakeindex);
    chk_ParaRule = new QCheckBox(QStringLiteral("分段符合中英文格式和标点规范"), page);
    chk_ParaRule->setChecked(TavioSet.MakerParaRule);
    chk_AutoCover2 = new QCheckBox(QStringLiteral("自动生成内封"), page);
    chk_AutoCover2->setChecked(TavioSet.MakerAutoMakeCover2);
    cmb_picshowstyle = Combo(page,
        { QStringLiteral("图片充满页面"), QStringLiteral("图片适应页面"),
            QStringLiteral("图片适应页面，多余部分裁剪") },
        TavioSet.MakerPicShowStyle);
    chk_picturn = new QCheckBox(QStringLiteral("旋转图片以适应页面"), page);
    chk_picturn->setChecked(TavioSet.MakerPicTurn);
    chk_picturn->setToolTip(
        QStringLiteral("如果图片的高宽比例和书页高宽比例相差很大，\r\n旋转图片以更好地适应页面"));
    btn_more = new QPushButton(QStringLiteral("更多设置 <<"), page);
    for (QWidget* w : std::initializer_list<QWidget*> {
             chk_AutoMakeIndex, chk_ParaRule, chk_AutoCover2, cmb_picshowstyle, chk_picturn })
        options->addWidget(w);
    options->addStretch(1);
    options->addWidget(btn_more);
    layout->addLayout(options);

    pnl_show = new QWidget(page);
    auto* show = new QVBoxLayout(pnl_show);
    show->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QToolBar(pnl_show);
    strip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    strip->addAction(Action("AFontText"));
    auto* coverMenu = new QMenu(strip);
    coverMenu->addAction(Action("ACover"));
    coverMenu->addAction(Action("ACoverTemplate"));
    coverMenu->addSeparator();
    coverMenu->addAction(Action("ARefreshCover"));
    auto* coverButton = new QToolButton(strip);
    coverButton->setText(QStringLiteral("封面"));
    coverButton->setToolTip(QStringLiteral("选择封面"));
    coverButton->setMenu(coverMenu);
    coverButton->setPopupMode(QToolButton::InstantPopup);
    strip->addWidget(coverButton);
    QAction* inner = strip->addAction(QStringLiteral("内封"));
    connect(inner, &QAction::triggered, Action("ACover2"), &QAction::trigger);
    auto* insertMenu = new QMenu(strip);
    insertMenu->addAction(Action("AInsertPic"));
    insertMenu->addAction(Action("AInsertBlankPage"));
    insertMenu->addAction(Action("AInsertColorPage"));
    auto* insertButton = new QToolButton(strip);
    insertButton->setText(QStringLiteral("插入"));
    insertButton->setToolTip(QStringLiteral("插入"));
    insertButton->setMenu(insertMenu);
    insertButton->setPopupMode(QToolButton::InstantPopup);
    strip->addWidget(insertButton);
    auto* editMenu = new QMenu(strip);
    editMenu->addAction(Action("AEdit"));
    editMenu->addAction(Action("AEditWithApp"));
    editMenu->addSeparator();
    QAction* editorSetting = editMenu->addAction(QStringLiteral("设置外部编辑器..."));
    connect(editorSetting, &QAction::triggered, this, [this] { ShowMakerSettings(this); });
    auto* editButton = new QToolButton(strip);
    editButton->setText(QStringLiteral("编辑"));
    editButton->setToolTip(QStringLiteral("用外部程序编辑 (Ctrl+Enter)"));
    editButton->setMenu(editMenu);
    editButton->setPopupMode(QToolButton::InstantPopup);
    strip->addWidget(editButton);
    const std::pair<const char*, QString> stripActions[]
        = { { "AMakeIndex", QStringLiteral("编目录") }, { "AShowIndex", QStringLiteral("看目录") },
              { "ADeletePage", QStringLiteral("删除") }, { "AReLoad", QStringLiteral("重装") } };
    for (const auto& [name, caption] : stripActions) {
        QAction* shortcut = strip->addAction(caption);
        shortcut->setToolTip(Action(name)->toolTip());
        connect(shortcut, &QAction::triggered, Action(name), &QAction::trigger);
        connect(Action(name), &QAction::enabledChanged, shortcut, &QAction::setEnabled);
    }
    show->addWidget(strip);

    auto* splitter = new QSplitter(Qt::Horizontal, pnl_show);
    auto* listSide = new QWidget(splitter);
    auto* listLayout = new QHBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new TPageListView(listSide);
    ListBox1->setPageModel(m_model);
    ListBox1->installEventFilter(this);
    ListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The list's pop-up menu, in groups; a null name stands for a separator.
    for (const char* name :
        { "ACover", "ACoverTemplate", "ACover2", "AReSetCover2", static_cast<const char*>(nullptr),
            "AInsertPic", "AInsertBlankPage", "AInsertColorPage", static_cast<const char*>(nullptr),
            "m_isindex", "AMakeIndex", "AClearAllindex", static_cast<const char*>(nullptr), "ADeletePage",
            "AEmpty", "AReLoad", "AFind", static_cast<const char*>(nullptr), "AEdit", "AEditWithApp",
            static_cast<const char*>(nullptr), "ASet" }) {
        if (name) {
            ListBox1->addAction(Action(name));
        } else {
            auto* separator = new QAction(ListBox1);
            separator->setSeparator(true);
            ListBox1->addAction(separator);
        }
    }
    listLayout->addWidget(ListBox1, 1);
    auto* moves = new QToolBar(listSide);
    moves->setOrientation(Qt::Vertical);
    moves->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : { "AMoveFirst", "AMoveup", "AMoveDown", "AMoveLast" })
        moves->addAction(Action(name));
    listLayout->addWidget(moves);
    auto* pageSide = new QWidget(splitter);
    auto* pageLayout = new QVBoxLayout(pageSide);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    Editor = new TPageEditor(pageSide);
    img_page = new QLabel(pageSide);
    img_page->setAlignment(Qt::AlignCenter);
    img_page->setMinimumSize(200, 200);
    pageLayout->addWidget(Editor, 1);
    pageLayout->addWidget(img_page, 1);
    chk_preview = new QCheckBox(QStringLiteral("显示图片窗口"), pageSide);
    pageLayout->addWidget(chk_preview);
    lab_line = new QLabel(pageSide);
    lab_line->setTextFormat(Qt::PlainText);
    lab_line->setStyleSheet(QStringLiteral("color: red;"));
    lab_line->hide();
    pageLayout->addWidget(lab_line);
    auto* editorRow = new QHBoxLayout();
    btn_saveEditor = new QPushButton(QStringLiteral("保存修改"), pageSide);
    btn_saveEditor->setEnabled(false);
    connect(btn_saveEditor, &QPushButton::clicked, Action("ASaveEditor"), &QAction::trigger);
    connect(Action("ASaveEditor"), &QAction::enabledChanged, btn_saveEditor, &QPushButton::setEnabled);
    // It only shows the stored setting: the window offers no way to change it.
    chk_ActualFont = new QCheckBox(QStringLiteral("使用实际字体"), pageSide);
    chk_ActualFont->setChecked(TavioSet.MakerActualFontPreview);
    chk_ActualFont->setEnabled(false);
    chk_readonly = new QCheckBox(QStringLiteral("禁止修改"), pageSide);
    editorRow->addWidget(btn_saveEditor);
    editorRow->addWidget(chk_ActualFont);
    editorRow->addWidget(chk_readonly);
    editorRow->addStretch(1);
    pageLayout->addLayout(editorRow);
    connect(chk_ActualFont, &QCheckBox::toggled, this, [this] { SetEditorFont(); });
    connect(chk_readonly, &QCheckBox::toggled, Editor, &TPageEditor::SetLocked);
    connect(Editor, &TPageEditor::surplusChanged, this, [this](const QString& message) {
        lab_line->setText(message);
        lab_line->setVisible(!message.isEmpty());
    });
    connect(Editor, &TPageEditor::tocTitleRequested, this, [this](const QString& selection) {
        const int index = ListBox1->selectedIndex();
        if (!m_list.GetPageRecord(index) || index < 1)
            return;
        m_list.SetTocTitleFromSelection(index, ToAnsi(selection), CurrentKind());
        // The list and the TOC follow; the page stays in the editor with its unsaved edits.
        m_model->listChanged();
        TocPanel->RefreshTocList(index);
    });
    connect(chk_preview, &QCheckBox::toggled, this, [this](bool on) { ShowPreviewWindow(on); });
    splitter->addWidget(listSide);
    splitter->addWidget(pageSide);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    show->addWidget(splitter, 1);
    layout->addWidget(pnl_show, 1);

    TocPanel = new TTocPanel(m_list, page);
    TocPanel->hide();
    TocPanel->installEventFilter(this);
    connect(TocPanel, &TTocPanel::pageChosen, this, [this](int index) { SelectEntry(index); });
    connect(TocPanel, &TTocPanel::marksChanged, this, [this] { m_model->listChanged(); });

    connect(btn_more, &QPushButton::clicked, this, [this] {
        const bool shown = !pnl_show->isVisible();
        pnl_show->setVisible(shown);
        btn_more->setText(shown ? QStringLiteral("更多设置 <<") : QStringLiteral("更多设置 >>"));
        if (!shown)
            TocPanel->hide();
    });
    connect(btn_importText, &QPushButton::clicked, this, [this] {
        const QString file
            = AskOpenFileName(this, QStringLiteral("导入小说素材"), QFileInfo(edt_txtfile->text()).path(),
                QStringLiteral("文本、网页、Word文档 (*.txt *.htm *.html *.doc)"));
        if (!file.isEmpty())
            OpenMaterial(file);
    });
    connect(spd_picpath, &QPushButton::clicked, this, [this] {
        QString folder;
        if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
            if (!answers->answerFolder(QStringLiteral("指定图片文件夹"), folder))
                return;
        } else {
            folder = QFileDialog::getExistingDirectory(
                this, QStringLiteral("指定图片文件夹"), edt_PicPath->text());
        }
        if (!folder.isEmpty())
            OpenMaterial(folder);
    });
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { ShowSelectedPage(); });
    connect(m_model, &TPageListModel::pageMoved, this, [this](int row) { SelectEntry(row); });
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] { UpdatePageActions(); });
    return page;
}

QWidget* TFrm_makermain::buildStepBook()
{
    auto* page = new QWidget();
    auto* layout = new QHBoxLayout(page);
    auto* book = new QGroupBox(QStringLiteral("书籍"), page);
    auto* form = new QFormLayout(book);
    cmb_cate = new QComboBox(book);
    for (int i = 0; i < kBookCategoryCount; ++i)
        cmb_cate->addItem(FromAnsi(BookCategoryName(i)));
    edt_booktitle = LimitedEdit(book, 80);
    edt_writer = LimitedEdit(book, 50);
    Edt_maker = LimitedEdit(book, 50);
    Edt_maker->setText(FromAnsi(TavioSet.MakerBookMaker));
    mem_summary = new QPlainTextEdit(book);
    form->addRow(QStringLiteral("类别"), cmb_cate);
    form->addRow(QStringLiteral("书名"), edt_booktitle);
    form->addRow(QStringLiteral("作者"), edt_writer);
    form->addRow(QStringLiteral("电子书制作者"), Edt_maker);
    form->addRow(QStringLiteral("简介"), mem_summary);
    auto* more = new QGroupBox(QStringLiteral("书籍更多"), page);
    auto* moreForm = new QFormLayout(more);
    edt_writer2 = LimitedEdit(more, 50);
    edt_drawer = LimitedEdit(more, 50);
    edt_coverdrawer = LimitedEdit(more, 50);
    edt_publisher = LimitedEdit(more, 80);
    edt_publishdate = LimitedEdit(more, 50);
    Edt_keyword = LimitedEdit(more, 50);
    Edt_keyword->setToolTip(
        QStringLiteral("最好能够填入关键词。\r\n这样当你上传到Tavio后，能更快搜索到你的大作"));
    moreForm->addRow(QStringLiteral("改编作者"), edt_writer2);
    moreForm->addRow(QStringLiteral("绘画"), edt_drawer);
    moreForm->addRow(QStringLiteral("封面画"), edt_coverdrawer);
    moreForm->addRow(QStringLiteral("出版者"), edt_publisher);
    moreForm->addRow(QStringLiteral("出版日期"), edt_publishdate);
    moreForm->addRow(QStringLiteral("关键词"), Edt_keyword);
    connect(edt_publishdate, &QLineEdit::editingFinished, this, [this] {
        QString text = edt_publishdate->text();
        if (text == QStringLiteral("0"))
            text = QStringLiteral("1");
        else if (text.startsWith(QLatin1Char('0')))
            text = text.mid(1);
        edt_publishdate->setText(text);
    });

    auto* pages = new QGroupBox(QStringLiteral("书页"), page);
    auto* pagesForm = new QFormLayout(pages);
    cmb_pageheaderSHow = Combo(
        pages, { QStringLiteral("不显示"), QStringLiteral("显示书名") }, TavioSet.MakerPageHeaderShow);
    cmb_pageNumberSHow = Combo(pages,
        { QStringLiteral("不显示"), QStringLiteral("书页底部两侧显示"), QStringLiteral("书页底部居中显示") },
        TavioSet.MakerPageNumberShow);
    cmb_textline = Combo(pages,
        { QStringLiteral("无"), QStringLiteral("直线"), QStringLiteral("划线"), QStringLiteral("点线") },
        TavioSet.MakerTextLineShow);
    pnl_lineColor = new QPushButton(pages);
    pnl_lineColor->setFixedSize(48, 20);
    ShowColourPanel(pnl_lineColor, TavioSet.MakerTextLineColor);
    connect(pnl_lineColor, &QPushButton::clicked, this, [this] {
        const QColor chosen
            = QColorDialog::getColor(ToQColor(pnl_lineColor->property("colour").toInt()), this);
        if (chosen.isValid())
            ShowColourPanel(pnl_lineColor, ToTColor(chosen));
    });
    pagesForm->addRow(QStringLiteral("页眉"), cmb_pageheaderSHow);
    pagesForm->addRow(QStringLiteral("页码"), cmb_pageNumberSHow);
    pagesForm->addRow(QStringLiteral("行线"), cmb_textline);
    pagesForm->addRow(QStringLiteral("行线颜色"), pnl_lineColor);
    Chk_defaultpaper = new QCheckBox(QStringLiteral("使用默认的纸张、桌布"), pages);
    Chk_defaultpaper->setChecked(TavioSet.MakerDefaultpaper);
    btn_paper = new QPushButton(QStringLiteral("选择纸张..."), pages);
    btn_wallpaper = new QPushButton(QStringLiteral("选择桌布..."), pages);
    chk_NotUseWallpaper = new QCheckBox(QStringLiteral("不使用桌布"), pages);
    chk_NotUseWallpaper->setChecked(TavioSet.MakerNoUseWallpaper);
    Edt_paper = new QLineEdit(pages);
    Edt_paper->hide();
    edt_wallpaper = new QLineEdit(pages);
    edt_wallpaper->hide();
    img_paper = new QLabel(pages);
    img_paper->setFixedSize(160, 110);
    img_paper->setFrameShape(QFrame::Box);
    Img_wallpaper = new QLabel(pages);
    Img_wallpaper->setFixedSize(160, 110);
    Img_wallpaper->setFrameShape(QFrame::Box);
    pagesForm->addRow(Chk_defaultpaper);
    auto* paperRow = new QHBoxLayout();
    paperRow->addWidget(img_paper);
    paperRow->addWidget(Img_wallpaper);
    pagesForm->addRow(paperRow);
    auto* paperButtons = new QHBoxLayout();
    paperButtons->addWidget(btn_paper);
    paperButtons->addWidget(btn_wallpaper);
    paperButtons->addWidget(chk_NotUseWallpaper);
    pagesForm->addRow(paperButtons);
    const auto paperEnabling = [this] {
        const bool own = !Chk_defaultpaper->isChecked();
        btn_paper->setEnabled(own);
        btn_wallpaper->setEnabled(own);
        chk_NotUseWallpaper->setEnabled(own);
    };
    paperEnabling();
    Img_wallpaper->setVisible(!chk_NotUseWallpaper->isChecked());
    connect(Chk_defaultpaper, &QCheckBox::toggled, this, [this, paperEnabling](bool on) {
        paperEnabling();
        if (on)
            SetDefaultPaper();
    });
    connect(chk_NotUseWallpaper, &QCheckBox::toggled, Img_wallpaper, &QLabel::setHidden);
    connect(btn_paper, &QPushButton::clicked, this, [this] {
        const QString file = AskOpenFileName(
            this, QStringLiteral("选择纸张..."), GetAppFolder() + QStringLiteral("paper/"), kPictureFilter);
        if (file.isEmpty())
            return;
        ShowPaperPreview(file);
        Edt_paper->setText(file);
    });
    connect(btn_wallpaper, &QPushButton::clicked, this, [this] {
        const QString file = AskOpenFileName(this, QStringLiteral("选择桌布..."),
            GetAppFolder() + QStringLiteral("Wallpaper/"), kPictureFilter);
        if (file.isEmpty())
            return;
        ShowStretched(Img_wallpaper, file);
        edt_wallpaper->setText(file);
    });

    auto* music = new QGroupBox(QStringLiteral("背景音乐"), page);
    auto* musicLayout = new QVBoxLayout(music);
    lst_m = new QListWidget(music);
    lst_m->setMaximumHeight(90);
    auto* musicSet = new QPushButton(QStringLiteral("设定..."), music);
    musicLayout->addWidget(lst_m);
    musicLayout->addWidget(musicSet, 0, Qt::AlignLeft);
    connect(musicSet, &QPushButton::clicked, this, [this] {
        if (!m_music)
            m_music = new TFrm_Music(this);
        m_music->exec();
        lst_m->clear();
        for (const TMediaReco& entry : m_music->Entries())
            lst_m->addItem(FromAnsi(entry.Caption.isEmpty() ? entry.FileName : entry.Caption));
        TavioSet.MakerPlayMediaAutoStart = m_music->chk_Automusic->isChecked();
    });

    // "更多设置 >>" shows the page, more-book and music groups together.
    auto* moreSettings = new QPushButton(QStringLiteral("更多设置 >>"), page);
    for (QWidget* group : std::initializer_list<QWidget*> { more, pages, music })
        group->setVisible(false);
    connect(moreSettings, &QPushButton::clicked, this, [moreSettings, more, pages, music] {
        const bool shown = !more->isVisibleTo(more->parentWidget());
        for (QWidget* group : std::initializer_list<QWidget*> { more, pages, music })
            group->setVisible(shown);
        moreSettings->setText(shown ? QStringLiteral("更多设置 <<") : QStringLiteral("更多设置 >>"));
    });

    auto* left = new QVBoxLayout();
    left->addWidget(book, 1);
    left->addWidget(moreSettings, 0, Qt::AlignLeft);
    left->addWidget(music);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(more);
    right->addWidget(pages);
    right->addStretch(1);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TFrm_makermain::buildStepFinish()
{
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("将制作的书籍保存到..."), page));
    auto* row = new QHBoxLayout();
    edt_savepath = new QLineEdit(page);
    edt_savepath->setText(FromAnsi(TavioSet.MakerSaveBookPath));
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    auto* reset = new QPushButton(QStringLiteral("我的书柜"), page);
    reset->setToolTip(QStringLiteral("重置到我的书柜"));
    row->addWidget(edt_savepath, 1);
    row->addWidget(browse);
    row->addWidget(reset);
    layout->addLayout(row);
    auto* make = new QPushButton(QStringLiteral("制作"), page);
    make->setToolTip(QStringLiteral("开始制作画册"));
    make->setMinimumHeight(40);
    layout->addWidget(make);
    layout->addStretch(1);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString folder = edt_savepath->text();
        if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
            if (!answers->answerFolder(QStringLiteral("将制作的书籍保存到..."), folder))
                return;
        } else {
            folder = QFileDialog::getExistingDirectory(this, QStringLiteral("将制作的书籍保存到..."), folder);
        }
        if (!folder.isEmpty())
            edt_savepath->setText(folder);
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        edt_savepath->setText(FromAnsi(TavioSet.MyBookFolder));
        TavioSet.MakerSaveBookPath = TavioSet.MyBookFolder;
    });
    connect(make, &QPushButton::clicked, Action("AMake"), &QAction::trigger);
    return page;
}

void TFrm_makermain::connectActions()
{
    const auto on
        = [this](const char* name, auto slot) { connect(Action(name), &QAction::triggered, this, slot); };
    on("ANew", [this] { ANewExecute(); });
    on("AOpen", [] {}); // nothing reads project files back
    on("ASave", [this] { ASaveExecute(); });
    on("ASaveas", [this] { ASaveasExecute(); });
    on("ASet", [this] { ShowMakerSettings(this); });
    on("AFontText", [this] { AFontTextExecute(); });
    on("AExit", [this] { close(); });
    on("AAbout", [this] {
        TFrm_slogo about(this);
        about.exec();
    });
    on("AGlenta", [this] {
        if (!edt_txtfile->text().isEmpty())
            RunProgram(3, QStringList { edt_txtfile->text() });
    });
    on("ACombiner", [this] { RunProgram(4, QStringList { QFileInfo(edt_txtfile->text()).absolutePath() }); });
    on("ACover", [this] { ACoverExecute(); });
    on("ACoverTemplate", [this] { ACoverTemplateExecute(); });
    on("ACover2", [this] { ACover2Execute(); });
    on("ARefreshCover", [this] { ARefreshCoverExecute(); });
    on("AReSetCover2", [this] { AReSetCover2Execute(); });
    on("AReLoad", [this] { AReLoadExecute(); });
    on("AInsertPic", [this] { AInsertPicExecute(); });
    on("AInsertBlankPage", [this] {
        const int index = std::max(0, ListBox1->selectedIndex());
        if (!m_list.InsertBlankPage(index))
            ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
        ListChanged(index);
    });
    on("AInsertColorPage", [this] { AInsertColorPageExecute(); });
    on("ADeletePage", [this] { ADeletePageExecute(); });
    on("AMoveup", [this] {
        const int index = ListBox1->selectedIndex();
        if (m_list.MoveUp(index))
            ListChanged(index - 1);
    });
    on("AMoveDown", [this] {
        const int index = ListBox1->selectedIndex();
        if (m_list.MoveDown(index))
            ListChanged(index + 1);
    });
    on("AMoveFirst", [this] {
        const int to = m_list.MoveFirst(ListBox1->selectedIndex());
        if (to >= 0)
            ListChanged(to);
    });
    on("AMoveLast", [this] {
        const int to = m_list.MoveLast(ListBox1->selectedIndex());
        if (to >= 0)
            ListChanged(to);
    });
    on("AEmpty", [this] {
        if (AppMessageBox(QString::fromUtf8(kMsgEmptyAsk), kMbYesNo | kMbIconWarning) != kIdYes)
            return;
        m_list.ClearPageList();
        ListChanged(-1);
    });
    on("AEdit", [this] {
        const Tlistreco* record = m_list.GetPageRecord(ListBox1->selectedIndex());
        if (record && !record->isPicture()) {
            Editor->setFocus();
        } else if (record) {
            AEditWithAppExecute();
        }
    });
    on("AEditWithApp", [this] { AEditWithAppExecute(); });
    on("AMakeIndex", [this] {
        TWindowPrompt prompt;
        if (MakeAutoIndexWithDialog(m_list, prompt, this) >= 0)
            ListChanged(ListBox1->selectedIndex());
    });
    on("AClearAllindex", [this] {
        if (AppMessageBox(QString::fromUtf8(kMsgClearAllTocAsk), kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
        ClearTocMarks(m_list);
        ListChanged(ListBox1->selectedIndex());
    });
    on("AShowIndex", [this] {
        TocPanel->setOpen(true);
        TocPanel->resize(350, 400);
        TocPanel->move((PageControl1->width() - 350) / 2, (PageControl1->height() - 400) / 2);
        TocPanel->show();
        TocPanel->raise();
        TocPanel->RefreshTocList(ListBox1->selectedIndex(), true);
    });
    on("m_isindex", [this] {
        const int index = ListBox1->selectedIndex();
        const Tlistreco* record = m_list.GetPageRecord(index);
        if (!record || index < 1)
            return;
        m_list.SetTocMark(index, !record->isIndex, CurrentKind());
        ListChanged(index);
    });
    on("AFind", [this] { AFindExecute(); });
    on("ASaveEditor", [this] { ASaveEditorExecute(); });
    on("AMake", [this] { MakeBook(false); });
    on("APreview", [this] { MakeBook(true); });
    connect(PageControl1, &QTabWidget::tabBarClicked, this, [this](int step) {
        if (step >= 0)
            PageControlChanged(step);
    });
}

BookKind TFrm_makermain::CurrentKind() const
{
    return m_bookTypeIndex == 1 ? BookKind::Comic : BookKind::Novel;
}

FrontCoverTexts TFrm_makermain::CoverTexts() const
{
    return FrontCoverTexts { ToAnsi(edt_booktitle->text()), ToAnsi(edt_writer->text()),
        ToAnsi(Edt_maker->text()) };
}

AnsiString TFrm_makermain::Summary() const
{
    return ToAnsi(mem_summary->toPlainText());
}

void TFrm_makermain::ApplyBookType()
{
    const bool novel = m_bookTypeIndex == 0;
    chk_AutoMakeIndex->setVisible(novel);
    chk_ParaRule->setVisible(novel);
    Editor->setVisible(novel);
    edt_txtfile->setVisible(novel);
    btn_importText->setVisible(novel);
    img_page->setVisible(true);
    edt_PicPath->setVisible(!novel);
    spd_picpath->setVisible(!novel);
    cmb_picshowstyle->setVisible(!novel);
    chk_picturn->setVisible(!novel);
    Lab_booktype->setText(novel
            ? QStringLiteral("小说类书籍\r\n适合于小说、文学等以为主的书籍。可以加入图片素材。\r\n\r\n"
                             "书籍尺寸和版式可自行定制。")
            : QStringLiteral("漫画类书籍\r\n适合于漫画、连环画等画册类书籍。只能使用图片素材。\r\n\r\n"
                             "书籍尺寸以首张图片尺寸为准"));
    if (!novel)
        cmb_pageheaderSHow->setCurrentIndex(0);
    m_glentaMenu->setVisible(novel);
}

void TFrm_makermain::Rad_makeTypeClick(int id)
{
    if (m_revertingType || id == m_bookTypeIndex)
        return;
    if (!m_list.isEmpty()
        && AppMessageBox(QString::fromUtf8(kMsgTypeChangeAsk), kMbYesNo | kMbIconQuestion) != kIdYes) {
        m_revertingType = true;
        Rad_makeType->button(m_bookTypeIndex)->setChecked(true);
        m_revertingType = false;
        Rad_makeType->button(m_bookTypeIndex)->setFocus();
        return;
    }
    m_list.ClearPageList();
    img_page->clear();
    m_bookTypeIndex = id;
    ApplyBookType();
    ListChanged(-1);
}

int TFrm_makermain::CurrentStep() const
{
    return PageControl1->currentIndex();
}

void TFrm_makermain::GoToStep(int step)
{
    PageControl1->setCurrentIndex(std::clamp(step, 0, 3));
    m_prevStep->setEnabled(CurrentStep() > 0);
    m_nextStep->setEnabled(CurrentStep() < 3);
}

void TFrm_makermain::PageControlChanged(int step)
{
    if (m_find && step != 1)
        m_find->close();
    ClosePreviewWindow();
    if (step != 1)
        TocPanel->hide();
    else if (TocPanel->isOpen())
        TocPanel->show();
    m_prevStep->setEnabled(step > 0);
    m_nextStep->setEnabled(step < 3);
    if (step >= 1 && !m_list.isEmpty()) {
        if (m_covers.IsCoverFromTemplate(m_list))
            m_covers.MakeFrontCover(m_list, m_covers.CoverPicturePath, CoverTexts());
        if (m_list.HasInsideFrontCover() && chk_AutoCover2->isChecked())
            m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, Summary());
        const int selected = ListBox1->selectedIndex();
        if (selected == 0 || selected == 1)
            ShowSelectedPage();
    }
}

void TFrm_makermain::SelectEntry(int index)
{
    ListBox1->selectIndex(index);
    ShowSelectedPage();
}

void TFrm_makermain::ListChanged(int select)
{
    m_model->listChanged();
    if (select >= m_list.count())
        select = m_list.count() - 1;
    if (select >= 0)
        ListBox1->selectIndex(select);
    TocPanel->RefreshTocList(select);
    ShowSelectedPage();
}

void TFrm_makermain::ShowSelectedPage()
{
    const Tlistreco* record = m_list.GetPageRecord(ListBox1->selectedIndex());
    if (!record) {
        Editor->ClearPage();
        UpdatePageActions();
        return;
    }
    if (record->isPicture()) {
        const QImage image = LoadPreviewPicture(record->filePath);
        if (!image.isNull())
            img_page->setPixmap(QPixmap::fromImage(
                image.scaled(img_page->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        if (m_preview && m_preview->isVisible())
            m_preview->ShowPicture(record->filePath);
        Editor->ClearPage();
    } else {
        // A page without an entry in the page texts (a blank page) has nowhere to keep edits.
        const bool stored = record->textIndex >= 0 && record->textIndex < m_list.PageTexts.size();
        Editor->LoadPage(m_list.PageTextAt(record->textIndex), stored);
    }
    UpdatePageActions();
}

void TFrm_makermain::UpdatePageActions()
{
    PageActionContext context;
    context.selected = ListBox1->selectedIndex();
    context.bookKind = CurrentKind();
    context.autoInnerCovers = chk_AutoCover2->isChecked();
    context.materialExists = CurrentKind() == BookKind::Comic ? QFileInfo(edt_PicPath->text()).isDir()
                                                              : QFileInfo(edt_txtfile->text()).isFile();
    context.step2Active = CurrentStep() == 1;
    context.pagePanelShown = pnl_show->isVisible() || !isVisible();
    context.editorModified = Editor->document()->isModified();
    context.coverFromTemplate = m_covers.IsCoverFromTemplate(m_list);
    const PageActionEnabling e = ComputePageActions(m_list, context);
    const std::pair<const char*, bool> states[] = { { "AInsertPic", e.AInsertPic },
        { "AInsertBlankPage", e.AInsertBlankPage }, { "AInsertColorPage", e.AInsertColorPage },
        { "m_isindex", e.m_isindex }, { "ARefreshCover", e.ARefreshCover }, { "ACover", e.ACover },
        { "ACoverTemplate", e.ACoverTemplate }, { "ACover2", e.ACover2 }, { "AShowIndex", e.AShowIndex },
        { "AClearAllindex", e.AClearAllindex }, { "AEmpty", e.AEmpty }, { "AReSetCover2", e.AReSetCover2 },
        { "AMakeIndex", e.AMakeIndex }, { "AReLoad", e.AReLoad }, { "AFind", e.AFind },
        { "AFontText", e.AFontText }, { "ASaveEditor", e.ASaveEditor }, { "AMoveFirst", e.AMoveFirst },
        { "AMoveLast", e.AMoveLast }, { "AMoveup", e.AMoveup }, { "AMoveDown", e.AMoveDown },
        { "AEdit", e.AEdit }, { "AEditWithApp", e.AEditWithApp }, { "ADeletePage", e.ADeletePage } };
    for (const auto& [name, enabled] : states)
        Action(name)->setEnabled(enabled);
}

void TFrm_makermain::OpenMaterial(const QString& path)
{
    // Paging or writing walks the list: it must not be cleared underneath.
    if (m_busy)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const MaterialKind kind = MaterialKindOf(absolute);
    if (kind == MaterialKind::Missing || kind == MaterialKind::Unknown)
        return;
    const int type = kind == MaterialKind::Folder ? 1 : 0;
    // Asked before anything changes, so that No keeps the list, the fields and the type together.
    if (!m_list.isEmpty()) {
        const char* question = type != m_bookTypeIndex ? kMsgTypeChangeAsk : kMsgReloadAsk;
        if (AppMessageBox(QString::fromUtf8(question), kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
    }
    edt_booktitle->setText(FromAnsi(MaterialTitle(ToAnsi(edt_booktitle->text()),
        kind == MaterialKind::Folder ? edt_PicPath->text() : edt_txtfile->text(), absolute)));
    if (type != m_bookTypeIndex) {
        m_list.ClearPageList();
        m_bookTypeIndex = type;
        Rad_makeType->button(type)->setChecked(true);
        ApplyBookType();
    }
    if (type == 1)
        edt_PicPath->setText(absolute);
    else
        edt_txtfile->setText(absolute);
    GoToStep(1);
    ReloadMaterial();
}

bool TFrm_makermain::AReLoadExecute()
{
    if (m_busy)
        return false;
    if (!m_list.isEmpty()
        && AppMessageBox(QString::fromUtf8(kMsgReloadAsk), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    return ReloadMaterial();
}

bool TFrm_makermain::ReloadMaterial()
{
    if (m_busy)
        return false;
    BusyGuard busy(m_busy);
    TWindowPrompt prompt;
    bool ok = false;
    if (CurrentKind() == BookKind::Comic) {
        const QString folder = edt_PicPath->text();
        if (!QFileInfo(folder).isDir()) {
            AnsiString text = A(kMsgFolderMissing);
            text.replace("%s", ToAnsi(folder));
            prompt.message(text);
            return false;
        }
        const QStringList pictures = PictureFolderFiles(folder);
        m_list.ClearPageList();
        CoverPictures inner;
        if (!pictures.isEmpty()) {
            m_covers.SetCoverPicture(pictures.first());
            TPageList scratch;
            if (chk_AutoCover2->isChecked()
                && m_covers.MakeInnerCovers(scratch, m_covers.InnerCoverPicturePath, Summary())) {
                inner.insideFront = m_covers.InsideFrontFile();
                inner.insideBack = m_covers.InsideBackFile();
            }
        }
        BuildPictureList(m_list, pictures, inner, !inner.insideFront.isEmpty());
        ok = !pictures.isEmpty();
    } else {
        const QString text = edt_txtfile->text();
        prompt.progress(A("《") + ToAnsi(ExtractFileTitle(text)) + A("》，正在装入素材..."));
        TPageList coverList;
        LoadSettings(kGroupMaker);
        if (!m_covers.MakeCoverPage(coverList, TavioSet.recentCovertemplateName, CoverTexts(), Summary(),
                chk_AutoCover2->isChecked())
            && coverList.isEmpty())
            prompt.message(A(kMsgCoverError));
        CoverPictures covers;
        if (!coverList.isEmpty())
            covers.front = m_covers.FrontCoverFile();
        if (coverList.HasInsideFrontCover()) {
            covers.insideFront = m_covers.InsideFrontFile();
            covers.insideBack = m_covers.InsideBackFile();
        }
        BuildOptions options;
        options.autoIndex = chk_AutoMakeIndex->isChecked();
        options.autoInnerCovers = !covers.insideFront.isEmpty();
        options.tocFromSettings = true;
        m_grid = MakerPagingGrid();
        const NovelImportResult imported = ImportNovel(
            text, MakerWorkFolder(), m_grid, chk_ParaRule->isChecked(), covers, options, m_list);
        prompt.closeProgress();
        SetEditorFont();
        if (imported.convertFailed)
            prompt.message(A(kMsgConvertFailed));
        ok = imported.pages > 0;
    }
    ListChanged(m_list.isEmpty() ? -1 : 0);
    return ok;
}

bool TFrm_makermain::MakeBook(bool preview)
{
    if (m_busy)
        return false;
    BusyGuard busy(m_busy);
    BookWriteInput input;
    ApplyMakerSettings(input, TavioSet);
    input.title = ToAnsi(edt_booktitle->text());
    input.writer = ToAnsi(edt_writer->text());
    input.writer2 = ToAnsi(edt_writer2->text());
    input.drawer = ToAnsi(edt_drawer->text());
    input.coverDrawer = ToAnsi(edt_coverdrawer->text());
    input.maker = ToAnsi(Edt_maker->text());
    input.keyword = ToAnsi(Edt_keyword->text());
    input.publisher = ToAnsi(edt_publisher->text());
    input.publishDate = ToAnsi(edt_publishdate->text());
    input.summary = Summary();
    input.categoryIndex = cmb_cate->currentIndex();
    input.bookKind = CurrentKind();
    input.grid = MakerPagingGrid();
    input.textLineStyle = cmb_textline->currentIndex();
    input.textLineColor = pnl_lineColor->property("colour").toInt();
    input.picShowStyle = cmb_picshowstyle->currentIndex();
    input.picTurn = chk_picturn->isChecked();
    input.pageNumberStyle = cmb_pageNumberSHow->currentIndex();
    input.pageHeaderStyle = cmb_pageheaderSHow->currentIndex();
    input.paperFile = Edt_paper->text();
    input.wallpaperFile = edt_wallpaper->text();
    input.noWallpaper = chk_NotUseWallpaper->isChecked();
    input.saveFolder = edt_savepath->text();
    input.templatePath = GetAppFolder() + QStringLiteral("Corvane.dll");
    input.previewPath = MakerWorkFolder() + QStringLiteral("Preview.pfq");
    input.batch = m_batch;
    input.playMediaAutoStart = TavioSet.MakerPlayMediaAutoStart;
    if (m_music) {
        input.hasMusic = true;
        for (const TMediaReco& entry : m_music->Entries())
            input.medias.append(entry);
    }
    TWindowPrompt prompt;
    setEnabled(false);
    const BookWriteResult written = WriteBookFile(m_list, input, preview, prompt);
    setEnabled(true);
    ListChanged(ListBox1->selectedIndex());
    if (written.status != BookWriteResult::Written) {
        if (written.focus == BookWriteResult::BookTitle) {
            GoToStep(2);
            edt_booktitle->setFocus();
        } else if (written.focus == BookWriteResult::PageTab) {
            GoToStep(1);
        }
        return false;
    }
    if (!written.projectName.isEmpty())
        m_projectName = FromAnsi(written.projectName);
    if (written.openBook) {
        OpenBookThroughAssociation(written.targetPath);
    } else if (!written.report.isEmpty()) {
        TFrm_query query(FromAnsi(written.report), this);
        query.exec();
        if (query.choice() == TFrm_query::OpenBook)
            OpenBookThroughAssociation(written.targetPath);
        else if (query.choice() == TFrm_query::OpenFolder)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(written.targetPath).absolutePath()));
    }
    return true;
}

bool TFrm_makermain::ListenForHandOffs()
{
    if (!m_handOff) {
        m_handOff = new HandOffServer(this);
        connect(m_handOff, &HandOffServer::copyDataReceived, this, &TFrm_makermain::HandOffReceived);
        connect(m_handOff, &HandOffServer::closeRequested, this, [this] { close(); });
    }
    return m_handOff->listen(2);
}

void TFrm_makermain::HandOffReceived(int code, const AnsiString& text)
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    const QString path = FromAnsi(text);
    HandOffContext context;
    context.modalOpen = FindModalForm() != nullptr;
    context.busy = m_busy;
    context.materialText = edt_txtfile->text();
    context.materialFolder = edt_PicPath->text();
    context.listEmpty = m_list.isEmpty();
    switch (DecideHandOff(code, path, !path.isEmpty() && QFileInfo::exists(path), context)) {
    case HandOffAction::OpenMaterial:
        OpenMaterial(path);
        break;
    case HandOffAction::AskThenReload:
        if (AppMessageBox(QString::fromUtf8(kMsgReloadQuestion), kMbYesNo | kMbIconQuestion) != kIdYes)
            break;
        ReloadMaterial();
        break;
    case HandOffAction::Reload:
        ReloadMaterial();
        break;
    case HandOffAction::RaiseOnly:
        break;
    }
}

void TFrm_makermain::ACoverExecute()
{
    ClosePreviewWindow();
    const QString file = AskOpenFileName(
        this, QStringLiteral("封面图片"), GetAppFolder() + QStringLiteral("Cover/"), kPictureFilter);
    if (file.isEmpty())
        return;
    if (!m_covers.ChooseCoverPicture(m_list, file, Summary(), chk_AutoCover2->isChecked()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(0);
}

void TFrm_makermain::ACoverTemplateExecute()
{
    ClosePreviewWindow();
    TFrm_CoverTemplate dialog(this);
    dialog.LoadTemplateList(GetAppFolder() + QStringLiteral("Cover/"));
    dialog.Edt_title->setText(edt_booktitle->text());
    dialog.edt_writer->setText(edt_writer->text());
    dialog.Edt_maker->setText(Edt_maker->text());
    if (!m_covers.CoverPicturePath.isEmpty()) {
        const QString name = ExtractFileTitle(m_covers.CoverPicturePath);
        for (int i = 0; i < dialog.TemplateCount(); ++i)
            if (CoverTemplateName(dialog.Template(i)->PicturePath) == name)
                dialog.SelectTemplate(i);
    }
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedTemplate()) {
        m_covers.SetCoverPicture(dialog.SelectedPicturePath());
        edt_booktitle->setText(dialog.Edt_title->text());
        edt_writer->setText(dialog.edt_writer->text());
        Edt_maker->setText(dialog.Edt_maker->text());
        TavioSet.recentCovertemplateName = ToAnsi(ExtractFileTitle(m_covers.CoverPicturePath));
        SaveSettings(kGroupMaker);
        // Our own copy of the dialog's cover: temp/Taviocover.jpg is shared by every program.
        QFile::remove(m_covers.FrontCoverFile());
        if (QFile::copy(CoverOutputPath(), m_covers.FrontCoverFile()))
            TMakerCovers::SetFirstPagePicture(m_list, m_covers.FrontCoverFile());
        QFile::remove(CoverOutputPath());
        if (chk_AutoCover2->isChecked())
            m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, Summary());
    }
    ListChanged(0);
}

void TFrm_makermain::ACover2Execute()
{
    ClosePreviewWindow();
    TFrm_cover2 dialog(MakerWorkFolder(), m_covers.CoverPicturePath, this);
    dialog.SetCoverImage(m_covers.InnerCoverPicturePath);
    dialog.Memo1->setPlainText(mem_summary->toPlainText());
    dialog.Edt_title->setText(FromAnsi(m_covers.InnerCoverTitle));
    dialog.Edt_coverimage->setText(m_covers.InnerCoverPicturePath);
    dialog.Edt_coverimage->end(false);
    dialog.chk_useCoverImage->setChecked(
        m_covers.InnerCoverPicturePath.compare(m_covers.CoverPicturePath, Qt::CaseInsensitive) == 0);
    if (dialog.exec() == QDialog::Accepted) {
        mem_summary->setPlainText(dialog.Memo1->toPlainText());
        m_covers.InnerCoverTitle = ToAnsi(dialog.Edt_title->text());
        m_covers.PlaceInsideFrontCover(m_list);
        m_covers.PlaceInsideBackCover(m_list);
        m_covers.InnerCoverPicturePath = dialog.PicturePath();
        ListChanged(1);
    }
}

void TFrm_makermain::ARefreshCoverExecute()
{
    if (!m_covers.RefreshCover(m_list, CoverTexts(), Summary(), chk_AutoCover2->isChecked()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(0);
}

void TFrm_makermain::AReSetCover2Execute()
{
    if (chk_AutoCover2->isChecked()
        && !m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, Summary()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(1);
}

void TFrm_makermain::AInsertPicExecute()
{
    const QStringList files = AskOpenFileNames(this, QStringLiteral("插入图片"), QString(), kPictureFilter);
    if (files.isEmpty())
        return;
    const int index = std::max(0, ListBox1->selectedIndex());
    if (!m_list.InsertPictures(index, files))
        ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
    ListChanged(index);
}

void TFrm_makermain::AInsertColorPageExecute()
{
    const int index = std::max(0, ListBox1->selectedIndex());
    if (!m_list.CanInsertAt(index)) {
        ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
        return;
    }
    const QColor colour = QColorDialog::getColor(Qt::white, this);
    if (!colour.isValid())
        return;
    const QString file = MakeColorPage(MakerWorkFolder(), colour.rgb() & 0xFFFFFF,
        std::max(1, int(TavioSet.MakerPW)), std::max(1, int(TavioSet.MakerPH)));
    if (file.isEmpty()) {
        ShowMessage(FromAnsi(A(kMsgColorPageFailed)));
        return;
    }
    ListChanged(m_list.InsertPictureRecord(index, file));
}

void TFrm_makermain::ADeletePageExecute()
{
    const int index = ListBox1->selectedIndex();
    if (!m_list.DeletePage(index)) {
        ShowMessage(FromAnsi(A(kMsgCannotDelete)));
        return;
    }
    ListChanged(index);
}

void TFrm_makermain::AEditWithAppExecute()
{
    const Tlistreco* record = m_list.GetPageRecord(ListBox1->selectedIndex());
    if (record && record->isPicture())
        EditPictureWithApp(FromAnsi(TavioSet.MakerOtherEditor), record->filePath);
}

void TFrm_makermain::ASaveEditorExecute()
{
    const int index = ListBox1->selectedIndex();
    const Tlistreco* record = m_list.GetPageRecord(index);
    if (!record)
        return;
    Editor->CutToLinesPerPage();
    if (!record->isPicture() && record->textIndex >= 0 && record->textIndex < m_list.PageTexts.size()) {
        const AnsiString text = Editor->PageText();
        if (FromAnsi(text) != Editor->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")))
            ShowMessage(QString::fromUtf8(kMsgUnsavableCharacters));
        m_list.PageTexts[record->textIndex] = text;
    }
    Editor->MarkSaved();
    m_model->listChanged();
    UpdatePageActions();
}

void TFrm_makermain::AFindExecute()
{
    if (!m_find) {
        m_find = new TFrm_find(m_list, this);
        m_find->SelectedIndex = [this] { return ListBox1->selectedIndex(); };
        m_find->ShowHit = [this](int page, qsizetype pos, qsizetype length) {
            SelectEntry(page);
            Editor->SelectBytes(pos, length);
        };
    }
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TFrm_makermain::ShowPreviewWindow(bool on)
{
    if (!on) {
        if (m_preview)
            m_preview->close();
        return;
    }
    if (!m_preview) {
        m_preview = new Tfrm_preview(this);
        connect(m_preview, &Tfrm_preview::closed, this, [this] { chk_preview->setChecked(false); });
    }
    const QPoint listRight = ListBox1->mapToGlobal(QPoint(ListBox1->width(), 0));
    m_preview->move(listRight.x() + 30, frameGeometry().top());
    m_preview->show();
    const Tlistreco* record = m_list.GetPageRecord(ListBox1->selectedIndex());
    if (record && record->isPicture())
        m_preview->ShowPicture(record->filePath);
}

void TFrm_makermain::ClosePreviewWindow()
{
    if (m_preview && m_preview->isVisible())
        m_preview->close();
}

void TFrm_makermain::SetEditorFont()
{
    Editor->setFont(EditorFontFor(TavioSet, chk_ActualFont->isChecked()));
    TPageFormatReco pf;
    GetMakerPageFormat(pf);
    Editor->SetGrid(m_grid.linesPerPage, CalcCharsPerLine(pf).count);
}

void TFrm_makermain::AFontTextExecute()
{
    ::AFontTextExecute(this, !m_list.isEmpty(), [this] { ReloadMaterial(); });
}

bool TFrm_makermain::SaveProjectTo(const QString& path)
{
    ProjectData data;
    data.summary = Summary();
    data.list = &m_list;
    data.title = ToAnsi(edt_booktitle->text());
    data.writer = ToAnsi(edt_writer->text());
    data.writer2 = ToAnsi(edt_writer2->text());
    data.drawer = ToAnsi(edt_drawer->text());
    data.coverDrawer = ToAnsi(edt_coverdrawer->text());
    data.publisher = ToAnsi(edt_publisher->text());
    data.publishDate = ToAnsi(edt_publishdate->text());
    data.imagePath = ToAnsi(edt_PicPath->text());
    data.savePath = ToAnsi(edt_savepath->text());
    data.txtFile = ToAnsi(edt_txtfile->text());
    if (!SaveProject(path, data)) {
        ShowMessage(FromAnsi(A(kMsgProjectSaveError)));
        return false;
    }
    return true;
}

bool TFrm_makermain::ASaveasExecute()
{
    QString path = AskSaveFileName(this, QStringLiteral("另存..."), QFileInfo(m_projectName).path(),
        QStringLiteral("连环书籍项目文件(*.lhp)"));
    bool saved = false;
    if (!path.isEmpty()) {
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".lhp");
        saved = SaveProjectTo(path);
        if (saved) {
            m_projectName = path;
            ShowMessage(ProjectSavedMessage(path));
        }
    }
    setWindowTitle(ProjectCaption(m_projectName));
    SetSkinCaption(ProjectCaption(m_projectName));
    return saved;
}

bool TFrm_makermain::ASaveExecute()
{
    if (m_projectName.isEmpty())
        return ASaveasExecute();
    if (!SaveProjectTo(m_projectName))
        return false;
    ShowMessage(ProjectSavedMessage(m_projectName));
    return true;
}

void TFrm_makermain::ANewExecute()
{
    const int answer = AppMessageBox(FromAnsi(A(kMsgNewProjectQuestion)), kMbYesNoCancel | kMbIconQuestion);
    // Yes clears only once the project is saved: a cancelled or failed save keeps the work.
    if (answer == kIdYes) {
        if (!ASaveasExecute())
            return;
    } else if (answer != kIdNo) {
        return;
    }
    ClearProject();
}

void TFrm_makermain::ClearProject()
{
    // Only this window's own controls: the find, picture and music windows are children too.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (edit->window() != this || qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
            || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        edit->clear();
    }
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>()) {
        if (memo->window() != this
            || memo->objectName().startsWith(QStringLiteral("mem_tip"), Qt::CaseInsensitive))
            continue;
        memo->clear();
    }
    const QList<AnsiString> texts = m_list.PageTexts;
    m_list.ClearPageList();
    m_list.PageTexts = texts;
    for (QListWidget* list : findChildren<QListWidget*>())
        if (list->window() == this)
            list->clear();
    // lst_m shows the music entries: an emptied list must not still put music into the book.
    if (m_music)
        m_music->ClearEntries();
    img_page->clear();
    ListChanged(-1);
}

void TFrm_makermain::SetDefaultPaper()
{
    const QString paper = GetAppFolder() + QStringLiteral("paper/TavioPaper.jpg");
    const QString wallpaper = GetAppFolder() + QStringLiteral("Wallpaper/TavioWallpaper.jpg");
    ShowStretched(Img_wallpaper, wallpaper);
    ShowPaperPreview(paper);
    Edt_paper->setText(paper);
    edt_wallpaper->setText(wallpaper);
}

void TFrm_makermain::ShowPaperPreview(const QString& file)
{
    const QImage paper = LoadPreviewPicture(file);
    if (paper.isNull())
        return;
    QImage shown = paper.scaled(img_paper->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    QPainter painter(&shown);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(shown.width() / 2, 0, shown.width() / 2, shown.height());
    painter.end();
    img_paper->setPixmap(QPixmap::fromImage(shown));
}

bool TFrm_makermain::ListKey(QKeyEvent* key)
{
    const auto run = [this](const char* name) {
        QAction* action = Action(name);
        if (action->isEnabled())
            action->trigger();
        return true;
    };
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ControlModifier)
            return run("AEditWithApp");
        return run("AEdit");
    case Qt::Key_Space:
        if (ListBox1->selectedIndex() >= 1)
            return run("m_isindex");
        return true;
    case Qt::Key_Delete:
        return run("ADeletePage");
    case Qt::Key_F5:
        return run("ARefreshCover");
    default:
        return false;
    }
}

bool TFrm_makermain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == ListBox1 && ListKey(key))
            return true;
        if (watched == TocPanel && key->key() == Qt::Key_Escape) {
            TocPanel->hide();
            TocPanel->setOpen(false);
            return true;
        }
    }
    return TFrm_SkinTemp::eventFilter(watched, event);
}

void TFrm_makermain::StoreMakerUiSettings()
{
    TavioSet.MakerBookType = m_bookTypeIndex;
    TavioSet.MakerPicShowStyle = cmb_picshowstyle->currentIndex();
    TavioSet.MakerPicTurn = chk_picturn->isChecked();
    TavioSet.MakerAutomakeindex = chk_AutoMakeIndex->isChecked();
    TavioSet.MakerParaRule = chk_ParaRule->isChecked();
    TavioSet.MakerAutoMakeCover2 = chk_AutoCover2->isChecked();
    TavioSet.MakerActualFontPreview = chk_ActualFont->isChecked();
    TavioSet.MakerBookMaker = ToAnsi(Edt_maker->text()).left(50);
    TavioSet.MakerDefaultpaper = Chk_defaultpaper->isChecked();
    TavioSet.MakerPaper = ToAnsi(Edt_paper->text()).left(255);
    TavioSet.MakerWallpaper = ToAnsi(edt_wallpaper->text()).left(255);
    TavioSet.MakerNoUseWallpaper = chk_NotUseWallpaper->isChecked();
    TavioSet.MakerPageHeaderShow = cmb_pageheaderSHow->currentIndex();
    TavioSet.MakerTextLineShow = cmb_textline->currentIndex();
    TavioSet.MakerPageNumberShow = cmb_pageNumberSHow->currentIndex();
    TavioSet.MakerTextLineColor = pnl_lineColor->property("colour").toInt();
    TavioSet.MakerSaveBookPath = ToAnsi(edt_savepath->text()).left(255);
}

bool TFrm_makermain::FormCloseQuery()
{
    if (m_busy)
        return false;
    return m_batch
        || AppMessageBox(QStringLiteral("要关闭 Bindra 吗？ "), kMbYesNo | kMbIconQuestion) == kIdYes;
}

void TFrm_makermain::closeEvent(QCloseEvent* event)
{
    if (!m_closing && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The skinned form records its state and size here.
    TFrm_SkinTemp::closeEvent(event);
    if (!event->isAccepted() || m_closing)
        return;
    m_closing = true;
    // Only this process's work: its own folder in temp/, never another maker's files.
    RemoveMakerWorkFolder();
    if (!m_batch) {
        TavioSet.MakerFormState = quint8(SavedWindowState());
        TavioSet.MakerFormWidth = SavedWidth();
        TavioSet.MakerFormHeight = SavedHeight();
        StoreMakerUiSettings();
    }
    SaveSettings(kGroupMaker);
}
