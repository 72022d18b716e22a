/*
 * Builds the text tool's main window and its small dialogs, and wires menus, toolbar and the
 * search panel to the editing rules. Every whole-text tool reads the editor's plain text, runs a
 * function on it and puts the result back through replaceEditorText as one undoable step. The
 * editor holds LF-only text because loading, pasting and the tools all go through EditorLineForm
 * or join with LF. The status line shows the caret position and a cached GBK byte count that edits
 * mark stale and a timer or the next refresh recounts. Opening, closing and handing the file to
 * the maker program first pass through AskSaveQuestion, and saving refuses text GBK cannot hold.
 */
#include "tmain.h"

#include "filenames.h"
#include "frminfo.h"
#include "frminput.h"
#include "guiinit.h"
#include "icombinetext.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "textlines.h"
#include "textutils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tools join lines with LF alone, the form EditorLineForm gives the editor, so their output
// needs no further conversion.
const QString kLineEnd = QStringLiteral("\n");

// Up to this many characters the byte count is redone on every edit (well under a millisecond).
constexpr int kRecountAtOnceChars = 256 * 1024;

QPushButton* MakeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Enter in the find box must search, not press a button of the dialog-based window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The about box: program name, version, and the maker's web address.
class TFrm_TextAbout : public TFrm_SkinDlgTemp
{
public:
    // Shows the tool's display name in a larger bold font, its version, and a flat button that
    // opens the home page; with no address the button shows a dash and is disabled.
    explicit TFrm_TextAbout(QWidget* parent)
        : TFrm_SkinDlgTemp(parent)
    {
        setWindowTitle(QStringLiteral("关于"));
        SetSkinCaption(QStringLiteral("关于"));
        auto* layout = new QVBoxLayout(NcSkinpanel());
        auto* name
            = new QLabel(FromAnsi(AnsiString(ProgramTable[kProgramTextTool].DisplayName)), NcSkinpanel());
        // Plain text format keeps the name and version from being read as rich text.
        name->setTextFormat(Qt::PlainText);
        QFont big = name->font();
        big.setPointSize(big.pointSize() + 4);
        big.setBold(true);
        name->setFont(big);
        auto* version = new QLabel(
            QStringLiteral("版本:") + FromAnsi(ReadProgramVersion(kProgramTextTool)), NcSkinpanel());
        version->setTextFormat(Qt::PlainText);
        const QUrl home = HomePageUrl();
        auto* link = new QPushButton(home.isEmpty() ? QStringLiteral("-") : home.toString(), NcSkinpanel());
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setEnabled(!home.isEmpty());
        auto* ok = new QPushButton(QStringLiteral("确定"), NcSkinpanel());
        layout->addWidget(name);
        layout->addWidget(version);
        layout->addWidget(link);
        layout->addWidget(ok, 0, Qt::AlignRight);
        connect(link, &QPushButton::clicked, this, [] { OpenHomePage(); });
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// Shared by the open and insert-file dialogs, so both accept the same extensions.
QString TexterOpenFilter()
{
    return QtFileFilter(QStringLiteral("*.txt;*.html;*.htm;*.asp|*.txt;*.html;*.htm;*.asp"));
}

TTextEditor::TTextEditor(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

// Paste and drop insert only the text form, with every line end made LF, so pasted CR LF does not
// break the LF-only text; a source without text inserts nothing.
void TTextEditor::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        textCursor().insertText(EditorLineForm(source->text()));
}

// Asks where merged text goes; the last line is preselected, and the only button is OK.
Tfrm_Insertquery::Tfrm_Insertquery(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Tfrm_Insertquery"));
    setWindowTitle(QStringLiteral("提示"));
    SetSkinCaption(QStringLiteral("提示"));
    auto* layout = new QVBoxLayout(NcSkinpanel());
    auto* group = new QGroupBox(QStringLiteral("插入到当前文本的"), NcSkinpanel());
    auto* groupLayout = new QVBoxLayout(group);
    rb_last = new QRadioButton(QStringLiteral("最后一行"), group);
    rb_current = new QRadioButton(QStringLiteral("当前行"), group);
    rb_first = new QRadioButton(QStringLiteral("最前一行"), group);
    rb_last->setChecked(true);
    groupLayout->addWidget(rb_last);
    groupLayout->addWidget(rb_current);
    groupLayout->addWidget(rb_first);
    Btn_ok = new QPushButton(QStringLiteral("确定"), NcSkinpanel());
    layout->addWidget(group);
    layout->addWidget(Btn_ok, 0, Qt::AlignRight);
    connect(Btn_ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Any way of closing the dialog still yields the checked place; with neither of the other two
// checked the answer is the last line.
TextLineTools::InsertPlace Tfrm_Insertquery::Place() const
{
    if (rb_current->isChecked())
        return TextLineTools::InsertPlace::AfterCurrentLine;
    if (rb_first->isChecked())
        return TextLineTools::InsertPlace::FirstLine;
    return TextLineTools::InsertPlace::LastLine;
}

// The spin box uses the same bounds IndentLines clamps to and starts at the default indent.
TFrm_inputSpace::TFrm_inputSpace(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("TFrm_inputSpace"));
    setWindowTitle(QStringLiteral("输入"));
    SetSkinCaption(QStringLiteral("输入"));
    auto* layout = new QVBoxLayout(NcSkinpanel());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("要插入几个空格？"), NcSkinpanel()));
    spin_count = new QSpinBox(NcSkinpanel());
    spin_count->setRange(TextLineTools::kMinIndent, TextLineTools::kMaxIndent);
    spin_count->setValue(TextLineTools::kDefaultIndent);
    row->addWidget(spin_count);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_ok = new QPushButton(QStringLiteral("确定"), NcSkinpanel());
    Btn_cancel = new QPushButton(QStringLiteral("取消"), NcSkinpanel());
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    layout->addLayout(buttons);
    connect(Btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Textermain::TFrm_Textermain(QWidget* parent)
    : TFrm_SkinTemp(parent)
{
    FormCreate();
}

TFrm_Textermain::~TFrm_Textermain() = default;

// Order matters: the actions must exist before the menus and the search panel read them, and
// connectEditor creates the recount timer that loading and status refreshes use. Clearing the
// modified flag at the end drops any change left by building.
void TFrm_Textermain::FormCreate()
{
    setObjectName(QStringLiteral("TFrm_Textermain"));
    setWindowTitle(ProgramName(kProgramTextTool));
    CreateDataFolders();
    setMinimumSize(300, 200);
    resize(700, 550 + 24);

    // The three dialog steps are stored in members that the handlers call; cancelling the indent
    // dialog gives no value, and the insert step reports whether the dialog was accepted.
    AskIndentCount = [this]() -> std::optional<int> {
        TFrm_inputSpace dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.spin_count->value();
    };
    AskInsertPlace = [this] {
        Tfrm_Insertquery dialog(this);
        dialog.exec();
        return dialog.Place();
    };
    RunInsertDialog = [](Tfrm_Combinermain& dialog) { return dialog.exec() == QDialog::Accepted; };

    buildActions();

    Editor = new TTextEditor(NcSkinpanel());
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setFont(QFont(QStringLiteral("宋体"), 11));
    Editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);

    buildMenus();

    auto* holder = new QWidget(NcSkinpanel());
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(MainMenu);
    holderLayout->addWidget(ToolBar1);
    holderLayout->addWidget(buildSearchPanel());
    holderLayout->addWidget(Editor, 1);
    AddClientWidget(holder);

    connectEditor();
    Editor->document()->setModified(false);
    updateCaption();
    UpdateStatus();
}

void TFrm_Textermain::buildActions()
{
    using Phrase = TextLineTools::PhraseMode;
    // Each entry gives the object name, menu text, tooltip, shortcut, handler and the member to
    // hold the action; those members are used right after, so Add fills them in.
    m_actions.Add({
        { "AOpenfile", QStringLiteral("打开"), QStringLiteral("打开文本文件"), {},
            [this] { AOpenfileExecute(); }, &AOpenfile },
        { "ASave", QStringLiteral("保存"), QStringLiteral("保存文件"), QKeySequence(Qt::CTRL | Qt::Key_S),
            [this] { ASaveExecute(); }, &ASave },
        { "ASaveas", QStringLiteral("另存..."), QStringLiteral("另存文件"), {}, [this] { ASaveasExecute(); },
            &ASaveas },
        { "AReset", QStringLiteral("重新打开"), QStringLiteral("重新打开"), {}, [this] { AResetExecute(); },
            &AReset },
        { "AQuit", QStringLiteral("退出"), QStringLiteral("退出"), {}, [this] { close(); }, &AQuit },
        { "AUndo", QStringLiteral("恢复"), QStringLiteral("恢复"), {},
            [this] {
                // Undo and redo refresh the status line at once, recounting the bytes if the edit
                // left them stale.
                Editor->undo();
                UpdateStatus();
            },
            &AUndo },
        { "ARedo", QStringLiteral("重做"), QStringLiteral("重做"), {},
            [this] {
                Editor->redo();
                UpdateStatus();
            },
            &ARedo },
        { "ACut", QStringLiteral("剪切"), QStringLiteral("剪切"), {}, [this] { Editor->cut(); }, &ACut },
        { "ACopy", QStringLiteral("复制"), QStringLiteral("复制"), {}, [this] { Editor->copy(); }, &ACopy },
        { "APaste", QStringLiteral("粘贴"), QStringLiteral("粘贴"), {}, [this] { Editor->paste(); },
            &APaste },
        { "ASelectAll", QStringLiteral("全选"), QStringLiteral("全选"), {}, [this] { Editor->selectAll(); },
            &ASelectAll },
        { "AClear", QStringLiteral("清空"), QStringLiteral("清空全部内容"), {}, [this] { AClearExecute(); },
            &AClear },
        { "AFind", QStringLiteral("查找和替换"), QStringLiteral("查找和替换"),
            QKeySequence(Qt::CTRL | Qt::Key_F), [this] { AFindExecute(); }, &AFind },
        { "AFindNext", QStringLiteral("查找下一个"), {}, QKeySequence(Qt::Key_F3), [this] { FindNext(true); },
            &AFindNext },
        { "AFindPrev", QStringLiteral("查找上一个"), {}, QKeySequence(Qt::CTRL | Qt::Key_F3),
            [this] { FindNext(false); }, &AFindPrev },
        { "AReplace", QStringLiteral("替换"), QStringLiteral("替换已经找到的文字"), {},
            [this] { AReplaceExecute(); }, &AReplace },
        { "AReplaceAll", QStringLiteral("全部替换"), QStringLiteral("全部替换找到的文字"), {},
            [this] { AReplaceAllExecute(); }, &AReplaceAll },
        { "AParaSetup", QStringLiteral("智能整理"), QStringLiteral("消除空行、非自然段折行"), {},
            [this] { AParaSetupExecute(); }, &AParaSetup },
        { "ADeleEmptyLine", QStringLiteral("删除空行"), QStringLiteral("删除空行"), {},
            [this] { ADeleEmptyLineExecute(); }, &ADeleEmptyLine },
        { "ADeleLineSub", QStringLiteral("删除包含特定语句的行"), QStringLiteral("删除包含特定语句的行"), {},
            [this] { ADeleLineExecute(Phrase::Contains); }, &ADeleLineSub },
        { "ADeleLineStart", QStringLiteral("仅删除特定语句开头的行"),
            QStringLiteral("仅删除特定语句开头的行"), {}, [this] { ADeleLineExecute(Phrase::StartsWith); },
            &ADeleLineStart },
        { "AInsertSpaceLine", QStringLiteral("段落间插入空行"), QStringLiteral("段落间插入空行"), {},
            [this] { AInsertSpaceLineExecute(); }, &AInsertSpaceLine },
        { "AInsertSpace", QStringLiteral("段首插入空格"), QStringLiteral("段首插入空格"), {},
            [this] { AInsertSpaceExecute(); }, &AInsertSpace },
        { "AHtmltoText", QStringLiteral("转换网页"), QStringLiteral("将网页文件转换为文本"), {},
            [this] { AHtmltoTextExecute(); }, &AHtmltoText },
        { "AInsertText", QStringLiteral("插入文本"), QStringLiteral("插入一个或多个文本"), {},
            [this] { AInsertTextExecute(); }, &AInsertText },
        { "AWordwrap", QStringLiteral("折行"), QStringLiteral("折行"), {}, [this] { AWordwrapExecute(); },
            &AWordwrap },
        { "AStayontop", QStringLiteral("最前端显示"), QStringLiteral("最前端显示"), {},
            [this] { AStayontopExecute(); }, &AStayontop },
        { "Atransparent", QStringLiteral("半透明"), QStringLiteral("半透明"), {},
            [this] { AtransparentExecute(); }, &Atransparent },
        { "AHome", QStringLiteral("主页"), {}, {}, [] { OpenHomePage(); }, &AHome },
        { "ABout", QStringLiteral("关于"), QStringLiteral("关于"), {}, [this] { ABoutExecute(); }, &ABout },
        { "ADoMaker", QStringLiteral("做书"), QStringLiteral("马上做成Tavio书"), {},
            [this] { ADoMakerExecute(); }, &ADoMaker },
    });
    // Find is checkable so it mirrors whether the search panel is shown; word wrap starts checked
    // to match the editor's wrapping at widget width.
    AFind->setCheckable(true);
    AWordwrap->setCheckable(true);
    AWordwrap->setChecked(true);
    AStayontop->setCheckable(true);
    Atransparent->setCheckable(true);
}

void TFrm_Textermain::buildMenus()
{
    MainMenu = new QMenuBar(NcSkinpanel());
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = MainMenu->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(AOpenfile);
    file->addAction(ASave);
    file->addAction(ASaveas);
    file->addAction(AReset);
    file->addSeparator();
    file->addAction(AQuit);
    QMenu* edit = MainMenu->addMenu(QStringLiteral("编辑(&E)"));
    for (QAction* a : { AUndo, ARedo }) {
        edit->addAction(a);
    }
    edit->addSeparator();
    for (QAction* a : { ACut, ACopy, APaste, ASelectAll, AClear }) {
        edit->addAction(a);
    }
    edit->addSeparator();
    for (QAction* a : { AFind, AParaSetup, ADeleEmptyLine, AHtmltoText, AInsertText }) {
        edit->addAction(a);
    }
    QMenu* view = MainMenu->addMenu(QStringLiteral("查看(&V)"));
    for (QAction* a : { AWordwrap, AStayontop, Atransparent }) {
        view->addAction(a);
    }
    QMenu* help = MainMenu->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(AHome);
    help->addAction(ABout);

    // The context menu holds the same action objects as the edit menu, so their enabled state is
    // shared.
    pm_editor = new QMenu(this);
    for (QAction* a : { AUndo, ARedo }) {
        pm_editor->addAction(a);
    }
    pm_editor->addSeparator();
    for (QAction* a : { ACut, ACopy, APaste, ASelectAll, AClear }) {
        pm_editor->addAction(a);
    }

    ToolBar1 = new QToolBar(NcSkinpanel());
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : { AOpenfile, ASave, AReset }) {
        ToolBar1->addAction(a);
    }
    ToolBar1->addSeparator();
    for (QAction* a : { AFind, AHtmltoText, AInsertText }) {
        ToolBar1->addAction(a);
    }
    ToolBar1->addSeparator();
    // The delete and insert tools sit behind instant-popup toolbar buttons rather than as separate
    // buttons.
    auto* deleteMenu = new QMenu(this);
    for (QAction* a : { ADeleEmptyLine, ADeleLineSub, ADeleLineStart }) {
        deleteMenu->addAction(a);
    }
    tbtn_delete = new QToolButton(ToolBar1);
    tbtn_delete->setObjectName(QStringLiteral("tbtn_delete"));
    tbtn_delete->setText(QStringLiteral("批量删除"));
    tbtn_delete->setMenu(deleteMenu);
    tbtn_delete->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(tbtn_delete);
    auto* insertMenu = new QMenu(this);
    insertMenu->addAction(AInsertSpaceLine);
    insertMenu->addAction(AInsertSpace);
    tbtn_insert = new QToolButton(ToolBar1);
    tbtn_insert->setObjectName(QStringLiteral("tbtn_insert"));
    tbtn_insert->setText(QStringLiteral("批量插入"));
    tbtn_insert->setMenu(insertMenu);
    tbtn_insert->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(tbtn_insert);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ADoMaker);
}

QWidget* TFrm_Textermain::buildSearchPanel()
{
    pnl_search = new QWidget(NcSkinpanel());
    pnl_search->setObjectName(QStringLiteral("pnl_search"));
    // Two rows, find over replace: in one row the boxes and buttons do not fit the window's width.
    auto* layout = new QGridLayout(pnl_search);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(2);
    cmb_find = new QComboBox(pnl_search);
    cmb_find->setObjectName(QStringLiteral("cmb_find"));
    cmb_find->setEditable(true);
    // The combo does not add typed text itself; FindNext keeps the history.
    cmb_find->setInsertPolicy(QComboBox::NoInsert);
    cmb_find->setMinimumWidth(140);
    cmb_rpl = new QComboBox(pnl_search);
    cmb_rpl->setObjectName(QStringLiteral("cmb_rpl"));
    cmb_rpl->setEditable(true);
    cmb_rpl->setInsertPolicy(QComboBox::NoInsert);
    cmb_rpl->setMinimumWidth(140);
    chk_findcase = new QCheckBox(QStringLiteral("区分大小写"), pnl_search);
    chk_findcase->setObjectName(QStringLiteral("chk_findcase"));
    // The buttons take their text from the actions and trigger them, so panel buttons, menu items
    // and shortcuts all run one handler.
    auto* next = MakeButton(AFindNext->text(), pnl_search);
    auto* prev = MakeButton(AFindPrev->text(), pnl_search);
    auto* replace = MakeButton(AReplace->text(), pnl_search);
    replace->setToolTip(AReplace->toolTip());
    auto* replaceAll = MakeButton(AReplaceAll->text(), pnl_search);
    replaceAll->setToolTip(AReplaceAll->toolTip());
    layout->addWidget(new QLabel(QStringLiteral("查找:"), pnl_search), 0, 0);
    layout->addWidget(cmb_find, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(prev, 0, 3);
    layout->addWidget(chk_findcase, 0, 4);
    layout->addWidget(new QLabel(QStringLiteral("替换为:"), pnl_search), 1, 0);
    layout->addWidget(cmb_rpl, 1, 1);
    layout->addWidget(replace, 1, 2);
    layout->addWidget(replaceAll, 1, 3);
    layout->setColumnStretch(1, 1);
    connect(next, &QPushButton::clicked, AFindNext, &QAction::trigger);
    connect(prev, &QPushButton::clicked, AFindPrev, &QAction::trigger);
    connect(replace, &QPushButton::clicked, AReplace, &QAction::trigger);
    connect(replaceAll, &QPushButton::clicked, AReplaceAll, &QAction::trigger);
    // Enter in the find box searches forward.
    connect(cmb_find->lineEdit(), &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    pnl_search->hide();
    return pnl_search;
}

void TFrm_Textermain::connectEditor()
{
    // Caret and selection moves refresh the line without recounting the bytes.
    connect(Editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { showStatus(false); });
    connect(Editor, &QPlainTextEdit::selectionChanged, this, [this] { showStatus(false); });
    m_recountTimer = new QTimer(this);
    m_recountTimer->setSingleShot(true);
    // Each edit restarts the single-shot timer, so a long text is recounted 150 ms after the last
    // change.
    m_recountTimer->setInterval(150);
    connect(m_recountTimer, &QTimer::timeout, this, &TFrm_Textermain::UpdateStatus);
    connect(Editor, &QPlainTextEdit::textChanged, this, [this] {
        // Marked stale first, so any full refresh before the timer fires recounts.
        m_byteCountStale = true;
        // A long text is recounted once typing pauses; a short one at once.
        if (Editor->document()->characterCount() > kRecountAtOnceChars)
            m_recountTimer->start();
        else
            UpdateStatus();
    });
    // The menu opens at the click point, mapped from the viewport to the screen.
    connect(Editor, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { pm_editor->popup(Editor->viewport()->mapToGlobal(pos)); });
}

bool TFrm_Textermain::ListenForHandOffs()
{
    // UniqueConnection keeps a repeated call from connecting twice; the result says whether
    // listening started.
    connect(&m_handOff, &HandOffServer::copyDataReceived, this, &TFrm_Textermain::handOffReceived,
        Qt::UniqueConnection);
    return m_handOff.listen(kProgramTextTool);
}

// The received text is taken as a path to open; the window comes forward even when the open is
// skipped.
void TFrm_Textermain::handOffReceived(int, const AnsiString& text)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // While one of the tool's dialogs (or long work) is up, opening a file would pull the
    // editor out from under it.
    if (FindModalForm() || MainThreadBusy())
        return;
    OpenPath(FromAnsi(text));
}

bool TFrm_Textermain::Modified() const
{
    return Editor->document()->isModified();
}

void TFrm_Textermain::updateCaption()
{
    // The caption is the display name, followed by the file name in brackets once a file is loaded
    // or saved.
    QString caption = FromAnsi(AnsiString(ProgramTable[kProgramTextTool].DisplayName));
    if (!m_path.isEmpty())
        caption += QStringLiteral(" [") + QFileInfo(m_path).fileName() + QLatin1Char(']');
    SetSkinCaption(caption);
}

void TFrm_Textermain::UpdateStatus()
{
    showStatus(true);
}

// recount is true only from UpdateStatus; otherwise the cached count is shown. Line and column are
// shown 1-based and the selection length in characters.
void TFrm_Textermain::showStatus(bool recount)
{
    const QTextCursor cursor = Editor->textCursor();
    // Counting a whole book text on every caret move would make typing lag: only edits recount.
    if (recount && m_byteCountStale) {
        // Stopping the timer spares a second recount when it would fire.
        m_recountTimer->stop();
        m_byteCount = AnsiByteCount(Editor->toPlainText());
        m_byteCountStale = false;
    }
    NcSBar()->SetCaption(EditorStatusText(cursor.blockNumber() + 1, cursor.positionInBlock() + 1,
        Editor->document()->blockCount(), m_byteCount, cursor.selectionEnd() - cursor.selectionStart()));
}

// Selecting the whole document and inserting inside one edit block makes a tool's change a single
// undo step. The document is marked modified even when the text comes back the same.
void TFrm_Textermain::replaceEditorText(const QString& text)
{
    QTextCursor cursor(Editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    Editor->document()->setModified(true);
    UpdateStatus();
}

bool TFrm_Textermain::LoadFile(const QString& path)
{
    const TextFileResult read = ReadTextFile(path);
    // A failed read shows a message and leaves the editor and path untouched.
    if (!read.ok()) {
        ShowMessage(QStringLiteral("打开文件出错"));
        return false;
    }
    // Counted with the conversion: the editor's own copy of a long text is made anew.
    qsizetype bytes = 0;
    Editor->setPlainText(EditorTextOfAnsi(read.text, &bytes));
    // Set after setPlainText: its textChanged marked the count stale and may have started the
    // timer, and this order overrides both with the count taken during conversion.
    m_byteCount = bytes;
    m_byteCountStale = false;
    m_recountTimer->stop();
    m_path = path;
    // A freshly loaded file counts as unmodified.
    Editor->document()->setModified(false);
    updateCaption();
    UpdateStatus();
    return true;
}

void TFrm_Textermain::OpenPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Linux paths are case-sensitive: only the very same path is the current file.
    if (path != m_path && AskSaveQuestion() == SaveAnswer::NotSaved)
        return;
    // The folder is remembered for the next open dialog.
    m_openFolder = QFileInfo(path).absolutePath();
    LoadFile(path);
}

// Proceed when nothing is modified or the save worked, Declined when the user does not want to
// save, NotSaved when the save failed or its save-as dialog was cancelled. Opening and closing
// stop only on NotSaved, so declining lets them discard the edits; handing the file to the maker
// needs Proceed.
TFrm_Textermain::SaveAnswer TFrm_Textermain::AskSaveQuestion()
{
    if (!Modified())
        return SaveAnswer::Proceed;
    if (AppMessageBox(QStringLiteral("文件已经修改，要保存吗？"), kMbYesNo | kMbIconQuestion) != kIdYes)
        return SaveAnswer::Declined;
    return ASaveExecute() ? SaveAnswer::Proceed : SaveAnswer::NotSaved;
}

void TFrm_Textermain::AOpenfileExecute()
{
    // The save question comes before the file dialog; cancelling the file dialog keeps the current
    // text.
    if (AskSaveQuestion() == SaveAnswer::NotSaved)
        return;
    const QString path = AskOpenFileName(this, QStringLiteral("打开"), m_openFolder, TexterOpenFilter());
    if (path.isEmpty())
        return;
    m_openFolder = QFileInfo(path).absolutePath();
    LoadFile(path);
}

bool TFrm_Textermain::writeFile(const QString& path)
{
    const QString text = Editor->toPlainText();
    // Characters GBK lacks would silently become "?" in the file: refuse instead.
    if (!CanSaveAsAnsi(text) || !SaveTextLines(path, ToAnsi(text))) {
        // A refused check and a failed write give the same message.
        ShowMessage(QStringLiteral("保存文件出错"));
        return false;
    }
    return true;
}

void TFrm_Textermain::tellMaker(const QString& path)
{
    SendCopyDataTo(kProgramMaker, 2, path);
}

// Returns whether the text is saved: an unmodified document counts as saved without writing, and
// one without a path goes to save-as.
bool TFrm_Textermain::ASaveExecute()
{
    if (!Modified())
        return true;
    if (m_path.isEmpty())
        return ASaveasExecute();
    if (!writeFile(m_path))
        return false;
    Editor->document()->setModified(false);
    // After each successful save the maker program is sent the path.
    tellMaker(m_path);
    return true;
}

// Returns false on cancel, a refused overwrite or a failed write; only success changes the path
// and caption.
bool TFrm_Textermain::ASaveasExecute()
{
    QString start;
    if (!m_path.isEmpty())
        start = QFileInfo(m_path).absolutePath() + QLatin1Char('/') + ExtractFileTitle(m_path);
    // Without the dialog's own overwrite question: the tool asks its own below.
    QString path = AskSaveFileName(
        this, QStringLiteral("另存为"), start, QtFileFilter(QStringLiteral("*.txt|*.txt")), false);
    if (path.isEmpty())
        return false;
    // The default extension is applied before the existence check, so the overwrite question is
    // about the name actually written.
    path = WithDefaultExtension(path, QStringLiteral(".txt"));
    if (QFileInfo::exists(path)
        && AppMessageBox(QStringLiteral("文件已经存在，要覆盖吗？"), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    if (!writeFile(path))
        return false;
    m_path = path;
    Editor->document()->setModified(false);
    updateCaption();
    tellMaker(path);
    return true;
}

void TFrm_Textermain::AResetExecute()
{
    // Reload needs an existing file; unmodified text reloads without asking.
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return;
    if (Modified()
        && AppMessageBox(
               QStringLiteral("将放弃所有的修改，重新打开文件，要进行吗？"), kMbYesNo | kMbIconQuestion)
            == kIdNo)
        return;
    LoadFile(m_path);
}

void TFrm_Textermain::AClearExecute()
{
    // Going through replaceEditorText makes clearing undoable.
    replaceEditorText(QString());
}

void TFrm_Textermain::AFindExecute()
{
    // Toggles the panel and keeps the action's check in step; the find box gets focus when shown.
    const bool show = pnl_search->isHidden();
    pnl_search->setVisible(show);
    AFind->setChecked(show);
    if (show)
        cmb_find->setFocus();
}

// Returns whether a match was selected. The find text is added to the history if new, the search
// starts from the current selection, and the match is left selected so the next call goes on after
// it.
bool TFrm_Textermain::FindNext(bool forward)
{
    const QString find = cmb_find->currentText();
    if (find.isEmpty())
        return false;
    const QStringList history = AddToFindHistory(
        [this] {
            QStringList items;
            for (int i = 0; i < cmb_find->count(); ++i)
                items.append(cmb_find->itemText(i));
            return items;
        }(),
        find);
    // A longer history means the text was new; an existing entry keeps its place.
    if (history.size() != cmb_find->count()) {
        cmb_find->insertItem(0, find);
        cmb_find->setCurrentIndex(0);
    }
    const QTextCursor cursor = Editor->textCursor();
    const qsizetype at = FindInText(Editor->toPlainText(), find, cursor.selectionStart(),
        cursor.selectionEnd() - cursor.selectionStart(), forward, chk_findcase->isChecked());
    if (at < 0) {
        AppMessageBox(QStringLiteral("已经查找完毕"), kMbOk | kMbIconInformation);
        return false;
    }
    // Selecting from the start to the end of the match is what lets the next forward search start
    // after it and lets Replace see it as the selection.
    QTextCursor match(Editor->document());
    match.setPosition(int(at));
    match.setPosition(int(at + find.size()), QTextCursor::KeepAnchor);
    Editor->setTextCursor(match);
    Editor->setFocus();
    return true;
}

void TFrm_Textermain::AReplaceExecute()
{
    // Replaces only a selection equal to the find text under the case setting, normally the match
    // FindNext selected; the caret ends after the replacement and no new search runs.
    QTextCursor cursor = Editor->textCursor();
    if (!cursor.hasSelection())
        return;
    if (!SelectionMatchesFind(cursor.selectedText(), cmb_find->currentText(), chk_findcase->isChecked()))
        return;
    cursor.insertText(cmb_rpl->currentText());
    Editor->setTextCursor(cursor);
}

void TFrm_Textermain::AReplaceAllExecute()
{
    const QString find = cmb_find->currentText();
    if (find.isEmpty())
        return;
    // Replaces in the whole text and puts it back as one undoable step.
    replaceEditorText(
        ReplaceAllText(Editor->toPlainText(), find, cmb_rpl->currentText(), chk_findcase->isChecked()));
}

void TFrm_Textermain::AParaSetupExecute()
{
    // Pending events are processed without user input so the message paints before the long work
    // while clicks and keys wait.
    NcSBar()->SetCaption(QStringLiteral("正在整理，稍候..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString text = Editor->toPlainText();
    if (!text.isEmpty()) {
        // The text goes through GBK because JoinParagraphs takes and returns AnsiString, and the
        // result is brought back to LF form.
        const AnsiString joined = JoinParagraphs(ToAnsi(text), false);
        replaceEditorText(EditorLineForm(FromAnsi(joined)));
    }
    NcSBar()->SetCaption(QString());
}

void TFrm_Textermain::AHtmltoTextExecute()
{
    // Same steps as AParaSetupExecute with HtmlToText; empty text returns before any message.
    const QString text = Editor->toPlainText();
    if (text.isEmpty())
        return;
    NcSBar()->SetCaption(QStringLiteral("正在转换，稍候..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    replaceEditorText(EditorLineForm(FromAnsi(HtmlToText(ToAnsi(text)))));
    NcSBar()->SetCaption(QString());
}

void TFrm_Textermain::ADeleEmptyLineExecute()
{
    replaceEditorText(TextLineTools::DeleteEmptyLines(Editor->toPlainText(), kLineEnd));
}

void TFrm_Textermain::ADeleLineExecute(TextLineTools::PhraseMode mode)
{
    // mode tells the two delete actions apart; an empty answer, or anything but yes to the
    // question, leaves the text alone.
    const QString phrase = ShowInputDialog(QStringLiteral("请出入要删除的特定语句"));
    if (phrase.isEmpty())
        return;
    if (AppMessageBox(TextLineTools::DeleteLinesQuestion(phrase, mode), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    replaceEditorText(TextLineTools::DeleteLinesWithPhrase(Editor->toPlainText(), phrase, mode, kLineEnd));
}

void TFrm_Textermain::AInsertSpaceLineExecute()
{
    replaceEditorText(TextLineTools::InsertEmptyLines(Editor->toPlainText(), kLineEnd));
}

void TFrm_Textermain::AInsertSpaceExecute()
{
    // A cancelled dialog gives no count and changes nothing.
    const std::optional<int> count = AskIndentCount();
    if (!count)
        return;
    replaceEditorText(TextLineTools::IndentLines(Editor->toPlainText(), *count, kLineEnd));
}

void TFrm_Textermain::AInsertTextExecute()
{
    // The chosen files are merged by the combiner dialog, set up in the first file's folder; on a
    // non-empty editor the user picks the place, with the caret's block as the current line.
    const QStringList files
        = AskOpenFileNames(this, QStringLiteral("插入文本文件(按住Shift或者Ctrl健可以一次选择多个文件)"),
            m_openFolder, TexterOpenFilter());
    if (files.isEmpty())
        return;
    Tfrm_Combinermain dialog(this);
    dialog.SetupAsInsertDialog(files, QFileInfo(files.front()).absolutePath());
    if (!RunInsertDialog(dialog))
        return;
    const MergeResult merged = dialog.MergeList();
    if (!merged.ok) {
        ShowMessage(QStringLiteral("打开文件出错"));
        return;
    }
    const QStringList inserted = SplitTextLines(FromAnsi(merged.text));
    const QString text = Editor->toPlainText();
    QStringList lines;
    // An empty editor takes the merged lines as they are, without asking where.
    if (text.isEmpty()) {
        lines = inserted;
    } else {
        const TextLineTools::InsertPlace place = AskInsertPlace();
        // The caret's block number is the index of its line here, because the editor holds LF-only
        // text and is split the same way.
        lines = TextLineTools::InsertLines(
            SplitTextLines(text), inserted, place, Editor->textCursor().blockNumber());
    }
    // Joined with LF, so the result ends with a line feed.
    replaceEditorText(JoinTextLines(lines, kLineEnd));
}

void TFrm_Textermain::AWordwrapExecute()
{
    Editor->setLineWrapMode(AWordwrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFrm_Textermain::AStayontopExecute()
{
    // Changing window flags hides a shown window, so it is shown again.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, AStayontop->isChecked());
    if (wasVisible)
        show();
}

void TFrm_Textermain::AtransparentExecute()
{
    // Checked makes the window partly see-through; unchecked restores full opacity.
    setWindowOpacity(Atransparent->isChecked() ? 200.0 / 255.0 : 1.0);
}

void TFrm_Textermain::ABoutExecute()
{
    TFrm_TextAbout about(this);
    about.exec();
}

void TFrm_Textermain::ADoMakerExecute()
{
    // Without a file on disk it asks to open one and stops there, so the maker runs only on a
    // later click.
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile()) {
        ShowMessage(QStringLiteral("请先打开一个文件。"));
        AOpenfileExecute();
        return;
    }
    // The maker is given the path on disk, so unsaved edits must be saved first.
    if (AskSaveQuestion() != SaveAnswer::Proceed)
        return;
    RunProgram(kProgramMaker, QStringList { m_path });
}

void TFrm_Textermain::closeEvent(QCloseEvent* event)
{
    // A save the user asked for that failed keeps the window, so the edits are not lost.
    if (AskSaveQuestion() == SaveAnswer::NotSaved) {
        event->ignore();
        return;
    }
    // Declined still closes, dropping the edits.
    TFrm_SkinTemp::closeEvent(event);
}
