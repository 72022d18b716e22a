#pragma once

#include "actioncollection.h"
#include "pagelist.h"

#include <QWidget>

class QListWidget;
class QPushButton;
class QLabel;

// "查看目录": the table-of-contents pages of the list, by title, in list order. A click selects
// the page in the page list (pageChosen); Del or "取消目录 (Del)" removes the mark of the selected
// entry unless it is the first page of the list. The panel does not own the list.
class TTocPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TTocPanel(TPageList& list, QWidget* parent = nullptr);

    // Refills the list while the panel is visible (or when forced); the entry of currentPage is selected.
    void RefreshTocList(int currentPage, bool force = false);
    // List index of each entry, in entry order.
    const QList<int>& entryPages() const { return m_pages; }
    QListWidget* entries() const { return m_entries; }

    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    // Removes the mark of the selected entry; the previous entry is selected. False when refused.
    bool RemoveSelectedMark();

signals:
    void pageChosen(int listIndex);
    void marksChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TPageList& m_list;
    QLabel* m_caption = nullptr;
    QListWidget* m_entries = nullptr;
    QList<int> m_pages;
    bool m_open = false;
    TActionCollection m_actions { this };
};
