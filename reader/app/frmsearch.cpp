/*
 * Builds a search dialog with an editable combo of past words, a result list, a status label and a
 * context menu. Btn_findClick runs SearchBookText over the session and fills m_results and the
 * list in the same order, so a list row is an index into m_results. ListBox1DblClick hands that
 * result's page number to onGoto. Events are pumped between pages during a search, so m_searching
 * is set meanwhile and blocks a second search, reject and close. Enter in the combo starts a
 * search, and Enter in the list jumps to the result.
 */
#include "frmsearch.h"

#include "frminfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>

TFrm_search::TFrm_search(QWidget* parent, TBookSession& session)
    : TFrm_SkinDlgTemp(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("Frm_search"));
    setWindowTitle(QString::fromUtf8("查找"));
    SetSkinCaption(QString::fromUtf8("查找"));
    resize(460, 380);

    QWidget* panel = NcSkinpanel();
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    cmb_search = new QComboBox(panel);
    cmb_search->setObjectName(QStringLiteral("cmb_search"));
    cmb_search->setEditable(true);
    // NoInsert keeps the combo from adding typed text on its own; Btn_findClick adds each new word
    // to the top itself.
    cmb_search->setInsertPolicy(QComboBox::NoInsert);
    // The filter catches Enter here so it starts a search.
    cmb_search->installEventFilter(this);
    layout->addWidget(cmb_search, 0, 0);
    Btn_find = new QPushButton(QString::fromUtf8("开始查找"), panel);
    Btn_find->setObjectName(QStringLiteral("Btn_find"));
    // With autoDefault off, Enter in the dialog does not press this button; the event filter
    // handles Enter instead.
    Btn_find->setAutoDefault(false);
    layout->addWidget(Btn_find, 0, 1);
    ListBox1 = new QListWidget(panel);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBox1->installEventFilter(this);
    layout->addWidget(ListBox1, 1, 0, 1, 2);
    Panel1 = new QLabel(panel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1, 2, 0);
    Button1 = new QPushButton(QString::fromUtf8("关闭"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    layout->addWidget(Button1, 2, 1);

    pop_goto = new QMenu(this);
    QAction* go = pop_goto->addAction(QString::fromUtf8("跳转到页面"));
    pop_goto->addSeparator();
    QAction* close = pop_goto->addAction(QString::fromUtf8("关闭"));
    connect(go, &QAction::triggered, this, [this] { ListBox1DblClick(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pop_goto->popup(ListBox1->viewport()->mapToGlobal(at)); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(Btn_find, &QPushButton::clicked, this, [this] { Btn_findClick(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_search::Btn_findClick()
{
    const QString word = cmb_search->currentText();
    // An empty word, or a search already running (re-entered through the pumped events), does
    // nothing.
    if (word.isEmpty() || m_searching)
        return;
    // The history stays free of exact duplicates, and the match is case-sensitive: "abc" and "ABC"
    // are both kept.
    if (cmb_search->findText(word, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        cmb_search->insertItem(0, word);
    // Inserting an item can change the edit text, so the searched word is put back.
    cmb_search->setCurrentText(word);
    // Events are processed on both sides of setting the label so the combo change and the status
    // text paint before the long search starts.
    QApplication::processEvents();
    Panel1->setText(QString::fromUtf8("正在查找..."));
    QApplication::processEvents();
    // Rolls m_searching back to false on any exit from this function, an exception included.
    const QScopedValueRollback<bool> running(m_searching, true);
    ListBox1->clear();
    m_results.clear();
    MainThreadBusyScope busy; // the events let run between pages must not start other work
    m_results = SearchBookText(m_session, ToAnsi(word), [] { PumpBusyEvents(); });
    // Rows are added in m_results order, which ListBox1DblClick relies on.
    for (const TSearchResult& result : m_results)
        ListBox1->addItem(result.Caption());
    Panel1->setText(SearchStatusText(int(m_results.size())));
}

void TFrm_search::ListBox1DblClick()
{
    const int row = ListBox1->currentRow();
    // Does nothing when no row is selected (-1) or no handler is set.
    if (row < 0 || row >= m_results.size() || !onGoto)
        return;
    onGoto(m_results[row].page.pagenumber);
}

bool TFrm_search::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cmb_search) {
                Btn_findClick();
                return true;
            }
            if (watched == ListBox1) {
                ListBox1DblClick();
                return true;
            }
        }
    }
    // Keys other than Enter, and Enter on other widgets, go to the base filter.
    return TFrm_SkinDlgTemp::eventFilter(watched, event);
}

void TFrm_search::reject()
{
    // Cancel during a search is ignored, so the dialog outlives the running loop.
    if (m_searching)
        return;
    TFrm_SkinDlgTemp::reject();
}

void TFrm_search::closeEvent(QCloseEvent* event)
{
    if (m_searching) {
        event->ignore();
        return;
    }
    TFrm_SkinDlgTemp::closeEvent(event);
}
