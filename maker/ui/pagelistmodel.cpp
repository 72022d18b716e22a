/*
 * Presents a page list it does not own as a flat five-column table and moves its rows by drag and
 * drop. Every cell's text and style comes from RowTexts and RowStyle for that row, so a change in
 * the list needs only a reset or a repaint. A drag carries the dragged row number as decimal text
 * under a private MIME type. A drop asks the list's CanDrop, moves the row with Drop inside a
 * model reset and reports the target row through pageMoved.
 */
#include "pagelistmodel.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QMimeData>
#include <QPalette>

namespace {

const char kRowMime[] = "application/x-tavio-maker-page-row";

} // namespace

TPageListModel::TPageListModel(TPageList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
}

void TPageListModel::listChanged()
{
    beginResetModel();
    endResetModel();
}

void TPageListModel::pagesChanged()
{
    // index(-1, ...) would be invalid, so an empty list sends no signal.
    if (!m_list.isEmpty())
        emit dataChanged(index(0, 0), index(m_list.count() - 1, ColumnCount - 1));
}

int TPageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.count();
}

int TPageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TPageListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index whose row lies past the list, such as one kept from before the list shrank.
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        const PageRowTexts texts = RowTexts(m_list, row);
        switch (index.column()) {
        case ColNumber:
            return FromAnsi(texts.pageNumber);
        case ColKind:
            return FromAnsi(texts.kind);
        case ColToc:
            return FromAnsi(texts.toc);
        case ColTitle:
            return FromAnsi(texts.tocTitle);
        case ColFile:
            return texts.fileName;
        }
        return {};
    }
    case Qt::FontRole: {
        // Rows that are not bold return nothing, so the view keeps its own font.
        if (!RowStyle(m_list, row, false).bold)
            return {};
        QFont font = QApplication::font();
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole:
        if (RowStyle(m_list, row, false).tocBackground)
            return QBrush(QColor(215, 225, 240));
        return {};
    case Qt::ForegroundRole:
        switch (RowStyle(m_list, row, false).textColor) {
        case RowColor::Cover:
            return QBrush(Qt::red);
        case RowColor::TitlePage:
            return QBrush(Qt::blue);
        case RowColor::Blank:
            return QBrush(QApplication::palette().color(QPalette::Dark));
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TPageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // In Column order; any other section gets no caption.
    static const char* const captions[] = { "页码", "类型", "目录", "目录标题", "文件名称" };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

Qt::ItemFlags TPageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (m_list.CanStartDrag(index.row()))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

Qt::DropActions TPageListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList TPageListModel::mimeTypes() const
{
    return { QLatin1String(kRowMime) };
}

QMimeData* TPageListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index's row is carried, e.g. "12" for row 12.
    data->setData(QLatin1String(kRowMime), QByteArray::number(indexes.first().row()));
    return data;
}

int TPageListModel::draggedRow(const QMimeData* data)
{
    if (!data || !data->hasFormat(QLatin1String(kRowMime)))
        return -1;
    bool ok = false;
    const int row = data->data(QLatin1String(kRowMime)).toInt(&ok);
    // Foreign or unparsable data gives -1, which is passed on to CanDrop like any other row.
    return ok ? row : -1;
}

int TPageListModel::targetRow(int row, const QModelIndex& parent)
{
    // Dropped onto an entry: that entry; between entries: the one below.
    return parent.isValid() ? parent.row() : row;
}

bool TPageListModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const
{
    (void)column;
    // Only moves are taken, and column is ignored.
    return action == Qt::MoveAction && m_list.CanDrop(draggedRow(data), targetRow(row, parent));
}

bool TPageListModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int from = draggedRow(data);
    const int to = targetRow(row, parent);
    // The rows are reordered inside a full reset, so views lose their indexes and selection;
    // pageMoved lets the view select the page again.
    beginResetModel();
    m_list.Drop(from, to);
    endResetModel();
    emit pageMoved(to);
    // The move is done here; returning false keeps the view from removing the source row too.
    return false;
}

QString TPageListModel::dragHint(int dragRow, int target) const
{
    if (!m_list.CanDrop(dragRow, target))
        return {};
    // target is inserted as given: 4 yields "将该页拖放到第4页之前".
    return QString::fromUtf8("将该页拖放到第%1页之前").arg(target);
}

int TPageListModel::defaultColumnWidth(int column)
{
    // In Column order; a column outside the five gives 0.
    static const int widths[] = { 40, 40, 25, 190, 77 };
    return column >= 0 && column < ColumnCount ? widths[column] : 0;
}
