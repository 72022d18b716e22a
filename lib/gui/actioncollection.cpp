#include "actioncollection.h"

#include <QAction>
#include <QWidget>

TActionCollection::TActionCollection(QWidget* owner)
    : m_owner(owner)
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
        action->setShortcut(entry.key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Only an action added to a widget of the window answers its key.
        m_owner->addAction(action);
    }
    if (entry.handler) {
        const std::function<void()> handler = entry.handler;
        QObject::connect(action, &QAction::triggered, m_owner, [handler] { handler(); });
    }
    if (entry.handle)
        *entry.handle = action;
    m_actions.append(action);
    return action;
}

QAction* TActionCollection::Action(const char* name) const
{
    const QLatin1String wanted(name);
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
