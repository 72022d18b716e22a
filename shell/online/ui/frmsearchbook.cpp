/*
 * Implements the search dialog. It has a keyword combo with history, a result list LV_S and a
 * chapter preview list LV_C, each filled through the signals of its own worker object. Search and
 * preview each have one action that starts the job or, while the job runs, stops it. Stopping
 * drops the worker and puts the caption back. The dialog owns the found books in m_books.
 * Previewed chapters are created in the selected book's chapter list, and the LV_C rows only point
 * at them. Settings are read from m_source at each start. ShowSearchBookDialog runs the dialog
 * modally and returns a copy of the chosen book along with the updated history and text.
 */
#include "frmsearchbook.h"

#include "messagebox.h"
#include "onlinejobs.h"
#include "qvcontrols.h"
#include "resultlist.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both lists use this role for a raw pointer: books in LV_S, chapters in LV_C.
constexpr int kBookRole = Qt::UserRole + 1;

} // namespace

TFrm_searchBook::TFrm_searchBook(const TOnlineBookSettings& settings, QWidget* parent)
    : TFrm_searchBook(FixedOnlineSettings(settings), parent)
{
}

TFrm_searchBook::TFrm_searchBook(const OnlineSettingsSource& source, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_source(source)
{
    setObjectName(QStringLiteral("Frm_searchBook"));
    SetSkinCaption(QStringLiteral("搜书"));
    setWindowTitle(QStringLiteral("搜书"));
    // Each search gets a pointer to m_engines, which is safe only because the destructor stops the
    // search before the members go.
    AddBuiltInEngines(m_engines);

    // The tool tips follow the captions.
    m_actions.Add({
        { "ASearchbook", QStringLiteral("搜索"), {}, {}, [this] { ASearchbookExecute(); }, &ASearchbook },
        { "ASearchChapter", QStringLiteral("预览章节"), {}, {}, [this] { ASearchChapterExecute(); },
            &ASearchChapter },
        { "AEngine", QStringLiteral("搜索引擎"), {}, {}, [this] { AEngineExecute(); }, &AEngine },
    });

    QWidget* panel = NcSkinpanel();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 6, 8, 4);
    auto* bar = new QHBoxLayout;
    cmb_Search = new TQvComboBox(panel);
    cmb_Search->setObjectName(QStringLiteral("cmb_Search"));
    cmb_Search->setEditable(true);
    // With no completer and NoInsert, the history grows only through InsertHistory. Return in the
    // combo is handled by the event filter.
    cmb_Search->setCompleter(nullptr);
    cmb_Search->setInsertPolicy(QComboBox::NoInsert);
    cmb_Search->setMinimumWidth(260);
    cmb_Search->installEventFilter(this);
    bar->addWidget(cmb_Search, 1);
    // Each tool button shows its action's caption. When an action's text changes to 停止 or 停止预览,
    // the button changes with it.
    const auto button = [panel, bar](const char* name, QAction* action) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setDefaultAction(action);
        bar->addWidget(b);
        return b;
    };
    spd_search = button("spd_search", ASearchbook);
    spd_chapter = button("spd_chapter", ASearchChapter);
    spd_engine = button("spd_engine", AEngine);
    layout->addLayout(bar);

    auto* lists = new QHBoxLayout;
    LV_S
        = MakeResultList(panel, "LV_S", { { QStringLiteral("书名"), 250 }, { QStringLiteral("来源"), 400 } });
    LV_S->setContextMenuPolicy(Qt::ActionsContextMenu);
    LV_S->addAction(ASearchbook);
    LV_S->addAction(ASearchChapter);
    LV_S->installEventFilter(this);
    connect(LV_S, &QTreeWidget::itemDoubleClicked, this, [this] { ASearchChapterExecute(); });
    // 下载 is enabled exactly when a book row is selected.
    connect(LV_S, &QTreeWidget::itemSelectionChanged, this, &TFrm_searchBook::UpdateOk);
    lists->addWidget(LV_S, 3);
    auto* right = new QVBoxLayout;
    pnl_book = new QLabel(panel);
    pnl_book->setObjectName(QStringLiteral("pnl_book"));
    pnl_book->setTextFormat(Qt::PlainText);
    QFont bold = pnl_book->font();
    bold.setBold(true);
    pnl_book->setFont(bold);
    right->addWidget(pnl_book);
    LV_C = MakeResultList(panel, "LV_C", { { QStringLiteral("章节标题"), 400 } });
    right->addWidget(LV_C, 1);
    lists->addLayout(right, 2);
    layout->addLayout(lists, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_ok = new QPushButton(QStringLiteral("下载"), panel);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setEnabled(false);
    // Neither button is auto default, so Return is left to the event filter for searching and
    // previewing.
    btn_ok->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("关闭"), panel);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btn_ok);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);

    auto* status = new QHBoxLayout;
    // Panel 0 shows the search status and panel 1 the preview status.
    const int widths[3] = { 200, 200, 50 };
    for (int i = 0; i < 3; ++i) {
        SBar[i] = new QLabel(panel);
        SBar[i]->setObjectName(QStringLiteral("SBar%1").arg(i));
        SBar[i]->setTextFormat(Qt::PlainText);
        SBar[i]->setFrameShape(QFrame::StyledPanel);
        SBar[i]->setFixedWidth(widths[i]);
        // An error says more than fits in the width: the panel grows a line instead of cutting it.
        SBar[i]->setWordWrap(true);
        SBar[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // With top alignment, a panel that wraps to a second line grows downwards on its own.
        status->addWidget(SBar[i], 0, Qt::AlignTop);
    }
    status->addStretch(1);
    layout->addLayout(status);

    SetFixedClientSizeCentred(860, 460);
}

TFrm_searchBook::~TFrm_searchBook()
{
    // Both workers are stopped before the books they read are freed.
    StopSearch();
    StopPreview();
    ClearBooks();
}

// The given history replaces the combo's items. A non-empty text is searched at once.
void TFrm_searchBook::StartWith(const QStringList& history, const QString& text)
{
    cmb_Search->clear();
    cmb_Search->addItems(history);
    cmb_Search->setEditText(text);
    if (!text.isEmpty())
        ASearchbookExecute();
}

QStringList TFrm_searchBook::History() const
{
    QStringList items;
    for (int i = 0; i < cmb_Search->count(); ++i)
        items.append(cmb_Search->itemText(i));
    return items;
}

QString TFrm_searchBook::SearchText() const
{
    return cmb_Search->currentText();
}

QString TFrm_searchBook::StatusText(int panel) const
{
    // A panel index outside 0 to 2 gives an empty string.
    return panel >= 0 && panel < 3 ? SBar[panel]->text() : QString();
}

void TFrm_searchBook::InsertHistory(const QString& text)
{
    // The match is exact and case-sensitive. A new text goes to the top, and a known one keeps its
    // place. setEditText keeps the typed text shown after the insert.
    if (cmb_Search->findText(text, Qt::MatchExactly) < 0) {
        cmb_Search->insertItem(0, text);
        cmb_Search->setEditText(text);
    }
}

void TFrm_searchBook::ASearchbookExecute()
{
    // The order of steps means that even a press that only stops a running search records its text
    // in the history first.
    const QString text = cmb_Search->currentText();
    if (text.isEmpty()) {
        ShowMessage(QStringLiteral("请输入要搜索的书名"));
        return;
    }
    InsertHistory(text);
    if (m_search && m_search->Running()) {
        StopSearch();
        return;
    }
    // A search that has finished is dropped before the next one is built.
    m_search.reset();
    StartBookSearch();
}

void TFrm_searchBook::StopSearch()
{
    if (!m_search)
        return;
    // Destroying the worker also removes its connections, so BookSearchDone will not run. That is
    // why the caption and the combo are restored here.
    m_search.reset();
    ASearchbook->setText(QStringLiteral("搜书"));
    ASearchbook->setToolTip(QStringLiteral("搜书"));
    cmb_Search->setEnabled(true);
    // The stopped request said "正在连接" last; nothing connects now.
    SBar[0]->clear();
}

void TFrm_searchBook::StartBookSearch()
{
    // The preview is stopped and cleared before the books are freed, because LV_C rows point into
    // those books' chapter lists.
    StopPreview();
    ClearPreview();
    ClearBooks();
    cmb_Search->setEnabled(false);
    ASearchbook->setText(QStringLiteral("停止"));
    ASearchbook->setToolTip(QStringLiteral("停止搜书"));
    // m_source() is called for each search, so a setting written while the dialog is open applies
    // to the next search.
    m_search = std::make_unique<TSearchBookthread>(ToAnsi(cmb_Search->currentText()), &m_engines, m_source());
    connect(m_search.get(), &TSearchBookthread::AddFoundBook, this, &TFrm_searchBook::AddFoundBook);
    connect(
        m_search.get(), &TSearchBookthread::status, this, [this](const QString& s) { SBar[0]->setText(s); });
    connect(m_search.get(), &TSearchBookthread::terminated, this, &TFrm_searchBook::BookSearchDone);
    m_search->Start();
}

void TFrm_searchBook::BookSearchDone()
{
    cmb_Search->setEnabled(true);
    ASearchbook->setText(QStringLiteral("搜书"));
    ASearchbook->setToolTip(QStringLiteral("搜书"));
    // With no service set, the worker's own status already explains why, so the final text is not
    // written over it.
    if (m_search && m_search->ErrorText() == NoServiceText())
        return; // the status says why nothing was searched
    // A failure after one row reads "搜书出错：<error>（已找到1本书）". Success with no rows reads "搜书完毕，未找到".
    const int rows = LV_S->topLevelItemCount();
    // A failure is no empty result: it says what went wrong, and what was found before it.
    if (m_search && m_search->Failed())
        SBar[0]->setText(rows > 0
                ? QStringLiteral("搜书出错：%1（已找到%2本书）").arg(m_search->ErrorText()).arg(rows)
                : QStringLiteral("搜书出错：%1").arg(m_search->ErrorText()));
    else
        SBar[0]->setText(
            rows > 0 ? QStringLiteral("搜书完毕，找到%1本书").arg(rows) : QStringLiteral("搜书完毕，未找到"));
}

void TFrm_searchBook::AddFoundBook(const AnsiString& title, const AnsiString& url)
{
    // The keyword is taken from the combo, which is disabled during a search, so every book of one
    // search shares the same keyword.
    auto book = std::make_unique<TSearchObj>(ToAnsi(cmb_Search->currentText()));
    book->Title = title;
    book->Url = url;
    auto* row = new QTreeWidgetItem(LV_S, { FromAnsi(title), FromAnsi(url) });
    row->setData(0, kBookRole, QVariant::fromValue(static_cast<void*>(book.get())));
    m_books.push_back(std::move(book));
}

TSearchObj* TFrm_searchBook::SelectedBook() const
{
    const QList<QTreeWidgetItem*> rows = LV_S->selectedItems();
    return rows.isEmpty() ? nullptr
                          : static_cast<TSearchObj*>(rows.first()->data(0, kBookRole).value<void*>());
}

void TFrm_searchBook::UpdateOk()
{
    btn_ok->setEnabled(SelectedBook() != nullptr);
}

std::unique_ptr<TSearchObj> TFrm_searchBook::SelectedBookCopy() const
{
    const TSearchObj* book = SelectedBook();
    if (!book)
        return nullptr;
    // The copy is separate from m_books, so the caller keeps a valid book after the dialog and its
    // books are destroyed.
    auto copy = std::make_unique<TSearchObj>(book->Keyword);
    copy->Title = book->Title;
    copy->Url = book->Url;
    return copy;
}

void TFrm_searchBook::ASearchChapterExecute()
{
    TSearchObj* book = SelectedBook();
    if (!book)
        return;
    // The label takes the book's title even when this press only stops a running preview.
    pnl_book->setText(FromAnsi(book->Title));
    if (m_preview && m_preview->Running()) {
        StopPreview();
        return;
    }
    // A finished preview is dropped before a new one starts.
    m_preview.reset();
    StartChapterPreview(book);
}

void TFrm_searchBook::StopPreview()
{
    if (!m_preview)
        return;
    m_preview.reset();
    ASearchChapter->setText(QStringLiteral("预览章节"));
    ASearchChapter->setToolTip(QStringLiteral("预览章节"));
    SBar[1]->clear();
}

void TFrm_searchBook::ClearPreview()
{
    // The rows point into their books' chapter lists, which free them.
    for (int i = 0; i < LV_C->topLevelItemCount(); ++i) {
        auto* chapter
            = static_cast<TSearchChapter*>(LV_C->topLevelItem(i)->data(0, kBookRole).value<void*>());
        // Rows without a chapter or without an owner list are skipped.
        if (chapter && chapter->Owner())
            chapter->Owner()->Remove(chapter);
    }
    LV_C->clear();
}

void TFrm_searchBook::StartChapterPreview(TSearchObj* book)
{
    ClearPreview();
    // The book's chapter list is emptied, so previewing the same book again does not add its
    // chapters twice.
    book->Chapters()->Clear();
    ASearchChapter->setText(QStringLiteral("停止预览"));
    ASearchChapter->setToolTip(QStringLiteral("停止预览"));
    // The worker keeps the book pointer. StartBookSearch calls StopPreview before ClearBooks frees
    // the books.
    m_preview = std::make_unique<TSearchChapterThread>(book, m_source());
    connect(m_preview.get(), &TSearchChapterThread::AddChapter, this, &TFrm_searchBook::AddPreviewChapter);
    connect(m_preview.get(), &TSearchChapterThread::status, this,
        [this](const QString& s) { SBar[1]->setText(s); });
    connect(m_preview.get(), &TSearchChapterThread::terminated, this, &TFrm_searchBook::ChapterPreviewDone);
    m_preview->Start();
}

void TFrm_searchBook::AddPreviewChapter(TSearchObj* book, const AnsiString& title, const AnsiString& url)
{
    // The chapter is created inside the book's chapter list, and the new row only points at it.
    auto* chapter = new TSearchChapter(book->Chapters());
    chapter->Title = title;
    chapter->Url = url;
    auto* row = new QTreeWidgetItem(LV_C, { FromAnsi(title) });
    row->setData(0, kBookRole, QVariant::fromValue(static_cast<void*>(chapter)));
}

void TFrm_searchBook::ChapterPreviewDone()
{
    ASearchChapter->setText(QStringLiteral("预览章节"));
    ASearchChapter->setToolTip(QStringLiteral("预览章节"));
    // The count comes from the rows. The fixture index, for example, gives "本书共3个章节".
    SBar[1]->setText(QStringLiteral("搜章节完毕，本书共%1个章节").arg(LV_C->topLevelItemCount()));
}

void TFrm_searchBook::ClearBooks()
{
    // The rows are cleared before the books they point at are freed. UpdateOk then disables 下载.
    LV_S->clear();
    m_books.clear();
    UpdateOk();
}

void TFrm_searchBook::AEngineExecute()
{
    // The engine list is a local modal dialog. Every engine is listed and starts out checked.
    TFrm_SkinDlgTemp dialog(this);
    dialog.setObjectName(QStringLiteral("Frm_SEarchengine"));
    dialog.SetSkinCaption(QStringLiteral("搜索引擎"));
    dialog.setWindowTitle(QStringLiteral("搜索引擎"));
    auto* layout = new QVBoxLayout(dialog.NcSkinpanel());
    auto* label = new QLabel(QStringLiteral("选择搜索引擎:"), dialog.NcSkinpanel());
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* engines = new QListWidget(dialog.NcSkinpanel());
    for (qsizetype i = 0; i < m_engines.Count(); ++i) {
        auto* item = new QListWidgetItem(FromAnsi(m_engines.Item(i)->Name), engines);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(engines);
    auto* box = new QDialogButtonBox(dialog.NcSkinpanel());
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog.SetFixedClientSizeCentred(260, 200);
    dialog.exec();
}

void TFrm_searchBook::showEvent(QShowEvent* event)
{
    TFrm_SkinDlgTemp::showEvent(event);
    // The combo is disabled during a search, and then focus is left where it is.
    if (cmb_Search->isEnabled())
        cmb_Search->setFocus();
}

void TFrm_searchBook::done(int result)
{
    // Both workers are stopped on accept and on reject alike, so no signal arrives after the
    // dialog has closed.
    StopSearch();
    StopPreview();
    TFrm_SkinDlgTemp::done(result);
}

bool TFrm_searchBook::eventFilter(QObject* watched, QEvent* event)
{
    // Return or Enter in the combo starts or stops a search, and in LV_S it previews the selected
    // book. These keys are consumed, and every other event goes on to the base class.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cmb_Search) {
                ASearchbookExecute();
                return true;
            }
            if (watched == LV_S) {
                ASearchChapterExecute();
                return true;
            }
        }
    }
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}

std::unique_ptr<TSearchObj> ShowSearchBookDialog(
    const OnlineSettingsSource& source, QStringList& history, QString& text, QWidget* parent)
{
    // A new text goes to the front of the history. For example, {旧书} with 三国 becomes {三国, 旧书}, and
    // a text already in the history leaves it as it is.
    if (!text.isEmpty() && !history.contains(text))
        history.prepend(text);
    TFrm_searchBook dialog(source, parent);
    dialog.StartWith(history, text);
    std::unique_ptr<TSearchObj> chosen;
    // The copy is taken while the dialog, which owns the books, still exists.
    if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.SelectedBookCopy();
    // The history and the text are written back even when the dialog was cancelled.
    history = dialog.History();
    text = dialog.SearchText();
    return chosen;
}
