#pragma once

#include "pagelist.h"

#include <QAbstractTableModel>

// The page list as the list view shows it: five columns ("页码", "类型", "目录", "目录标题",
// "文件名称"), table-of-contents rows bold on a light blue, the cover red, title pages blue,
// blank pages grey. The model does not own the list; after any change of the list made outside
// the model, call listChanged() (a model reset: novels have thousands of rows).
// Rows move by drag and drop inside the view under the list's own rules.
class TPageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColNumber, ColKind, ColToc, ColTitle, ColFile, ColumnCount };

    explicit TPageListModel(TPageList& list, QObject* parent = nullptr);

    void listChanged();
    // The rows stay, their texts changed (a property of a page): a repaint that keeps the
    // current row and the selection.
    void pagesChanged();
    TPageList& list() const { return m_list; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    // The view's hint while dragging over target: "将该页拖放到第%d页之前", empty when refused.
    QString dragHint(int dragRow, int targetRow) const;

    // Default widths of the five header sections, in pixels.
    static int defaultColumnWidth(int column);

signals:
    // After a drop: the moved page's new row, to select it.
    void pageMoved(int row);

private:
    static int draggedRow(const QMimeData* data);
    static int targetRow(int row, const QModelIndex& parent);

    TPageList& m_list;
};
