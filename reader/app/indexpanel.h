#pragma once

// pnl_index: the book's table of contents over the left-hand page — the style button with its
// menu of index templates, the header picture, and the list lst_index drawn by the template.

#include "booksession.h"
#include "indextemplates.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QListWidget;
class QMenu;
class QToolButton;

class TIndexPanel : public QWidget
{
public:
    explicit TIndexPanel(QWidget* parent);

    // The items of the book's list (captions are not drawn: the page entries are).
    void setItems(const std::vector<TPageListItem>& items, int pageCount);
    // SetIndexStyle: the template and its header picture (null for the built-in one).
    void setTemplate(const TindexTemplate& tpl, const QImage& header);
    void setPageBoxWidth(int width) { m_pageBoxWidth = width; }
    int currentRow() const;
    void setCurrentRow(int row);
    // The items' page entries, in list order.
    Tpagereco* pageAt(int row) const;
    // Pop_indexStyle, made once: one radio item per template name, the item `checked` marked.
    void FillStyleMenu(const QStringList& names, int checked);
    // The radio item of template n marked, as the style shown.
    void CheckStyle(int n);

    QToolButton* spd_indexStyle = nullptr;
    QWidget* Pb_index = nullptr;
    QListWidget* lst_index = nullptr;
    QMenu* Pop_indexStyle = nullptr;
    QMenu* Pop_index = nullptr;
    std::function<void()> onGoto; // double click, Enter
    std::function<void(int templateIndex)> onStyleChosen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutHeader();

    TindexTemplate m_template;
    QImage m_header;
    std::vector<Tpagereco*> m_pages;
    int m_pageCount = 0;
    int m_pageBoxWidth = 0;
    friend class TIndexItemDelegate;
};
