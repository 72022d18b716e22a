/*
 * Builds QActions from spec entries, each owned by the owner widget, and keeps them in a list that
 * name lookups search from the front. Add is the only place actions are made. Include merges
 * another collection's pointers without owning them. ApplyEnabled and ApplyStates resolve each
 * name through Action and skip names that have no action.
 */
#include "actioncollection.h"

#include <QAction>
#include <QWidget>

TActionCollection::TActionCollection(QWidget* owner, Qt::ShortcutContext context)
    : m_owner(owner)
    , m_context(context)
{
}

void TActionCollection::Add(std::initializer_list<TActionSpec> table)
{
    for (const TActionSpec& entry : table)
        Add(entry);
}

QAction* TActionCollection::Add(const TActionSpec& entry)
{
    auto* action = new QAction(entry.caption, m_owner);
    action->setObjectName(QLatin1String(entry.name));
    if (!entry.hint.isEmpty()) {
        action->setToolTip(entry.hint);
        action->setStatusTip(entry.hint);
    }
    if (!entry.key.isEmpty()) {
        // A shortcut takes the collection's context, and the action is also added to the owner
        // widget so that the key is heard there.
        action->setShortcut(entry.key);
        action->setShortcutContext(m_context);
        // Only an action added to a widget of the window answers its key.
        m_owner->addAction(action);
    }
    if (entry.handler) {
        // The handler is copied into the lambda so it outlives the spec table; with m_owner as the
        // connection context, the connection ends when the owner is destroyed.
        const std::function<void()> handler = entry.handler;
        QObject::connect(action, &QAction::triggered, m_owner, [handler] { handler(); });
    }
    action->setCheckable(entry.checkable);
    if (entry.handle)
        *entry.handle = action;
    m_actions.append(action);
    return action;
}

QAction* TActionCollection::Action(const char* name) const
{
    const QLatin1String wanted(name);
    // Linear search returning the first match, so a later action added under the same name is
    // never found by name.
    for (QAction* action : m_actions) {
        if (action->objectName() == wanted)
            return action;
    }
    return nullptr;
}

void TActionCollection::ApplyEnabled(std::initializer_list<std::pair<const char*, bool>> states) const
{
    for (const auto& [name, enabled] : states) {
        if (QAction* action = Action(name))
            action->setEnabled(enabled);
    }
}

void TActionCollection::Include(const TActionCollection& part)
{
    for (QAction* action : part.m_actions) {
        // The contains check keeps a repeated Include of the same part from listing its actions
        // twice.
        if (!m_actions.contains(action))
            m_actions.append(action);
    }
}

void TActionCollection::ApplyStates(const QHash<QByteArray, TActionState>& states) const
{
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (QAction* action = Action(it.key().constData())) {
            action->setEnabled(it.value().enabled);
            action->setVisible(it.value().visible);
        }
    }
}
