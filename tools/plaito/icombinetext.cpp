/*
 * The combiner window's widget side. m_files is the model: each command edits it, sometimes
 * through the CombineList rules, and then refillList rebuilds the list widget from it, with
 * m_refilling muting the selection handler during the rebuild. A selection change runs
 * showSelection, which previews the entry and has UpdateActions set the enabled states from
 * CombineList::ActionsEnabled. Both combine commands merge through MergeList, which shows progress
 * in the info window, then write the text and start another program with the written path. AskText
 * and the file dialogs take their answers from ScopedDialogAnswers when one is current.
 */
#include "icombinetext.h"

#include "filenames.h"
#include "frminfo.h"
#include "frminput.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "qvcontrols.h"
#include "settings.h"
#include "textlines.h"
#include "widgethelpers.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// QtFileFilter turns the semicolons inside a pattern into spaces, so this gives one dialog entry
// that shows text and web files together, as "T|*.txt;*.htm" gives "T (*.txt *.htm)".
const QString kAddFilter
    = QtFileFilter(QStringLiteral("*.txt;*.html;*.htm;*.shtml|*.txt;*.html;*.htm;*.shtml"));
// Two pairs give two entries: "*.txt (*.txt);;*.htm (*.htm)".
const QString kSaveFilter = QtFileFilter(QStringLiteral("*.txt|*.txt|*.htm|*.htm"));

} // namespace

// With a current ScopedDialogAnswers no dialog is shown. A null answer counts as a cancel, but an
// empty, non-null one is returned as typed, so "" reaches the caller's name check.
std::optional<QString> AskText(QWidget* parent, const QString& prompt, const QString& preset)
{
    if (ScopedDialogAnswers* answers = ScopedDialogAnswers::Current()) {
        const QString typed = answers->answerInput(prompt);
        if (typed.isNull())
            return std::nullopt;
        return typed;
    }
    // Only Accepted returns text; closing the form any other way is a cancel.
    Tfrm_input dialog(parent);
    dialog.Label1->setText(prompt);
    dialog.cmb_title->setEditText(preset);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Text();
}

Tfrm_Combinermain::Tfrm_Combinermain(QWidget* parent)
    : TFrm_SkinTemp(parent)
{
    // Everything is built here, so the objectName lookups and the action members work as soon as
    // construction ends.
    FormCreate();
}

Tfrm_Combinermain::~Tfrm_Combinermain() = default;

void Tfrm_Combinermain::FormCreate()
{
    setObjectName(QStringLiteral("Tfrm_Combinermain"));
    setWindowTitle(ProgramName(kProgramCombiner));
    SetSkinCaption(FromAnsi(AnsiString(ProgramTable[kProgramCombiner].DisplayName)));
    // The data folders must exist before ACombineDomakerExecute writes into the temp folder under
    // GetAppFolder().
    CreateDataFolders();
    resize(680, 460);
    setMinimumSize(360, 240);

    // Each entry ends with the member that receives its action; the toolbar below reads those
    // members, so this must run first. The names are also the keys that UpdateActions passes to
    // ApplyEnabled.
    m_actions.Add({
        { "AAdd", QStringLiteral("加入"), QStringLiteral("加入更多文件"), {}, [this] { AAddExecute(); },
            &AAdd },
        { "ARemove", QStringLiteral("移除"), QStringLiteral("移除文件"), {}, [this] { ARemoveExecute(); },
            &ARemove },
        { "AMoveUp", QStringLiteral("上移"), QStringLiteral("上移"), {}, [this] { AMoveUpExecute(); },
            &AMoveUp },
        { "AMoveDown", QStringLiteral("下移"), QStringLiteral("下移"), {}, [this] { AMoveDownExecute(); },
            &AMoveDown },
        { "AMoveFirst", QStringLiteral("移到最前"), QStringLiteral("移动最前"), {},
            [this] { AMoveFirstExecute(); }, &AMoveFirst },
        { "AMovelast", QStringLiteral("移到最后"), QStringLiteral("移到最后"), {},
            [this] { AMovelastExecute(); }, &AMovelast },
        { "AEmpty", QStringLiteral("清空"), QStringLiteral("全部清空"), {}, [this] { AEmptyExecute(); },
            &AEmpty },
        { "ACombineDomaker", QStringLiteral("合并做书"), QStringLiteral("合并文本后做书"), {},
            [this] { ACombineDomakerExecute(); }, &ACombineDomaker },
        { "ACombineText", QStringLiteral("合并另保"), QStringLiteral("合并文本后另存"), {},
            [this] { ACombineTextExecute(); }, &ACombineText },
    });

    ToolBar1 = new QToolBar(NcSkinpanel());
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : { AAdd, ARemove }) {
        ToolBar1->addAction(action);
    }
    ToolBar1->addSeparator();
    for (QAction* action : { AMoveUp, AMoveDown, AMoveFirst, AMovelast }) {
        ToolBar1->addAction(action);
    }
    ToolBar1->addSeparator();
    ToolBar1->addAction(AEmpty);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ACombineDomaker);
    ToolBar1->addAction(ACombineText);

    ListBox1 = new TQvListBox(NcSkinpanel());
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->OnDrawItem
        = [this](TQvListBox*, QPainter& painter, int index, const QRect& rect, QStyle::State) {
              // A row with no matching entry in m_files draws nothing.
              if (index < 0 || index >= m_files.size())
                  return;
              // The painter carries the background and text colours of the item's state; only the name shows.
              painter.fillRect(rect, painter.brush());
              painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  QFileInfo(m_files.at(index)).fileName());
          };

    // The right pane holds the path label, the read-only preview and the OK/Cancel panel, which
    // stays hidden until SetupAsInsertDialog.
    auto* right = new QWidget(NcSkinpanel());
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    pnl_title = new QLabel(right);
    pnl_title->setObjectName(QStringLiteral("pnl_title"));
    // Plain text, so a path is never read as markup.
    pnl_title->setTextFormat(Qt::PlainText);
    pnl_title->setMinimumHeight(20);
    Editor_c = new QPlainTextEdit(right);
    Editor_c->setObjectName(QStringLiteral("Editor_c"));
    Editor_c->setReadOnly(true);
    Editor_c->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Pnl_btn = new QWidget(right);
    Pnl_btn->setObjectName(QStringLiteral("Pnl_btn"));
    auto* buttons = new QHBoxLayout(Pnl_btn);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    Btn_ok = new QPushButton(QStringLiteral("确定"), Pnl_btn);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_cancel = new QPushButton(QStringLiteral("取消"), Pnl_btn);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    buttons->addWidget(Btn_ok);
    buttons->addWidget(Btn_cancel);
    Pnl_btn->hide();
    rightLayout->addWidget(pnl_title);
    rightLayout->addWidget(Editor_c, 1);
    rightLayout->addWidget(Pnl_btn);

    Splitter1 = new QSplitter(Qt::Horizontal, NcSkinpanel());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(ListBox1);
    Splitter1->addWidget(right);
    // The list keeps its width when the window grows; the preview takes the extra room.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({ 200, 480 });

    auto* holder = new QWidget(NcSkinpanel());
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(ToolBar1);
    holderLayout->addWidget(Splitter1, 1);
    AddClientWidget(holder);

    // A click or the arrow keys: the entry that becomes selected is previewed.
    OnSelectionChange(ListBox1, this, [this] {
        // refillList clears and refills the widget, which can change the row; those changes are
        // ignored here, and refillList updates the actions itself.
        if (m_refilling)
            return;
        showSelection();
    });
    // In the dialog form the caller reads the accept or reject result.
    connect(Btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    NcSBar()->SetCaption(QString());
    // Add, Empty and the maker merge are not in the ApplyEnabled list, so they keep their state;
    // only the selection-bound commands start disabled.
    UpdateActions();
}

void Tfrm_Combinermain::SetFiles(const QStringList& files)
{
    // Any previous selection and preview go away, because refillList(-1) ends in UpdateActions
    // with nothing selected.
    m_files = files;
    refillList(-1);
}

void Tfrm_Combinermain::SetupAsInsertDialog(const QStringList& files, const QString& addFolder)
{
    m_dialogMode = true;
    SetSkinCaption(QStringLiteral("插入文本"));
    Pnl_btn->show();
    SetStatusBarVisible(false);
    SetMinButtonVisible(false);
    // The case-blind compare is on the whole path, so "B.txt" sorts after "a.txt"; the stable sort
    // keeps paths that differ only in case in their given order.
    QStringList sorted = files;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    SetFiles(sorted);
    SetStartFolder(addFolder);
}

void Tfrm_Combinermain::refillList(int select)
{
    // The entry a move puts at select is the one already previewed.
    const QScopedValueRollback quiet(m_refilling, true);
    // With m_refilling set, the selection signal that clear() raises is ignored.
    ListBox1->clear();
    for (const QString& path : std::as_const(m_files)) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), ListBox1);
        item->setToolTip(path);
        // Room for long names: the list scrolls sideways up to 600 pixels.
        item->setSizeHint(QSize(600, 16));
    }
    // An index outside the list leaves nothing selected.
    if (select >= 0 && select < m_files.size())
        ListBox1->setCurrentRow(select);
    else
        ListBox1->setCurrentRow(-1);
    UpdateActions();
}

int Tfrm_Combinermain::SelectedIndex() const
{
    const int row = SelectedRow(ListBox1);
    // A row with no matching entry in m_files is treated as no selection.
    return row < m_files.size() ? row : -1;
}

void Tfrm_Combinermain::SelectEntry(int index)
{
    // The old index is taken so that an unchanged selection can be told apart below. AAddExecute
    // selects the row refillList already selected, so no signal fires, and the preview must be
    // refreshed here.
    const int before = SelectedIndex();
    if (index >= 0 && index < m_files.size())
        ListBox1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    else
        ListBox1->setCurrentRow(-1, QItemSelectionModel::Clear);
    // A changed selection has shown itself already.
    if (SelectedIndex() == before)
        showSelection();
}

void Tfrm_Combinermain::showSelection()
{
    const int selected = SelectedIndex();
    // With no selection nothing is read; UpdateActions then clears the preview.
    if (selected >= 0)
        PreviewEntry(selected);
    UpdateActions();
}

void Tfrm_Combinermain::UpdateActions()
{
    const int selected = SelectedIndex();
    const CombineList::Enabled e = CombineList::ActionsEnabled(int(m_files.size()), selected);
    // Up and top share one flag, and down and bottom share the other; combining into a file needs
    // at least two entries.
    m_actions.ApplyEnabled({
        { "ARemove", e.remove },
        { "AMoveUp", e.moveUp },
        { "AMoveFirst", e.moveUp },
        { "AMoveDown", e.moveDown },
        { "AMovelast", e.moveDown },
        { "ACombineText", e.combineText },
    });
    if (selected < 0 || m_files.isEmpty())
        clearPreview();
}

void Tfrm_Combinermain::clearPreview()
{
    pnl_title->clear();
    Editor_c->clear();
}

void Tfrm_Combinermain::PreviewEntry(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    const QString& path = m_files.at(index);
    // The path is shown before the read, so a failed read still names the file.
    pnl_title->setText(path);
    const TextFileResult read = ReadCombineEntry(path);
    // A file that cannot be read clears the old text and warns, as "gone.txt" does in the window
    // tests.
    if (!read.ok()) {
        Editor_c->clear();
        ShowMessage(QStringLiteral("打开出错。"));
        return;
    }
    Editor_c->setPlainText(FromAnsi(read.text));
}

void Tfrm_Combinermain::AAddExecute()
{
    // Taken before the dialog, it is both where AddFiles inserts and the row selected again
    // afterwards.
    const int selected = SelectedIndex();
    const QStringList chosen = AskOpenFileNames(this,
        QStringLiteral("插入文本文件(按住Shift或者Ctrl健可以一次选择多个文件)"), m_startFolder, kAddFilter);
    if (chosen.isEmpty())
        return;
    // Chosen paths that do not exist are dropped, and the count returned is not needed here.
    CombineList::AddFiles(m_files, selected, chosen);
    refillList(selected);
    // refillList already set the row, but its signal was muted, so SelectEntry is what previews
    // the entry again.
    if (selected >= 0)
        SelectEntry(selected);
}

void Tfrm_Combinermain::ARemoveExecute()
{
    const int selected = SelectedIndex();
    if (selected < 0)
        return;
    m_files.removeAt(selected);
    // The removed entry's neighbours get no selection, and the preview is cleared.
    refillList(-1);
}

void Tfrm_Combinermain::moveSelected(int to)
{
    const int selected = SelectedIndex();
    // A target outside the list ends here: AMoveUpExecute passes -1 from row 0, or -2 when nothing
    // is selected.
    if (selected < 0 || to < 0 || to >= m_files.size())
        return;
    CombineList::Move(m_files, selected, to);
    // The moved entry stays selected at its new index.
    refillList(to);
}

void Tfrm_Combinermain::AMoveUpExecute()
{
    moveSelected(SelectedIndex() - 1);
}

void Tfrm_Combinermain::AMoveDownExecute()
{
    const int selected = SelectedIndex();
    // Without this check, no selection (-1) plus one would become a valid move to row 0.
    if (selected >= 0)
        moveSelected(selected + 1);
}

void Tfrm_Combinermain::AMoveFirstExecute()
{
    // Row 0 is already first, and -1 means nothing is selected.
    if (SelectedIndex() > 0)
        moveSelected(0);
}

void Tfrm_Combinermain::AMovelastExecute()
{
    if (SelectedIndex() >= 0)
        moveSelected(int(m_files.size()) - 1);
}

void Tfrm_Combinermain::AEmptyExecute()
{
    m_files.clear();
    refillList(-1);
}

MergeResult Tfrm_Combinermain::MergeList()
{
    // PumpBusyEvents after each progress text lets the info window repaint while the merge runs on
    // this thread.
    MainThreadBusyScope busy;
    MergeResult result = MergeTextFiles(m_files, [](const QString& text) {
        ShowInfoWindow(text);
        PumpBusyEvents();
    });
    // Reached for failed merges as well, so the window never stays open.
    CloseInfoWindow();
    return result;
}

void Tfrm_Combinermain::ACombineDomakerExecute()
{
    // An empty list returns before the name prompt appears.
    if (m_files.isEmpty())
        return;
    const std::optional<QString> name
        = AskText(this, QStringLiteral("请输入书名"), ExtractFileTitle(m_files.front()));
    if (!name)
        return;
    // Checking the name before the merge means a bad name costs no reading. "../escape", "a/b" and
    // "" each get this warning.
    if (!IsValidFileName(*name)) {
        AppMessageBox(QStringLiteral("你输入的名称有误(不能包含非法的字符)。"), kMbOk | kMbIconWarning);
        return;
    }
    const MergeResult merged = MergeList();
    QString path;
    // A failed merge is mapped to WriteFailed, so it gets the generic error and nothing is
    // written.
    const BookTextResult written = merged.ok
        ? WriteBookTextFile(GetAppFolder() + QStringLiteral("temp"), *name, merged.text, &path)
        : BookTextResult::WriteFailed;
    // WriteBookTextFile runs its own checks, and its InvalidName gets the same warning.
    if (written == BookTextResult::InvalidName) {
        AppMessageBox(QStringLiteral("你输入的名称有误(不能包含非法的字符)。"), kMbOk | kMbIconWarning);
        return;
    }
    if (written != BookTextResult::Written) {
        ShowMessage(QStringLiteral("出错"));
        return;
    }
    // The maker receives the written path, such as the temp folder's "合集.txt".
    RunProgram(kProgramMaker, QStringList { path });
}

void Tfrm_Combinermain::ACombineTextExecute()
{
    // At least two files, matching the enabled state of ACombineText.
    if (m_files.size() < 2)
        return;
    QString path = AskSaveFileName(this, QStringLiteral("另存为"), m_startFolder, kSaveFilter);
    if (path.isEmpty())
        return;
    // "/a/b" becomes "/a/b.txt"; a name that already has an extension, such as ".htm", is kept.
    path = WithDefaultExtension(path, QStringLiteral(".txt"));
    const MergeResult merged = MergeList();
    // When the merge fails, SaveTextLines is never called, so an existing file at path keeps its
    // contents.
    if (!merged.ok || !SaveTextLines(path, merged.text)) {
        ShowMessage(QStringLiteral("保存文件出错"));
        return;
    }
    RunProgram(kProgramTextTool, QStringList { path });
}

void Tfrm_Combinermain::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape is handled. In the dialog form, reject() lets the caller see Rejected; as
    // a main window it closes. Other keys go to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_dialogMode)
            reject();
        else
            close();
        event->accept();
        return;
    }
    TFrm_SkinTemp::keyPressEvent(event);
}
