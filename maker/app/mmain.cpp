/*
 * The maker's main window: a four-tab wizard (type, material, book settings, finish) built around
 * one page list, m_list, which the steps, the cover maker m_covers and the book writer all read
 * and change. Actions live in one table looked up by name, and UpdatePageActions enables them from
 * the list and the current step. Loading material pages a comic folder or a novel text, drawing
 * the covers alongside, and MakeBook writes the list out. Both set m_busy through a guard. While
 * m_busy is set or a modal box is up, files handed over by other processes are queued in
 * m_keptHandOffs and offered once the window is free. Closing stores the window state and settings
 * and removes this process's work folder.
 */
#include "mmain.h"

#include "filenames.h"
#include "findwindow.h"
#include "fonttextdialog.h"
#include "frmcovertemplate.h"
#include "frminfo.h"
#include "frminput.h"
#include "frmlogo.h"
#include "frmmusic.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "icover2.h"
#include "makeindexdialog.h"
#include "makersetdialog.h"
#include "messagebox.h"
#include "nativepath.h"
#include "pageeditor.h"
#include "pagelistmodel.h"
#include "pagelistview.h"
#include "pagemetrics.h"
#include "picturepreview.h"
#include "programstart.h"
#include "programtable.h"
#include "projectfile.h"
#include "queryopen.h"
#include "settings.h"
#include "stepbook.h"
#include "stepfinish.h"
#include "stephelpers.h"
#include "stepmaterial.h"
#include "steptype.h"
#include "toc.h"
#include "tocpanel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <future>
#include <optional>

namespace {

// Questions and messages of the window: message boxes, and the info pop-up while long work runs
// (pending events are let through, user input is not).
class TWindowPrompt : public TMakerPrompt
{
public:
    void message(const AnsiString& text) override { ShowMessage(FromAnsi(text)); }
    void error(const AnsiString& text) override
    {
        // A failing long work ends with this box, so its progress pop-up is closed first rather
        // than left up beside the error.
        CloseInfoWindow();
        AppMessageBox(FromAnsi(text), kMbOk | kMbIconError);
    }
    Answer askYesNoCancel(const AnsiString& text) override
    {
        const int answer = AppMessageBox(FromAnsi(text), kMbYesNoCancel | kMbIconQuestion);
        // Only kIdYes and kIdNo are told apart; any other result, such as a box closed without a
        // choice, becomes Cancel.
        return answer == kIdYes ? Yes : answer == kIdNo ? No : Cancel;
    }
    Answer askYesNo(const AnsiString& text) override
    {
        // Anything but Yes, including a closed box, counts as No.
        return AppMessageBox(FromAnsi(text), kMbYesNo | kMbIconQuestion) == kIdYes ? Yes : No;
    }
    Answer warnOkCancel(const AnsiString& text) override
    {
        // Only kIdOk gives Ok; every other result is Cancel.
        return AppMessageBox(FromAnsi(text), kMbOkCancel | kMbIconWarning) == kIdOk ? Ok : Cancel;
    }
    void progress(const AnsiString& text) override
    {
        ShowInfoWindow(text);
        // Lets the pop-up paint while the caller keeps working on this thread; clicks and keys
        // stay queued until control returns to the event loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void closeProgress() override { CloseInfoWindow(); }
};

// Sets a flag for the lifetime of the guard; then runs done.
class BusyGuard
{
public:
    // Used by ReloadMaterial and MakeBook: the flag holds m_busy for the whole work, and done
    // queues the offer of hand-offs kept meanwhile.
    BusyGuard(bool& flag, std::function<void()> done)
        : m_flag(flag)
        , m_done(std::move(done))
    {
        m_flag = true;
    }
    ~BusyGuard()
    {
        // The flag is cleared before done runs, so a done that looks at the flag already sees the
        // work as finished.
        m_flag = false;
        m_done();
    }
    // A copy would clear the flag and run done a second time.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_flag;
    std::function<void()> m_done;
};

// The modal boxes up now, from the one nearest the window to the one the user answers.
std::vector<QWidget*> ModalChain(const QWidget* window)
{
    // Walks from the active modal widget back through modal owner windows, inserting each at the
    // front. With the window owning modal dialog A, which owns active box B, the walk gives [A,
    // B], so the last entry is the box being answered. The result is empty when no modal widget is
    // up or when the window itself is the active one.
    std::vector<QWidget*> chain;
    for (QWidget* box = QApplication::activeModalWidget(); box && box != window;) {
        chain.insert(chain.begin(), box);
        QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        // The first owner that is not modal ends the walk, and so does a box without a parent.
        box = owner && owner->isModal() ? owner : nullptr;
    }
    return chain;
}

} // namespace

// m_covers writes into this process's work folder; all building of widgets and actions is done by
// FormCreate.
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
    // Settings load first: the sizes, the book type and the step pages below all read TavioSet.
    LoadSettings(kGroupMaker);
    CreateDataFolders();
    CreateMakerWorkFolder();
    SetStatusBarVisible(false);
    setMinimumSize(300, 520);
    SetSaveFormState(true);
    // The sizes are of the client area, as the close stores them: the frame is not taken off
    // again at every run.
    SetSkinClientWidth(std::max(1, int(TavioSet.MakerFormWidth)));
    SetSkinClientHeight(std::max(1, int(TavioSet.MakerFormHeight)));
    SetSavedFormState(
        ToWindowState(TavioSet.MakerFormState), TavioSet.MakerFormWidth, TavioSet.MakerFormHeight);

    // The model wraps m_list and must exist before the material step, which takes both.
    m_model = new TPageListModel(m_list, this);
    // Actions come before menus, because buildMenus looks them up by name. buildMenus creates
    // m_menuBar and m_glentaMenu, which the layout and ApplyBookType use further down.
    buildActions();
    buildMenus();

    PageControl1 = new TBandedTabWidget(NcSkinpanel());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    m_stepType = new TStepType();
    // The material step reaches the window's actions through this lookup by name rather than
    // owning them.
    m_stepMaterial
        = new TStepMaterial(m_list, m_model, [this](const char* name) { return m_actions.Action(name); });
    m_stepBook = new TStepBook();
    m_stepFinish = new TStepFinish();
    PageControl1->addTab(m_stepType, QStringLiteral("1. 选择类型 "));
    PageControl1->addTab(m_stepMaterial, QStringLiteral("2. 导入素材 "));
    PageControl1->addTab(m_stepBook, QStringLiteral("3. 设定书籍 "));
    PageControl1->addTab(m_stepFinish, QStringLiteral(" 完成"));
    // The holder stacks the menu bar above the tabs, and the tabs take all the spare height.
    auto* holder = new QWidget(NcSkinpanel());
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(m_menuBar);
    holderLayout->addWidget(PageControl1, 1);
    AddClientWidget(holder);
    connectPageControl();
    connectSteps();

    // Any stored value other than 1 falls back to 0, the novel type.
    m_bookTypeIndex = TavioSet.MakerBookType == 1 ? 1 : 0;
    ApplyBookType();
    m_covers.SetCoverPicture(GetAppFolder() + QStringLiteral("Cover/Tavio.jpg"));
    // GoToStep also sets the enabled state of the step menu items, which starts as previous off
    // and next on.
    GoToStep(0);
    UpdatePageActions();
}

void TFrm_makermain::buildActions()
{
    // Each entry gives the action's name, text, tip, shortcut and handler; handlers that change
    // the list end with ListChanged so the view and the selection follow.
    m_actions.Add({
        { "ANew", QStringLiteral("新建"), QStringLiteral("新建画册项目文件"),
            QKeySequence(Qt::CTRL | Qt::Key_N), [this] { ANewExecute(); } },
        // Nothing reads project files back.
        { "AOpen", QStringLiteral("打开"), QStringLiteral("打开已有的项目文件"),
            QKeySequence(Qt::CTRL | Qt::Key_O), [] {} },
        { "ASave", QStringLiteral("保存"), QStringLiteral("保存画册项目文件"),
            QKeySequence(Qt::CTRL | Qt::Key_S), [this] { ASaveExecute(); } },
        { "ASaveas", QStringLiteral("另存..."), QStringLiteral("另存画册项目文件"), {},
            [this] { ASaveasExecute(); } },
        { "AExit", QStringLiteral("退出"), QStringLiteral("退出"), {}, [this] { close(); } },
        { "ASet", QStringLiteral("设置"), QStringLiteral("自定义设置"), {},
            [this] { ShowMakerSettings(this); } },
        { "AFontText", QStringLiteral("文字"), QStringLiteral("字体和版式"), {},
            [this] { AFontTextExecute(); } },
        { "AAbout", QStringLiteral("关于(&A)"), QStringLiteral("关于Bindra"), {},
            [this] {
                TFrm_slogo about(this);
                about.exec();
            } },
        { "AGlenta", QStringLiteral("打开文本"), QStringLiteral("使用Glenta打开文本"), {},
            [this] {
                if (!m_stepMaterial->MaterialText().isEmpty())
                    RunProgram(3, QStringList { m_stepMaterial->MaterialText() });
            } },
        { "ACombiner", QStringLiteral("文本合并器(&C)"), {}, {},
            [this] {
                RunProgram(4, QStringList { QFileInfo(m_stepMaterial->MaterialText()).absolutePath() });
            } },
        { "ACover", QStringLiteral("封面图片"), QStringLiteral("选择封面图片"), {},
            [this] { ACoverExecute(); } },
        { "ACoverTemplate", QStringLiteral("封面模板"), QStringLiteral("封面模板"), {},
            [this] { ACoverTemplateExecute(); } },
        { "ACover2", QStringLiteral("内封"), QStringLiteral("制作内封"), {}, [this] { ACover2Execute(); } },
        { "AReSetCover2", QStringLiteral("重置内封"), {}, {}, [this] { AReSetCover2Execute(); } },
        { "ARefreshCover", QStringLiteral("刷新封面 (F5)"), QStringLiteral("刷新封面 (F5)"), {},
            [this] { ARefreshCoverExecute(); } },
        { "AReLoad", QStringLiteral("重新装入"), QStringLiteral("重新装入素材"), {},
            [this] { AReLoadExecute(); } },
        { "AInsertPic", QStringLiteral("插入图片"), QStringLiteral("插入图片页"), {},
            [this] { AInsertPicExecute(); } },
        { "AInsertBlankPage", QStringLiteral("插入空白页"), QStringLiteral("插入空白页"), {},
            [this] {
                // With no selection the index is negative, and max(0, …) inserts at the front
                // instead.
                const int index = std::max(0, SelectedIndex());
                // A refused insert still runs ListChanged, so the view is refreshed either way.
                if (!m_list.InsertBlankPage(index))
                    ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
                ListChanged(index);
            } },
        { "AInsertColorPage", QStringLiteral("插入颜色纸"), QStringLiteral("插入颜色纸"), {},
            [this] { AInsertColorPageExecute(); } },
        { "ADeletePage", QStringLiteral("删除 (Del)"), QStringLiteral("删除书页 (Del)"), {},
            [this] { ADeletePageExecute(); } },
        { "AMoveup", QStringLiteral("上移"), QStringLiteral("上移"), {},
            [this] {
                const int index = SelectedIndex();
                // MoveUp returns false at the top or on no selection; otherwise the selection
                // follows the page to index - 1.
                if (m_list.MoveUp(index))
                    ListChanged(index - 1);
            } },
        { "AMoveDown", QStringLiteral("下移"), QStringLiteral("下移"), {},
            [this] {
                const int index = SelectedIndex();
                if (m_list.MoveDown(index))
                    ListChanged(index + 1);
            } },
        { "AMoveFirst", QStringLiteral("到顶"), QStringLiteral("移到最前"), {},
            [this] {
                // MoveFirst returns the page's new index, or a negative value when nothing moved,
                // in which case the selection stays.
                const int to = m_list.MoveFirst(SelectedIndex());
                if (to >= 0)
                    ListChanged(to);
            } },
        { "AMoveLast", QStringLiteral("到底"), QStringLiteral("移到最后"), {},
            [this] {
                const int to = m_list.MoveLast(SelectedIndex());
                if (to >= 0)
                    ListChanged(to);
            } },
        { "AEmpty", QStringLiteral("清空全部书页"), QStringLiteral("清空全部书页"), {},
            [this] {
                // Only an explicit Yes clears; No or a closed box keeps every page.
                if (AppMessageBox(QString::fromUtf8(kMsgEmptyAsk), kMbYesNo | kMbIconWarning) != kIdYes)
                    return;
                m_list.ClearPageList();
                ListChanged(-1);
            } },
        { "AEdit", QStringLiteral("修改 (Enter)"), QStringLiteral("修改 (Enter)"), {},
            [this] { AEditExecute(); } },
        { "AEditWithApp", QStringLiteral("用外部程序编辑 (Ctrl+Enter)"),
            QStringLiteral("用外部程序编辑 (Ctrl+Enter)"), {}, [this] { AEditWithAppExecute(); } },
        { "AMakeIndex", QStringLiteral("自动编目录"), QStringLiteral("自动编目录"), {},
            [this] {
                TWindowPrompt prompt;
                // A negative result means the dialog was cancelled or made no contents, and the
                // list is not refreshed.
                if (MakeAutoIndexWithDialog(m_list, prompt, this) >= 0)
                    ListChanged(SelectedIndex());
            } },
        { "AClearAllindex", QStringLiteral("清除全部目录"), {}, {},
            [this] {
                // Only an explicit Yes clears the marks.
                if (AppMessageBox(QString::fromUtf8(kMsgClearAllTocAsk), kMbYesNo | kMbIconQuestion)
                    != kIdYes)
                    return;
                ClearTocMarks(m_list);
                ListChanged(SelectedIndex());
            } },
        { "AShowIndex", QStringLiteral("查看目录"), QStringLiteral("查看目录"), {},
            [this] { m_stepMaterial->ShowTocPanel(); } },
        { "m_isindex", QStringLiteral("是否目录页  (空格键)"), {}, {},
            [this] { m_stepMaterial->ToggleTocMark(); }, nullptr, true },
        { "AFind", QStringLiteral("查找"), {}, QKeySequence(Qt::CTRL | Qt::Key_F),
            [this] { AFindExecute(); } },
        { "ASaveEditor", QStringLiteral("保存修改"), QStringLiteral("保存修改"), {},
            [this] { m_stepMaterial->SaveEditedPage(); } },
        { "AMake", QStringLiteral("开始制作!"), QStringLiteral("开始制作Tavio书"), {},
            [this] { MakeBook(false); } },
        { "APreview", QStringLiteral("预览"), QStringLiteral("预览"), {}, [this] { MakeBook(true); } },
    });
}

void TFrm_makermain::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("文件(&F)"));
    // The project items stand disabled in the menu; their actions answer the keys.
    for (const char* name : { "ANew", "AOpen", "ASave", "ASaveas" }) {
        // Each item is a new action carrying only the table action's text, named after it with
        // "Item" appended.
        QAction* item = file->addAction(m_actions.Action(name)->text());
        item->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        item->setEnabled(false);
    }
    file->addSeparator();
    file->addAction(m_actions.Action("AExit"));
    QMenu* tools = m_menuBar->addMenu(QStringLiteral("工具(&T)"));
    tools->addAction(m_actions.Action("ASet"));
    tools->addSeparator();
    m_glentaMenu = m_actions.Action("AGlenta");
    tools->addAction(m_glentaMenu);
    tools->addAction(m_actions.Action("ACombiner"));
    tools->addSeparator();
    tools->addAction(m_actions.Action("AAbout"));
    m_prevStep = m_menuBar->addAction(QStringLiteral("上一步(&P)"));
    m_nextStep = m_menuBar->addAction(QStringLiteral("下一步(&N)"));
    QAction* preview = m_menuBar->addAction(QStringLiteral("预览 !"));
    preview->setToolTip(QStringLiteral("预览"));
    connect(preview, &QAction::triggered, this, [this] { MakeBook(true); });
    // GoToStep sets both items again from the step it lands on, so the two lines before it only
    // matter at step 0, where no move happens and the next item is turned on.
    connect(m_prevStep, &QAction::triggered, this, [this] {
        const int step = CurrentStep();
        m_nextStep->setEnabled(true);
        if (step <= 1)
            m_prevStep->setEnabled(false);
        if (step > 0)
            GoToStep(step - 1);
    });
    // At step 3 no move happens: next is turned off and previous on; for steps 0 to 2, GoToStep
    // sets both again.
    connect(m_nextStep, &QAction::triggered, this, [this] {
        const int step = CurrentStep();
        m_prevStep->setEnabled(true);
        if (step >= 2)
            m_nextStep->setEnabled(false);
        if (step <= 2)
            GoToStep(step + 1);
    });
}

void TFrm_makermain::connectPageControl()
{
    // Only clicks on the tab bar reach PageControlChanged; GoToStep and the step menu items change
    // the tab without it. A click outside any tab gives -1 and is ignored.
    connect(PageControl1, &QTabWidget::tabBarClicked, this, [this](int step) {
        if (step >= 0)
            PageControlChanged(step);
    });
}

void TFrm_makermain::connectSteps()
{
    connect(m_stepType, &TStepType::typeClicked, this, &TFrm_makermain::Rad_makeTypeClick);
    connect(m_stepType, &TStepType::aboutRequested, m_actions.Action("AAbout"), &QAction::trigger);
    connect(m_stepMaterial, &TStepMaterial::materialChosen, this, &TFrm_makermain::OpenMaterial);
    connect(
        m_stepMaterial, &TStepMaterial::combineRequested, m_actions.Action("ACombiner"), &QAction::trigger);
    connect(m_stepMaterial, &TStepMaterial::pageShown, this, &TFrm_makermain::UpdatePageActions);
    // Follows the same rule as the Enter key in ListKey: nothing happens while AEdit is disabled.
    connect(m_stepMaterial, &TStepMaterial::editRequested, this, [this] {
        if (m_actions.Action("AEdit")->isEnabled())
            m_actions.Action("AEdit")->trigger();
    });
    connect(m_stepMaterial, &TStepMaterial::previewToggled, this, &TFrm_makermain::ShowPreviewWindow);
    // The preview follows the page in view only while it is shown; a hidden preview is left alone.
    connect(m_stepMaterial, &TStepMaterial::pictureShown, this, [this](const QString& path) {
        if (m_preview && m_preview->isVisible())
            m_preview->ShowPicture(path);
    });
    connect(m_stepFinish, &TStepFinish::makeRequested, m_actions.Action("AMake"), &QAction::trigger);
    // Key presses on the page list go through eventFilter to ListKey first.
    m_stepMaterial->List()->installEventFilter(this);
}

BookKind TFrm_makermain::CurrentKind() const
{
    // Index 1 is a comic; every other value is a novel.
    return m_bookTypeIndex == 1 ? BookKind::Comic : BookKind::Novel;
}

int TFrm_makermain::SelectedIndex() const
{
    return m_stepMaterial->SelectedIndex();
}

void TFrm_makermain::ApplyBookType()
{
    const bool novel = m_bookTypeIndex == 0;
    m_stepType->SetType(m_bookTypeIndex);
    m_stepMaterial->ApplyBookType(CurrentKind());
    m_stepBook->ApplyBookType(novel);
    // The Glenta menu item is shown only for novels, whose material is a text file.
    m_glentaMenu->setVisible(novel);
}

void TFrm_makermain::Rad_makeTypeClick(int id)
{
    // Clicking the type already chosen changes nothing and asks nothing.
    if (id == m_bookTypeIndex)
        return;
    // An empty list switches without asking. If the user answers No, the radio buttons are set
    // back to the old type and focused.
    if (!m_list.isEmpty()
        && AppMessageBox(QString::fromUtf8(kMsgTypeChangeAsk), kMbYesNo | kMbIconQuestion) != kIdYes) {
        m_stepType->SetType(m_bookTypeIndex);
        m_stepType->FocusType();
        return;
    }
    // A switch drops every page and the picture in view before the new type is applied;
    // ListChanged(-1) leaves nothing selected.
    m_list.ClearPageList();
    m_stepMaterial->ClearPicture();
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
    // The clamp keeps the index within the four tabs, and the step items are then enabled from the
    // tab actually shown.
    PageControl1->setCurrentIndex(std::clamp(step, 0, 3));
    m_prevStep->setEnabled(CurrentStep() > 0);
    m_nextStep->setEnabled(CurrentStep() < 3);
}

void TFrm_makermain::PageControlChanged(int step)
{
    // The find window belongs to the material step and is closed on any other tab; the preview is
    // closed on every change.
    if (m_find && step != 1)
        m_find->close();
    ClosePreviewWindow();
    TTocPanel* toc = m_stepMaterial->TocPanel();
    // On the material step the contents panel comes back only if it was left open.
    if (step != 1)
        toc->hide();
    else if (toc->isOpen())
        toc->show();
    m_prevStep->setEnabled(step > 0);
    m_nextStep->setEnabled(step < 3);
    // Entering any step after the first, with pages, redraws a template front cover with the book
    // step's current texts, and the inner covers when automatic. TMakerCovers skips a drawing
    // whose inputs and files are unchanged.
    if (step >= 1 && !m_list.isEmpty()) {
        if (m_covers.IsCoverFromTemplate(m_list))
            m_covers.MakeFrontCover(m_list, m_covers.CoverPicturePath, m_stepBook->CoverTexts());
        if (m_list.HasInsideFrontCover() && m_stepMaterial->AutoInnerCovers())
            m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, m_stepBook->Summary());
        // Entries 0 and 1 are the front and inside front covers, which may have just been redrawn,
        // so their view is shown again.
        const int selected = SelectedIndex();
        if (selected == 0 || selected == 1)
            m_stepMaterial->ShowSelectedPage();
    }
}

void TFrm_makermain::ListChanged(int select)
{
    m_stepMaterial->ListChanged(select);
}

void TFrm_makermain::UpdatePageActions()
{
    // The state of the list and the window is gathered into a context, and ComputePageActions
    // decides which actions are on.
    const int selected = SelectedIndex();
    PageActionContext context;
    context.selected = selected;
    context.bookKind = CurrentKind();
    context.autoInnerCovers = m_stepMaterial->AutoInnerCovers();
    // Material counts as present when the folder exists for a comic, or when the text file exists
    // for a novel.
    context.materialExists = CurrentKind() == BookKind::Comic
        ? NativeIsFolder(m_stepMaterial->MaterialFolder())
        : NativeIsFile(m_stepMaterial->MaterialText());
    context.step2Active = CurrentStep() == 1;
    context.pagePanelShown = m_stepMaterial->PagePanelShown();
    context.editorModified = m_stepMaterial->Editor()->document()->isModified();
    context.coverFromTemplate = m_covers.IsCoverFromTemplate(m_list);
    const PageActionEnabling e = ComputePageActions(m_list, context);
    // The cover is never a contents page of its own choosing.
    const bool isIndex = e.m_isindex && selected != 0;
    m_actions.ApplyEnabled({ { "AInsertPic", e.AInsertPic }, { "AInsertBlankPage", e.AInsertBlankPage },
        { "AInsertColorPage", e.AInsertColorPage }, { "m_isindex", isIndex },
        { "ARefreshCover", e.ARefreshCover }, { "ACover", e.ACover }, { "ACoverTemplate", e.ACoverTemplate },
        { "ACover2", e.ACover2 }, { "AShowIndex", e.AShowIndex }, { "AClearAllindex", e.AClearAllindex },
        { "AEmpty", e.AEmpty }, { "AReSetCover2", e.AReSetCover2 }, { "AMakeIndex", e.AMakeIndex },
        { "AReLoad", e.AReLoad }, { "AFind", e.AFind }, { "AFontText", e.AFontText },
        { "ASaveEditor", e.ASaveEditor }, { "AMoveFirst", e.AMoveFirst }, { "AMoveLast", e.AMoveLast },
        { "AMoveup", e.AMoveup }, { "AMoveDown", e.AMoveDown }, { "AEdit", e.AEdit },
        { "AEditWithApp", e.AEditWithApp }, { "ADeletePage", e.ADeletePage } });
    // The item shows the mark of the page in view, whichever way the mark last changed.
    const Tlistreco* record = m_list.GetPageRecord(selected);
    // With no selected page, the record is null and the item shows unchecked.
    m_actions.Action("m_isindex")->setChecked(record && record->isIndex);
}

void TFrm_makermain::OpenMaterial(const QString& path)
{
    // Paging or writing walks the list: it must not be cleared underneath.
    if (m_busy)
        return;
    // The path is made absolute and its kind decided before anything is asked or changed.
    const QString absolute = AbsoluteNativePath(path);
    const MaterialKind kind = MaterialKindOf(absolute);
    // Refused before anything changes: the list stays as it was.
    const AnsiString refusal = MaterialKindRefusal(kind, absolute);
    if (!refusal.isEmpty()) {
        TWindowPrompt().message(refusal);
        return;
    }
    // A folder makes a comic (type 1); a file makes a novel (type 0).
    const int type = kind == MaterialKind::Folder ? 1 : 0;
    // Asked before anything changes, so that No keeps the list, the fields and the type together.
    if (!m_list.isEmpty()) {
        // The question differs when the new material also changes the book type.
        const char* question = type != m_bookTypeIndex ? kMsgTypeChangeAsk : kMsgReloadAsk;
        if (AppMessageBox(QString::fromUtf8(question), kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
    }
    // MaterialTitle is handed the old material path, which is read here before the new one
    // replaces it below.
    m_stepBook->SetTitle(FromAnsi(MaterialTitle(ToAnsi(m_stepBook->Title()),
        kind == MaterialKind::Folder ? m_stepMaterial->MaterialFolder() : m_stepMaterial->MaterialText(),
        absolute)));
    // A type change clears the list before the steps are switched to the new type.
    if (type != m_bookTypeIndex) {
        m_list.ClearPageList();
        m_bookTypeIndex = type;
        ApplyBookType();
    }
    if (type == 1)
        m_stepMaterial->SetMaterialFolder(absolute);
    else
        m_stepMaterial->SetMaterialText(absolute);
    // The material step is brought up before loading, so the progress and the pages appear on it.
    GoToStep(1);
    // A new material is a new book: the summary of the last one must not reach its covers. It
    // comes back when the material gives no pages, as nothing replaced it then.
    const QString summary = FromAnsi(m_stepBook->Summary());
    m_stepBook->SetSummary(QString());
    // ReloadMaterial is true only when pages were made; only then is the path logged.
    if (ReloadMaterial())
        ReportPathToTestLog("TAVIO_MAKER_IMPORT_LOG", absolute);
    else
        m_stepBook->SetSummary(summary);
    // The page panel is shown whatever the load gave.
    m_stepMaterial->ShowPagePanel();
}

bool TFrm_makermain::AReLoadExecute()
{
    if (m_busy)
        return false;
    // The question is asked only when pages would be lost; No returns false with the list
    // untouched.
    if (!m_list.isEmpty()
        && AppMessageBox(QString::fromUtf8(kMsgReloadAsk), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    return ReloadMaterial();
}

// keepChosenCover true, passed by the font and text action, keeps a picked non-template cover
// picture through the reload instead of drawing the template cover again.
bool TFrm_makermain::ReloadMaterial(bool keepChosenCover)
{
    if (m_busy)
        return false;
    // The guard is set before any return, so every exit clears m_busy and offers the hand-offs
    // kept meanwhile.
    BusyGuard busy(m_busy, [this] { OfferKeptHandOffsLater(); });
    TWindowPrompt prompt;
    bool ok = false;
    // The summary and the inner-cover choice are read once here, and the cover worker gets copies
    // of them.
    const AnsiString summary = m_stepBook->Summary();
    const bool autoInner = m_stepMaterial->AutoInnerCovers();
    // Dropped first, so a failed reload does not hand the last book's compressed pages to
    // MakeBook.
    m_compressedTexts.reset();
    if (CurrentKind() == BookKind::Comic) {
        const QString folder = m_stepMaterial->MaterialFolder();
        // A missing folder is reported with %s replaced by its display path, and the return comes
        // before the list is cleared, so the old pages stay.
        if (!NativeIsFolder(folder)) {
            AnsiString text = A(kMsgFolderMissing);
            text.replace("%s", ToAnsi(DisplayPath(folder)));
            prompt.message(text);
            return false;
        }
        const PictureFolderScan scan = ScanPictureFolder(folder);
        const QStringList& pictures = scan.pictures;
        // Named in the book-made report; with no picture at all, at once.
        m_leftOutPictures = scan.leftOut;
        if (pictures.isEmpty() && !scan.leftOut.isEmpty())
            prompt.message(LeftOutFilesText(scan.leftOut));
        // The old pages go only after the folder is known to exist.
        m_list.ClearPageList();
        CoverPictures inner;
        if (!pictures.isEmpty()) {
            // The first picture of the folder becomes the front cover picture.
            m_covers.SetCoverPicture(pictures.first());
            // The inner covers are drawn into a scratch list only to write their files. Their
            // paths reach BuildPictureList only when drawing succeeded with automatic inner covers
            // on; otherwise they stay empty and the last argument is false.
            TPageList scratch;
            if (autoInner && m_covers.MakeInnerCovers(scratch, m_covers.InnerCoverPicturePath, summary)) {
                inner.insideFront = m_covers.InsideFrontFile();
                inner.insideBack = m_covers.InsideBackFile();
            }
        }
        BuildPictureList(m_list, pictures, inner, !inner.insideFront.isEmpty());
        // An empty folder gives an empty list and false.
        ok = !pictures.isEmpty();
    } else {
        m_leftOutPictures.clear();
        const QString text = m_stepMaterial->MaterialText();
        const AnsiString loading = A("《") + ToAnsi(ExtractFileTitle(text)) + A("》，正在装入素材...");
        TPageList coverList;
        // Settings are read again so paging uses the page format as last saved. A format problem
        // returns before the list is touched.
        LoadSettings(kGroupMaker);
        const AnsiString problem = MakerPageFormatProblem(TavioSet);
        if (!problem.isEmpty()) {
            prompt.progress(loading);
            prompt.closeProgress();
            prompt.message(problem);
            return false;
        }
        // The grid is kept for SetEditorFont after the import.
        m_grid = MakerPagingGrid();
        // The text pages on a worker, and a template cover is drawn on another, into a copy of
        // the covers that takes their place once drawn, while this thread draws the notice and
        // the step it opens: drawn one after the other, they held the paging up.
        TPagingJob paging(text, m_grid, m_stepMaterial->ParaRule());
        const Tlistreco* cover = m_list.GetPageRecord(0);
        // A picked cover is kept only when it is asked for, entry 0 is a cover picture not from a
        // template, and its file still exists.
        const bool chosenCover = keepChosenCover && cover && cover->pageType == kPageCover
            && cover->isPicture() && !m_covers.IsCoverFromTemplate(m_list)
            && QFileInfo(cover->filePath).isFile();
        // A copy, because m_list is rebuilt by the import below.
        const Tlistreco chosen = chosenCover ? *cover : Tlistreco();
        std::optional<TMakerCovers> drawing;
        std::future<bool> drawn;
        if (!chosenCover) {
            // The worker draws into a copy of m_covers and into coverList, both captured by
            // reference. This thread leaves m_covers alone until get() has returned, then takes
            // the copy over, together with its record of the last drawing.
            drawing.emplace(m_covers);
            drawn = std::async(std::launch::async,
                [&drawing, &coverList, name = TavioSet.recentCovertemplateName,
                    texts = m_stepBook->CoverTexts(), summary, autoInner] {
                    return drawing->MakeCoverPage(coverList, name, texts, summary, autoInner);
                });
        }
        prompt.progress(loading);
        CoverPictures covers;
        if (chosenCover) {
            // The inner covers follow the picture they were made from, as the cover action left it.
            covers.front = chosen.filePath;
            // The picked picture goes straight in as the cover entry, and only the inner covers
            // are drawn again, here on this thread.
            coverList.AddPageRecord(chosen.filePath, kPageCover);
            if (autoInner && !m_covers.MakeInnerCovers(coverList, m_covers.InnerCoverPicturePath, summary))
                prompt.message(A(kMsgCoverError));
        } else {
            const bool coverMade = drawn.get();
            m_covers = std::move(*drawing);
            // A failed drawing that still put a cover into coverList gives no message, since
            // MakeFrontCover falls back to a plain cover.
            if (!coverMade && coverList.isEmpty())
                prompt.message(A(kMsgCoverError));
            if (!coverList.isEmpty())
                covers.front = m_covers.FrontCoverFile();
        }
        // The inner cover files are passed on only when the cover drawing put an inside front
        // cover into coverList.
        if (coverList.HasInsideFrontCover()) {
            covers.insideFront = m_covers.InsideFrontFile();
            covers.insideBack = m_covers.InsideBackFile();
        }
        BuildOptions options;
        options.autoIndex = m_stepMaterial->AutoMakeIndex();
        // Automatic inner covers go into the build only when their files exist.
        options.autoInnerCovers = !covers.insideFront.isEmpty();
        options.tocFromSettings = true;
        // ImportNovel fills m_list from the text, using the paging job begun above and reporting
        // its notices in the progress pop-up.
        const NovelImportResult imported = ImportNovel(
            text, MakerWorkFolder(), m_grid, m_stepMaterial->ParaRule(), covers, options, m_list,
            [&prompt](const AnsiString& notice) { prompt.progress(notice); }, &paging);
        // Kept for MakeBook, which hands them to the writer.
        m_compressedTexts = paging.compressedPages();
        prompt.closeProgress();
        SetEditorFont();
        // The text actually paged: a Word document or a web page shows its converted copy.
        if (imported.textPath != text)
            m_stepMaterial->SetMaterialText(imported.textPath);
        // The rebuilt entry 0 takes back the picture type the picked cover had, such as the GIF or
        // JPEG type set by the cover action.
        if (chosenCover && !m_list.isEmpty())
            m_list.GetPageRecord(0)->imagetype = chosen.imagetype;
        if (imported.convertFailed)
            prompt.message(A(kMsgConvertFailed));
        else if (imported.notText)
            prompt.message(MaterialMessage(kMsgNotText, text));
        // Success means at least one page was made.
        ok = imported.pages > 0;
    }
    // Entry 0 is selected, or nothing when the list is empty.
    ListChanged(m_list.isEmpty() ? -1 : 0);
    return ok;
}

bool TFrm_makermain::MakeBook(bool preview)
{
    if (m_busy)
        return false;
    // Writing walks the list, so the guard keeps reloads, hand-offs and closing away until it
    // returns.
    BusyGuard busy(m_busy, [this] { OfferKeptHandOffsLater(); });
    BookWriteInput input;
    // The input is filled in order: the maker settings, then each step's fields, then what the
    // window itself knows.
    ApplyMakerSettings(input, TavioSet);
    m_stepType->FillInput(input);
    m_stepMaterial->FillInput(input);
    m_stepBook->FillInput(input);
    m_stepFinish->FillInput(input);
    input.bookKind = CurrentKind();
    input.grid = MakerPagingGrid();
    input.compressedTexts = m_compressedTexts;
    input.templatePath = GetAppFolder() + QStringLiteral("Corvane.dll");
    input.previewPath = MakerWorkFolder() + QStringLiteral("Preview.pfq");
    input.workCopyList = MakerWorkCopyList();
    input.batch = m_batch;
    // Left-out pictures come from the last folder scan and are passed only for comics.
    if (input.bookKind == BookKind::Comic)
        input.leftOutFiles = m_leftOutPictures;
    // The covers carry the fields as they stand now, not as they stood when the material came in.
    if (!m_list.isEmpty() && m_covers.IsCoverFromTemplate(m_list))
        m_covers.MakeFrontCover(m_list, m_covers.CoverPicturePath, m_stepBook->CoverTexts());
    // The inner covers use the summary the book step just put into the input.
    if (m_list.HasInsideFrontCover() && m_stepMaterial->AutoInnerCovers())
        m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, input.summary);
    TWindowPrompt prompt;
    // The window takes no input while the book is written and is enabled again before the list is
    // refreshed.
    setEnabled(false);
    const BookWriteResult written = WriteBookFile(m_list, input, preview, prompt);
    setEnabled(true);
    ListChanged(SelectedIndex());
    // On failure the writer says which field to show: the title on step 3, or the page tab on step
    // 2.
    if (written.status != BookWriteResult::Written) {
        if (written.focus == BookWriteResult::BookTitle) {
            GoToStep(2);
            m_stepBook->FocusTitle();
        } else if (written.focus == BookWriteResult::PageTab) {
            GoToStep(1);
        }
        return false;
    }
    // A returned project name becomes the window's project for later saves.
    if (!written.projectName.isEmpty())
        m_projectName = FromAnsi(written.projectName);
    // The writer either opens the book at once or gives a report. From the report the user can
    // open the book or its folder.
    if (written.openBook) {
        OpenMadeBook(written.targetPath);
    } else if (!written.report.isEmpty()) {
        TFrm_query query(FromAnsi(written.report), this);
        query.exec();
        if (query.choice() == TFrm_query::OpenBook)
            OpenMadeBook(written.targetPath);
        else if (query.choice() == TFrm_query::OpenFolder)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(written.targetPath).absolutePath()));
    }
    return true;
}

bool TFrm_makermain::ListenForHandOffs()
{
    // The server is made and connected once; later calls only listen again, and the result of
    // listen is returned.
    if (!m_handOff) {
        m_handOff = new HandOffServer(this);
        connect(m_handOff, &HandOffServer::copyDataReceived, this, &TFrm_makermain::HandOffReceived);
        connect(m_handOff, &HandOffServer::closeRequested, this, [this] { close(); });
    }
    return m_handOff->listen(2);
}

// Brings the window forward for every hand-off, even one that is then kept for later.
void TFrm_makermain::HandOffReceived(int code, const AnsiString& text)
{
    // Only the minimized flag is cleared, so a maximized state survives.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // A box the window waits for stays above it: raised under it, the box takes no click, and
    // the window looks frozen. The progress pop-up of the work stays above it too.
    if (QWidget* progress = InfoWindow(); progress && progress->isVisible())
        progress->raise();
    const std::vector<QWidget*> boxes = ModalChain(this);
    for (QWidget* box : boxes)
        box->raise();
    if (!boxes.empty())
        boxes.back()->activateWindow();
    // The list must not change under the work, nor behind a box the user is answering; the file
    // is kept and offered once both are done, as a file handed over at any other time is.
    if (m_busy || FindModalForm()) {
        m_keptHandOffs.emplace_back(code, text);
        return;
    }
    // An empty path counts as not existing, and DecideHandOff chooses from the code, the path and
    // the current material.
    const QString path = PathFromAnsiForm(text);
    HandOffContext context;
    context.materialText = m_stepMaterial->MaterialText();
    context.materialFolder = m_stepMaterial->MaterialFolder();
    context.listEmpty = m_list.isEmpty();
    switch (DecideHandOff(code, path, !path.isEmpty() && NativeExists(path), context)) {
    case HandOffAction::OpenMaterial:
        OpenMaterial(path);
        break;
    // The reload happens only on an explicit Yes.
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

// Queued, so the offer runs after the current work has fully returned, for example after
// MakeBook's guard and its caller are done.
void TFrm_makermain::OfferKeptHandOffsLater()
{
    if (!m_keptHandOffs.empty())
        QMetaObject::invokeMethod(this, &TFrm_makermain::OfferKeptHandOffs, Qt::QueuedConnection);
}

void TFrm_makermain::OfferKeptHandOffs()
{
    // Checked again, since the window may be busy, closing or behind a box by the time the queued
    // call runs.
    if (m_busy || m_closing || FindModalForm())
        return;
    // In the order they came; one that finds the window busy again is kept again.
    const auto kept = std::exchange(m_keptHandOffs, {});
    for (const auto& [code, text] : kept)
        HandOffReceived(code, text);
}

bool TFrm_makermain::event(QEvent* event)
{
    // The last box over the window has closed.
    if (event->type() == QEvent::WindowUnblocked)
        OfferKeptHandOffsLater();
    return TFrm_SkinTemp::event(event);
}

// The picture's file dialog opens in the program's Cover folder; an empty name means the dialog
// was cancelled.
void TFrm_makermain::ACoverExecute()
{
    ClosePreviewWindow();
    const QString file = AskOpenFileName(
        this, QStringLiteral("封面图片"), GetAppFolder() + QStringLiteral("Cover/"), kPictureFilter);
    if (file.isEmpty())
        return;
    // On failure the message is shown, and entry 0 is selected either way.
    if (!m_covers.ChooseCoverPicture(m_list, file, m_stepBook->Summary(), m_stepMaterial->AutoInnerCovers()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(0);
}

// The dialog opens with the book's texts. The template whose name matches the current cover
// picture's file title is selected, and the last match wins.
void TFrm_makermain::ACoverTemplateExecute()
{
    ClosePreviewWindow();
    const FrontCoverTexts texts = m_stepBook->CoverTexts();
    TFrm_CoverTemplate dialog(this);
    dialog.LoadTemplateList(GetAppFolder() + QStringLiteral("Cover/"));
    dialog.Edt_title->setText(FromAnsi(texts.title));
    dialog.edt_writer->setText(FromAnsi(texts.writer));
    dialog.Edt_maker->setText(FromAnsi(texts.maker));
    if (!m_covers.CoverPicturePath.isEmpty()) {
        const QString name = ExtractFileTitle(m_covers.CoverPicturePath);
        for (int i = 0; i < dialog.TemplateCount(); ++i)
            if (CoverTemplateName(dialog.Template(i)->PicturePath) == name)
                dialog.SelectTemplate(i);
    }
    // Accepting without a template selected changes nothing.
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedTemplate()) {
        m_covers.SetCoverPicture(dialog.SelectedPicturePath());
        m_stepBook->SetCoverTexts(
            dialog.Edt_title->text(), dialog.edt_writer->text(), dialog.Edt_maker->text());
        // ReloadMaterial draws the next template cover from this name, so it is saved at once.
        TavioSet.recentCovertemplateName = ToAnsi(ExtractFileTitle(m_covers.CoverPicturePath));
        SaveSettings(kGroupMaker);
        // Our own copy of the dialog's cover: temp/Taviocover.jpg is shared by every program.
        QFile::remove(m_covers.FrontCoverFile());
        if (QFile::copy(CoverOutputPath(), m_covers.FrontCoverFile()))
            TMakerCovers::SetFirstPagePicture(m_list, m_covers.FrontCoverFile());
        QFile::remove(CoverOutputPath());
        if (m_stepMaterial->AutoInnerCovers())
            m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, m_stepBook->Summary());
    }
    ListChanged(0);
}

void TFrm_makermain::ACover2Execute()
{
    ClosePreviewWindow();
    // The designer works in this process's folder and starts from the current inner cover picture,
    // summary and title.
    TFrm_cover2 dialog(MakerWorkFolder(), m_covers.CoverPicturePath, this);
    dialog.SetCoverImage(m_covers.InnerCoverPicturePath);
    dialog.Memo1->setPlainText(FromAnsi(m_stepBook->Summary()));
    dialog.Edt_title->setText(FromAnsi(m_covers.InnerCoverTitle));
    dialog.Edt_coverimage->setText(m_covers.InnerCoverPicturePath);
    dialog.Edt_coverimage->end(false);
    // The box is ticked when the inner picture is the front cover picture, compared without regard
    // to case.
    dialog.chk_useCoverImage->setChecked(
        m_covers.InnerCoverPicturePath.compare(m_covers.CoverPicturePath, Qt::CaseInsensitive) == 0);
    // On acceptance the summary goes back to the book step, both inner covers are placed, and
    // entry 1 is selected.
    if (dialog.exec() == QDialog::Accepted) {
        m_stepBook->SetSummary(dialog.Memo1->toPlainText());
        m_covers.InnerCoverTitle = ToAnsi(dialog.Edt_title->text());
        m_covers.PlaceInsideFrontCover(m_list);
        m_covers.PlaceInsideBackCover(m_list);
        m_covers.InnerCoverPicturePath = dialog.PicturePath();
        ListChanged(1);
    }
}

void TFrm_makermain::ARefreshCoverExecute()
{
    // A refresh that fails shows the message; entry 0 is selected either way.
    if (!m_covers.RefreshCover(
            m_list, m_stepBook->CoverTexts(), m_stepBook->Summary(), m_stepMaterial->AutoInnerCovers()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(0);
}

void TFrm_makermain::AReSetCover2Execute()
{
    // With automatic inner covers off, nothing is drawn and entry 1 is only selected.
    if (m_stepMaterial->AutoInnerCovers()
        && !m_covers.MakeInnerCovers(m_list, m_covers.InnerCoverPicturePath, m_stepBook->Summary()))
        ShowMessage(QString::fromUtf8(kMsgCoverError));
    ListChanged(1);
}

void TFrm_makermain::AEditExecute()
{
    // Only picture pages have an editor here: inner covers open the designer, and a template front
    // cover opens the template dialog. Any other picture does nothing.
    const int index = SelectedIndex();
    const Tlistreco* record = m_list.GetPageRecord(index);
    if (!record || !record->isPicture())
        return;
    if (record->isInnerCover()) {
        const bool back = record->pageType == kPageInsideBack;
        ACover2Execute();
        // The inside back cover stays in view after the designer.
        if (back)
            ListChanged(m_list.count() - 1);
    } else if (record->pageType == kPageCover && m_covers.IsCoverFromTemplate(m_list)) {
        ACoverTemplateExecute();
    }
}

void TFrm_makermain::AInsertPicExecute()
{
    // The insert is checked before the file dialog, so a refused place asks for no files.
    const int index = std::max(0, SelectedIndex());
    if (!m_list.CanInsertAt(index)) {
        ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
        return;
    }
    const QStringList files = AskOpenFileNames(
        this, QStringLiteral("插入图片(按住Shift或者Ctrl健可以一次选择多个文件)"), QString(), kPictureFilter);
    if (files.isEmpty())
        return;
    m_list.InsertPictures(index, files);
    ListChanged(index);
}

void TFrm_makermain::AInsertColorPageExecute()
{
    const int index = std::max(0, SelectedIndex());
    if (!m_list.CanInsertAt(index)) {
        ShowMessage(FromAnsi(A(kMsgNoInsertBeforeInsideFront)));
        return;
    }
    // The dialog starts at the colour last chosen; cancelling gives an invalid colour and nothing
    // happens.
    const QColor colour = QColorDialog::getColor(m_lastPageColour, this, QStringLiteral("插入颜色纸"));
    if (!colour.isValid())
        return;
    m_lastPageColour = colour;
    // The mask drops the alpha byte, so 0xFF336699 gives 0x336699. The page size comes from the
    // settings, at least 1 by 1 pixel.
    const QString file = MakeColorPage(MakerWorkFolder(), colour.rgb() & 0xFFFFFF,
        std::max(1, int(TavioSet.MakerPW)), std::max(1, int(TavioSet.MakerPH)));
    if (file.isEmpty()) {
        ShowMessage(FromAnsi(A(kMsgColorPageFailed)));
        return;
    }
    // The new record's index is selected.
    ListChanged(m_list.InsertColorPageRecord(index, file));
}

void TFrm_makermain::ADeletePageExecute()
{
    const int index = SelectedIndex();
    // A refused delete keeps the list and the selection as they were.
    if (!m_list.DeletePage(index)) {
        ShowMessage(FromAnsi(A(kMsgCannotDelete)));
        return;
    }
    ListChanged(index);
}

void TFrm_makermain::AEditWithAppExecute()
{
    const Tlistreco* record = m_list.GetPageRecord(SelectedIndex());
    if (record && record->isPicture())
        EditPictureWithApp(FromAnsi(TavioSet.MakerOtherEditor), record->filePath);
}

void TFrm_makermain::AFindExecute()
{
    // The find window is made once and reused. It reads the selection through a callback, and a
    // hit selects its page and then the byte range in the editor, but only when the page could be
    // selected.
    if (!m_find) {
        m_find = new TFrm_find(m_list, this);
        m_find->SelectedIndex = [this] { return SelectedIndex(); };
        m_find->ShowHit = [this](int page, qsizetype pos, qsizetype length) {
            if (m_stepMaterial->SelectEntry(page))
                m_stepMaterial->Editor()->SelectBytes(pos, length);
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
    // Made once; closing it by hand unticks the preview box on the material step.
    if (!m_preview) {
        m_preview = new Tfrm_preview(this);
        connect(m_preview, &Tfrm_preview::closed, this, [this] { m_stepMaterial->SetPreviewChecked(false); });
    }
    QWidget* list = m_stepMaterial->List();
    // Placed 30 pixels right of the page list's right edge, level with the top of the window
    // frame.
    const QPoint listRight = list->mapToGlobal(QPoint(list->width(), 0));
    m_preview->move(listRight.x() + 30, frameGeometry().top());
    m_preview->show();
    const Tlistreco* record = m_list.GetPageRecord(SelectedIndex());
    if (record && record->isPicture())
        m_preview->ShowPicture(record->filePath);
}

void TFrm_makermain::ClosePreviewWindow()
{
    if (m_preview && m_preview->isVisible())
        m_preview->close();
}

// The lines per page come from the grid the last novel load set; the characters per line come from
// the page format.
void TFrm_makermain::SetEditorFont()
{
    TPageEditor* editor = m_stepMaterial->Editor();
    editor->setFont(EditorFontFor(TavioSet, m_stepMaterial->ActualFont()));
    TPageFormatReco pf;
    GetMakerPageFormat(pf);
    editor->SetGrid(m_grid.linesPerPage, CalcCharsPerLine(pf).count);
}

// After a change of font or text, a non-empty list is reloaded while keeping a picked cover
// picture.
void TFrm_makermain::AFontTextExecute()
{
    ::AFontTextExecute(this, !m_list.isEmpty(), [this] { ReloadMaterial(true); });
}

bool TFrm_makermain::SaveProjectTo(const QString& path)
{
    // The project holds a pointer to m_list, the fields of the book and material steps, and the
    // save folder.
    ProjectData data;
    data.list = &m_list;
    m_stepBook->FillProject(data);
    m_stepMaterial->FillProject(data);
    data.savePath = AnsiPathText(m_stepFinish->SaveFolder());
    if (!SaveProject(path, data)) {
        ShowMessage(FromAnsi(A(kMsgProjectSaveError)));
        return false;
    }
    return true;
}
bool TFrm_makermain::ASaveasExecute()
{
    // The dialog opens in the current project's folder, and a name without a suffix gets ".lhp".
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
    // The caption is set from the project name even when the dialog was cancelled.
    setWindowTitle(ProjectCaption(m_projectName));
    SetSkinCaption(ProjectCaption(m_projectName));
    return saved;
}

bool TFrm_makermain::ASaveExecute()
{
    // A project never saved goes through save-as.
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
        // Cancel, or a closed box, keeps everything.
        return;
    }
    ClearProject();
}

void TFrm_makermain::ClearProject()
{
    // The edits that show the maker's own settings, not the book's: the maker's name, the paper,
    // the wallpaper and the save folder stay, so that a book can be made right after.
    static const QStringList kSettingEdits { QStringLiteral("Edt_maker"), QStringLiteral("Edt_paper"),
        QStringLiteral("edt_wallpaper"), QStringLiteral("edt_savepath") };
    // Only this window's own controls: the find, picture and music windows are children too.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // Spin boxes and editable combo boxes keep their own inner line edits, which are skipped
        // here with the setting edits.
        if (edit->window() != this || qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
            || qobject_cast<QComboBox*>(edit->parentWidget()) || kSettingEdits.contains(edit->objectName()))
            continue;
        edit->clear();
    }
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>()) {
        // Memos whose names start with "mem_tip", in any case, keep their text.
        if (memo->window() != this
            || memo->objectName().startsWith(QStringLiteral("mem_tip"), Qt::CaseInsensitive))
            continue;
        memo->clear();
    }
    // The page texts survive ClearPageList.
    const QList<AnsiString> texts = m_list.PageTexts;
    m_list.ClearPageList();
    m_list.PageTexts = texts;
    for (QListWidget* list : findChildren<QListWidget*>())
        if (list->window() == this)
            list->clear();
    m_stepBook->ClearMusic();
    // The material goes with its edit: "重装" has nothing to reload.
    m_stepMaterial->SetMaterialText(QString());
    m_stepMaterial->SetMaterialFolder(QString());
    m_covers.InnerCoverTitle.clear();
    m_stepMaterial->ClearPicture();
    ListChanged(-1);
}

bool TFrm_makermain::ListKey(QKeyEvent* key)
{
    // A key bound to an action is consumed even when that action is disabled, so it does nothing
    // else in the list.
    const auto run = [this](const char* name) {
        QAction* action = m_actions.Action(name);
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
        // Space toggles the mark only from entry 1 on; on the cover, or with no selection, it is
        // swallowed.
        if (SelectedIndex() >= 1)
            return run("m_isindex");
        return true;
    case Qt::Key_Delete:
        return run("ADeletePage");
    case Qt::Key_F5:
        return run("ARefreshCover");
    // Other keys return false and reach the list as usual.
    default:
        return false;
    }
}

bool TFrm_makermain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only key presses on the page list are handled here; everything else goes to the base
        // filter.
        if (watched == m_stepMaterial->List() && ListKey(key))
            return true;
    }
    return TFrm_SkinTemp::eventFilter(watched, event);
}

void TFrm_makermain::StoreMakerUiSettings()
{
    TavioSet.MakerBookType = m_bookTypeIndex;
    m_stepMaterial->StoreSettings();
    m_stepBook->StoreSettings();
    m_stepFinish->StoreSettings();
}

bool TFrm_makermain::FormCloseQuery()
{
    // No close while a load or a write is running.
    if (m_busy)
        return false;
    // Batch runs and a system shutdown close without asking.
    return m_batch || TavioApplication::SessionEnding()
        || AppMessageBox(QStringLiteral("要关闭 Bindra 吗？ "), kMbYesNo | kMbIconQuestion) == kIdYes;
}

void TFrm_makermain::closeEvent(QCloseEvent* event)
{
    // Once m_closing is set, a later close skips both the question and the cleanup below.
    if (!m_closing && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The skinned form records its state and size here.
    TFrm_SkinTemp::closeEvent(event);
    // The base class may still refuse the close; then nothing is removed or stored.
    if (!event->isAccepted() || m_closing)
        return;
    m_closing = true;
    // Only this process's work: its own folder in temp/, never another maker's files.
    RemoveMakerWorkFolder();
    // Batch runs leave the stored window size and step settings alone, but the maker group is
    // still saved.
    if (!m_batch) {
        TavioSet.MakerFormState = quint8(SavedWindowState());
        TavioSet.MakerFormWidth = SavedWidth();
        TavioSet.MakerFormHeight = SavedHeight();
        StoreMakerUiSettings();
    }
    SaveSettings(kGroupMaker);
}
