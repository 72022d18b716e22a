#include "actioncollection.h"

#include <QAction>
#include <QWidget>

TActionCollection::TActionCollection(QWidget* owner)
    : m_owner(owner)
{
}

void TActionCollection::Add(std::initializer_list<TActionSpec> table)
{
    for (const TActionSpec& spec : table)
        Add(spec);
}

QAction* TActionCollection::Add(const TActionSpec& spec)
{
    auto* action = new QAction(spec.caption, m_owner);
    action->setObjectName(QLatin1String(spec.name));
    if (!spec.hint.isEmpty()) {
        action->setToolTip(spec.hint);
        action->setStatusTip(spec.hint);
    }
    if (!spec.key.isEmpty()) {
        action->setShortcut(spec.key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Only an action added to a widget of the window answers its key.
        m_owner->addAction(action);
    }
    if (spec.handler) {
        const std::function<void()> handler = spec.handler;
        QObject::connect(action, &QAction::triggered, m_owner, [handler] { handler(); });
    }
    if (spec.handle)
        *spec.handle = action;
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
