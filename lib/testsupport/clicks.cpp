/*
 * Drives widgets and item views with QTest mouse events at the places where they are drawn, and
 * reports problems as gtest failures. Every click first passes DrawnAt, which checks that the
 * target is shown, that the point is in bounds, and what the window's childAt finds there. Item
 * clicks go through ItemPoint, which scrolls the item into view and takes the centre of its
 * visible part. The row variants turn a row and column under the view's root into an index. Right
 * clicks add a context-menu event and send the release to any pop-up that opened. ClickMenuItem
 * acts only on the active pop-up menu.
 */
#include "clicks.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Gives the class name, plus the object name in quotes when one is set (for example QToolButton
// "next"), or "(none)" for a null widget.
QString Describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className())
        + (name.isEmpty() ? QString() : QStringLiteral(" \"") + name + QLatin1Char('"'));
}

std::string Text(const QString& text)
{
    return text.toStdString();
}

// Where on the viewport the item is drawn: the centre of its visible part, checked against what
// the view itself finds at that point.
bool ItemPoint(QAbstractItemView* view, const QModelIndex& index, QPoint& at)
{
    // The index must come from the view's current model; an index from another model, such as a
    // proxy's source, fails here.
    if (!index.isValid() || index.model() != view->model()) {
        ADD_FAILURE() << "no such item in " << Text(Describe(view));
        return false;
    }
    // Scrolls first: an item outside the viewport would otherwise give an empty intersection
    // below.
    view->scrollTo(index);
    // Clipped to the viewport, so a partly hidden item is clicked in its shown part. A rect
    // spanning y 90..130 in a viewport of height 100 keeps 90..99, with centre y 94.
    const QRect visible = view->visualRect(index) & view->viewport()->rect();
    if (visible.isEmpty()) {
        ADD_FAILURE() << "item " << index.row() << "," << index.column() << " of " << Text(Describe(view))
                      << " is not drawn";
        return false;
    }
    at = visible.center();
    // Catches an item that is covered at that point, for example by a spanning neighbour.
    if (view->indexAt(at) != index) {
        ADD_FAILURE() << "another item of " << Text(Describe(view)) << " is drawn at the place of item "
                      << index.row();
        return false;
    }
    // The last check is against other widgets drawn over the viewport.
    return DrawnAt(view->viewport(), at);
}

} // namespace

bool DrawnAt(QWidget* target, QPoint local)
{
    // A null target fails here as well, so callers such as ClickControl need no null check of
    // their own.
    if (!target || !target->isVisible()) {
        ADD_FAILURE() << Text(Describe(target)) << " is not shown";
        return false;
    }
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, local);
    // Both are needed: the point must lie inside the target, and the target itself may lie partly
    // outside its window.
    if (!target->rect().contains(local) || !window->rect().contains(inWindow)) {
        ADD_FAILURE() << "the point lies outside " << Text(Describe(target)) << " or its window";
        return false;
    }
    // childAt returns the deepest child at the point, so a click on a label inside the target
    // still counts as reaching the target.
    QWidget* hit = window->childAt(inWindow);
    if (hit != target && !target->isAncestorOf(hit)) {
        ADD_FAILURE() << Text(Describe(hit)) << " is drawn over " << Text(Describe(target));
        return false;
    }
    return true;
}

bool ClickItem(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers modifiers)
{
    QPoint at;
    if (!ItemPoint(view, index, at))
        return false;
    // The event goes to the viewport, not to the view, because item views take their mouse events
    // there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    return true;
}

bool DoubleClickItem(QAbstractItemView* view, const QModelIndex& index)
{
    QPoint at;
    if (!ItemPoint(view, index, at))
        return false;
    // A person's double click: press and release, then the second press that the system reports
    // as a double click, and its release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool ClickRow(QAbstractItemView* view, int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (!view->model()) {
        ADD_FAILURE() << Text(Describe(view)) << " has no model";
        return false;
    }
    // A row or column out of range gives an invalid index, which ItemPoint then reports as a
    // failure.
    return ClickItem(view, view->model()->index(row, column, view->rootIndex()), modifiers);
}

bool DoubleClickRow(QAbstractItemView* view, int row, int column)
{
    if (!view->model()) {
        ADD_FAILURE() << Text(Describe(view)) << " has no model";
        return false;
    }
    return DoubleClickItem(view, view->model()->index(row, column, view->rootIndex()));
}

bool ClickControlAt(QWidget* control, QPoint local)
{
    if (!DrawnAt(control, local))
        return false;
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

bool ClickControl(QWidget* control)
{
    // A null control passes an empty point, and DrawnAt reports the failure.
    return ClickControlAt(control, control ? control->rect().center() : QPoint());
}

bool RightClickControlAt(QWidget* control, QPoint local)
{
    if (!DrawnAt(control, local))
        return false;
    // In the order this desktop delivers them: the press, the context-menu request that comes
    // with it (unless the control opened a menu on the press itself), and the release, which goes
    // to the menu once one is open and never reaches the control.
    const QPoint global = control->mapToGlobal(local);
    // A control may open its menu on the press itself; checking for an active pop-up afterwards
    // avoids sending a second request.
    QTest::mousePress(control, Qt::RightButton, Qt::NoModifier, local);
    if (!QApplication::activePopupWidget()) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, local, global);
        QApplication::sendEvent(control, &request);
    }
    // The release is mapped through global coordinates into the menu, because the menu and the
    // control have different origins.
    if (QWidget* menu = QApplication::activePopupWidget())
        QTest::mouseRelease(menu, Qt::RightButton, Qt::NoModifier, menu->mapFromGlobal(global));
    else
        QTest::mouseRelease(control, Qt::RightButton, Qt::NoModifier, local);
    // Lets the effects of the release and of any menu take place before the caller goes on.
    QApplication::processEvents();
    return true;
}

bool RightClickItem(QAbstractItemView* view, const QModelIndex& index)
{
    QPoint at;
    if (!ItemPoint(view, index, at))
        return false;
    return RightClickControlAt(view->viewport(), at);
}

bool RightClickRow(QAbstractItemView* view, int row, int column)
{
    if (!view->model()) {
        ADD_FAILURE() << Text(Describe(view)) << " has no model";
        return false;
    }
    return RightClickItem(view, view->model()->index(row, column, view->rootIndex()));
}

bool ClickMenuItem(const QString& caption)
{
    // The cast is null both when no pop-up is open and when the pop-up is not a QMenu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        ADD_FAILURE() << "no menu is open for " << Text(caption);
        return false;
    }
    for (QAction* action : menu->actions()) {
        // The captions must match exactly, including any '&' marks, and the first visible match
        // wins.
        if (action->text() == caption && action->isVisible()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            QApplication::processEvents();
            // A submenu opens after a delay; this waits up to 2000 ms for it to become the active
            // pop-up.
            if (QMenu* sub = action->menu())
                return QTest::qWaitFor([sub] { return QApplication::activePopupWidget() == sub; }, 2000);
            return true;
        }
    }
    ADD_FAILURE() << "the menu shows no " << Text(caption);
    return false;
}

bool ClickActionButton(QWidget* container, QAction* action)
{
    QWidget* button = nullptr;
    // widgetForAction covers tool bars. For other containers, or when the bar has no widget for
    // the action, the code searches visible tool buttons among all descendants.
    if (auto* bar = qobject_cast<QToolBar*>(container))
        button = bar->widgetForAction(action);
    if (!button) {
        for (QToolButton* candidate : container->findChildren<QToolButton*>()) {
            if (candidate->defaultAction() == action && candidate->isVisible()) {
                button = candidate;
                break;
            }
        }
    }
    if (!button) {
        ADD_FAILURE() << "no button of " << Text(Describe(container)) << " shows " << Text(action->text());
        return false;
    }
    // ClickControl still checks that the button is drawn and not covered.
    return ClickControl(button);
}
