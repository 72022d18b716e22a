/*
 * Shows the page-list model as a flat single-selection table of 17-pixel rows and handles row
 * moves inside it. dragMoveEvent asks the model's dragHint whether the current row may go before
 * the row under the cursor, and emits that hint. dropEvent makes the move through the model's
 * mimeData and dropMimeData, then selects the target row. The delegate insets each cell's text and
 * draws grid lines on the bottom and right edges.
 */
#include "pagelistview.h"

#include "graphics.h"
#include "pagelistmodel.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QPainter>

namespace {

constexpr int kRowHeight = 17;

} // namespace

TPageListView::TPageListView(QWidget* parent)
    : QTreeView(parent)
{
    // Rows have no children, so no branch column is indented.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setItemDelegate(new TPageRowDelegate(this));
    header()->setSectionsMovable(false);
    // The file names take the room the fixed columns leave.
    header()->setStretchLastSection(true);
}

void TPageListView::setPageModel(TPageListModel* model)
{
    m_model = model;
    setModel(model);
    // The sections exist only once a model is set, so the widths are applied after setModel.
    for (int c = 0; c < TPageListModel::ColumnCount; ++c)
        header()->resizeSection(c, TPageListModel::defaultColumnWidth(c));
}

int TPageListView::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TPageListView::selectIndex(int row)
{
    // An out-of-range row or a missing model leaves the selection as it is.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    setCurrentIndex(m_model->index(row, 0));
    scrollTo(m_model->index(row, 0));
}

void TPageListView::dragMoveEvent(QDragMoveEvent* event)
{
    // Drags from other controls are refused.
    if (event->source() != this || !m_model) {
        event->ignore();
        emit dragHintChanged(QString());
        return;
    }
    QTreeView::dragMoveEvent(event);
    // The base call runs first for the drop indicator and scrolling; ignoring afterwards overrides
    // its acceptance. The dragged row is taken to be the current row.
    const QModelIndex target = indexAt(event->position().toPoint());
    const QString hint = target.isValid() ? m_model->dragHint(selectedIndex(), target.row()) : QString();
    if (hint.isEmpty())
        event->ignore();
    emit dragHintChanged(hint);
}

void TPageListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    emit dragHintChanged(QString());
}

void TPageListView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const int from = selectedIndex();
    if (event->source() == this && m_model && target.isValid()
        && !m_model->dragHint(from, target.row()).isEmpty()) {
        // Builds the payload from the current row and passes row -1 with the target row as parent,
        // so the model's targetRow yields target.row().
        m_model->dropMimeData(m_model->mimeData({ m_model->index(from, 0) }), Qt::MoveAction, -1, -1,
            m_model->index(target.row(), 0));
        selectIndex(target.row());
        // IgnoreAction keeps the drag source from removing a row after the model has already moved
        // it.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    } else {
        event->ignore();
    }
    emit dragHintChanged(QString());
}

void TPageRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's background spans the whole cell; the text keeps 5 pixels off both edges.
    QStyleOptionViewItem full = option;
    initStyleOption(&full, index);
    full.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, widget);
    QStyleOptionViewItem opt = option;
    opt.rect.adjust(5, 0, -5, 0);
    QStyledItemDelegate::paint(painter, opt, index);
    const QPalette& palette = option.palette;
    painter->save();
    painter->setPen(BlendColors(palette.color(QPalette::Button), palette.color(QPalette::Base), 90));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.right(), option.rect.top(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

QSize TPageRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row is 17 pixels whatever the font, which matches setUniformRowHeights.
    size.setHeight(kRowHeight);
    return size;
}
