/*
 * Builds a flat, single-selection QTreeWidget that can be found by objectName, with one header
 * caption per column pair. Only positive widths are applied, so 0 or a negative width leaves that
 * column at Qt's default.
 */
#include "resultlist.h"

#include <QHeaderView>
#include <QTreeWidget>

QTreeWidget* MakeResultList(QWidget* parent, const char* name, const QList<QPair<QString, int>>& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList captions;
    for (const auto& column : columns)
        captions.append(column.first);
    list->setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).second > 0)
            list->header()->resizeSection(i, columns.at(i).second);
    return list;
}
