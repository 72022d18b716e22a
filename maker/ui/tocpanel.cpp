/*
 * Builds and runs the table-of-contents panel. A caption strip with hide and close buttons sits
 * above a list widget whose rows show the titles of the pages flagged isIndex. m_pages runs
 * parallel to the rows and holds each row's list index, so clicks and removals go from row to page
 * through it. RefreshTocList rebuilds rows and m_pages together, and RemoveSelectedMark removes
 * from both, keeping them aligned.
 */
#include "tocpanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 350;
constexpr int kPanelHeight = 400;
constexpr int kStripHeight = 22;

} // namespace

TTocPanel::TTocPanel(TPageList& list, QWidget* parent)
    : QWidget(parent)
    , m_list(list)
{
    resize(kPanelWidth, kPanelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* strip = new QHBoxLayout;
    m_caption = new QLabel(QString::fromUtf8(" 查看目录 "));
    auto* hideButton = new QPushButton(QString::fromUtf8("隐藏"));
    auto* closeButton = new QPushButton(QString::fromUtf8("关闭"));
    strip->addWidget(m_caption, 1);
    strip->addWidget(hideButton);
    strip->addWidget(closeButton);
    layout->addLayout(strip);
    m_entries = new QListWidget;
    layout->addWidget(m_entries, 1);

    // The list's pop-up menu; Del works through keyPressEvent.
    m_entries->addAction(m_actions.Add(
        { "ARemoveTocMark", QString::fromUtf8("取消目录 (Del)"), {}, {}, [this] { RemoveSelectedMark(); } }));
    m_entries->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both buttons clear m_open as well as hiding, so isOpen reports false after either one.
    auto closePanel = [this] {
        m_open = false;
        hide();
    };
    connect(hideButton, &QPushButton::clicked, this, closePanel);
    connect(closeButton, &QPushButton::clicked, this, closePanel);
    connect(m_entries, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_entries->row(item);
        // Rows outside m_pages, such as -1, emit nothing.
        if (row >= 0 && row < m_pages.size())
            emit pageChosen(m_pages[row]);
    });
}

void TTocPanel::RefreshTocList(int currentPage, bool force)
{
    // A hidden panel skips the rebuild unless forced, so its rows may be stale until the next
    // refresh.
    if (!isVisible() && !force)
        return;
    m_entries->clear();
    m_pages.clear();
    for (int i = 0; i < m_list.count(); ++i) {
        const Tlistreco* record = m_list.GetPageRecord(i);
        if (!record->isIndex)
            continue;
        m_entries->addItem(FromAnsi(record->indextitle));
        m_pages.append(i);
        // A row is selected only when currentPage is itself a marked page; otherwise no row is
        // made current here.
        if (i == currentPage)
            m_entries->setCurrentRow(m_entries->count() - 1);
    }
}

bool TTocPanel::RemoveSelectedMark()
{
    // No current row (-1) or a row past m_pages refuses without touching the list.
    const int row = m_entries->currentRow();
    if (row < 0 || row >= m_pages.size())
        return false;
    // When TPageList refuses the removal, the row stays and nothing is emitted.
    if (!m_list.RemoveTocMark(m_pages[row]))
        return false;
    // takeItem gives up ownership of the item, so it must be deleted here.
    delete m_entries->takeItem(row);
    m_pages.removeAt(row);
    if (m_entries->count() > 0)
        m_entries->setCurrentRow(std::max(0, row - 1));
    emit marksChanged();
    return true;
}

void TTocPanel::keyPressEvent(QKeyEvent* event)
{
    // Delete is consumed here even when the removal is refused, so it never reaches the base
    // handler.
    if (event->key() == Qt::Key_Delete) {
        RemoveSelectedMark();
        return;
    }
    QWidget::keyPressEvent(event);
}
