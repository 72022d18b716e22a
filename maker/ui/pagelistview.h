#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

class TPageListModel;

// ListBox1 with its header hd_lister: rows of 17 pixels over the page-list model, the header's
// five sections, a thin line under every row and a separator right of every column, and moves
// by dragging under the list's rules (the hint names the drop place).
class TPageListView : public QTreeView
{
    Q_OBJECT
public:
    explicit TPageListView(QWidget* parent = nullptr);
    void setPageModel(TPageListModel* model);
    // The current row, -1 without one.
    int selectedIndex() const;
    void selectIndex(int row);

signals:
    // "将该页拖放到第%d页之前" while a drop would be taken, empty otherwise.
    void dragHintChanged(const QString& hint);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TPageListModel* m_model = nullptr;
};

class TPageRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
