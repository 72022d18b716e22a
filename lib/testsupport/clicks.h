#pragma once

// Clicks as a person makes them: QTest presses the left button at the place where the item or the
// control is drawn, so the views and buttons react as they do to the mouse (a list view moves its
// current item before it selects, a covered button never hears of the click). Each returns false,
// with a test failure that says why, when there is nothing there to click: a window not shown, a
// hidden or covered control, an item scrolled out of sight.

#include <QModelIndex>
#include <QPoint>

class QAbstractItemView;
class QAction;
class QString;
class QWidget;

bool ClickItem(
    QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickItem(QAbstractItemView* view, const QModelIndex& index);
// The item of row (and column) under the view's root: a list's row, a tree's top-level row.
bool ClickRow(
    QAbstractItemView* view, int row, int column = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool DoubleClickRow(QAbstractItemView* view, int row, int column = 0);

// The control at its centre, or at a point of its own.
bool ClickControl(QWidget* control);
bool ClickControlAt(QWidget* control, QPoint local);
// The button that shows action in container (a tool bar or any widget holding action buttons).
bool ClickActionButton(QWidget* container, QAction* action);

// A right click where the item or the point is drawn: the press, the context-menu request the
// system sends with it, then the release, to the menu when one opened.
bool RightClickItem(QAbstractItemView* view, const QModelIndex& index);
bool RightClickRow(QAbstractItemView* view, int row, int column = 0);
bool RightClickControlAt(QWidget* control, QPoint local);

// The item of the open pop-up menu with that caption, clicked where the menu draws it; for a
// submenu, true once the submenu is open (it opens after a short delay, as for the mouse).
bool ClickMenuItem(const QString& caption);

// True when a click at local of target reaches target or one of its children: it is shown, inside
// its window and no other control is drawn over that place.
bool DrawnAt(QWidget* target, QPoint local);
