#pragma once

// The actions of one window, made from a table and found by objectName. Every program window
// makes its actions here; tests find them with findChild<QAction*>(name).

#include "actionstate.h"

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QWidget;

struct TActionSpec
{
    const char* name; // objectName, "ASave"
    QString caption;
    QString hint = {}; // tool tip and status tip; empty: none
    QKeySequence key = {}; // a shortcut of the whole window; empty: none
    std::function<void()> handler = {}; // run on triggered
    QAction** handle = nullptr; // where the window keeps the action for its own code, if anywhere
    bool checkable = false;
};

// Owns nothing itself: the actions are children of the owner window, which outlives the collection
// or shares its lifetime.
class TActionCollection
{
public:
    // context: where the keys work; a view inside a window keeps its keys to itself with
    // Qt::WidgetWithChildrenShortcut.
    explicit TActionCollection(QWidget* owner, Qt::ShortcutContext context = Qt::WindowShortcut);

    // Makes the actions of the table in its order. A name made before gets a second action.
    void Add(std::initializer_list<TActionSpec> table);
    QAction* Add(const TActionSpec& entry);

    // The action of that objectName; nullptr when there is none.
    QAction* Action(const char* name) const;
    QList<QAction*> Actions() const { return m_actions; }

    // The actions of a part of the window (a view, a panel) found and ruled here too; that part
    // keeps owning them and outlives this collection's use of them.
    void Include(const TActionCollection& part);

    // The enabling rules' answers applied: each named action enabled or disabled; a name without
    // an action is skipped, so the rules may name actions a window does not show.
    void ApplyEnabled(std::initializer_list<std::pair<const char*, bool>> states) const;
    // Enabled and shown as the rules say; a name without an action is left to the caller, which
    // may rule a control of that name.
    void ApplyStates(const QHash<QByteArray, TActionState>& states) const;

private:
    QWidget* m_owner;
    Qt::ShortcutContext m_context;
    QList<QAction*> m_actions;
};
