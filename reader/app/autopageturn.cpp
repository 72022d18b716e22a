/*
 * Toggles automatic page turning through the ASysAutoPage action on key A: starting renames the
 * action, runs beforeStart, starts Timer_autopage at autopagetime seconds and turns once at once.
 * Each tick triggers the view's ANextPage action, skipping while the view is busy and stopping
 * once no book is open.
 */
#include "autopageturn.h"

#include "pageview.h"
#include "settings.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

TAutoPageTurn::TAutoPageTurn(QWidget* window, TPageView* view)
    : QObject(window)
    , m_view(view)
    , m_actions(window)
{
    setObjectName(QStringLiteral("AutoPageTurn"));
    m_action = m_actions.Add({ "ASysAutoPage", QStringLiteral("自动翻页"), {}, QKeySequence(Qt::Key_A),
        [this] { ASysAutoPage(); } });
    Timer_autopage = new QTimer(this);
    Timer_autopage->setObjectName(QStringLiteral("Timer_autopage"));
    connect(Timer_autopage, &QTimer::timeout, this, [this] { AutoPageTick(); });
}

bool TAutoPageTurn::AutoPageRunning() const
{
    return Timer_autopage->isActive();
}

void TAutoPageTurn::ASysAutoPage()
{
    if (AutoPageRunning())
        StopAutoPage();
    else
        StartAutoPage();
}

void TAutoPageTurn::StartAutoPage()
{
    m_action->setText(QStringLiteral("停止自动翻页"));
    m_action->setToolTip(m_action->text());
    if (beforeStart)
        beforeStart();
    // A setting of 0 or less would turn pages as fast as the loop runs.
    Timer_autopage->setInterval(std::max(1, TavioSet.autopagetime) * 1000);
    Timer_autopage->start();
    // The first turn comes at start; the timer's ticks follow it.
    TurnToNextPage();
}

void TAutoPageTurn::StopAutoPage()
{
    Timer_autopage->stop();
    m_action->setText(QStringLiteral("自动翻页"));
    m_action->setToolTip(m_action->text());
}

void TAutoPageTurn::AutoPageTick()
{
    if (!m_view->bookOpen()) {
        StopAutoPage();
        return;
    }
    if (m_view->busy())
        return; // a turn is running: the next tick turns
    TurnToNextPage();
}

void TAutoPageTurn::TurnToNextPage()
{
    QAction* next = m_view->Actions().Action("ANextPage");
    // A missing or disabled ANextPage turns nothing, and the timer keeps running.
    if (next && next->isEnabled())
        next->trigger();
}
