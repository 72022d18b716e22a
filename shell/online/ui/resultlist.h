#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTreeWidget;
class QWidget;

// A list of the search and download pages: flat, one selected row, the columns' captions and widths
// in pixels (0 or less: Qt's own width).
QTreeWidget* MakeResultList(QWidget* parent, const char* name, const QList<QPair<QString, int>>& columns);
