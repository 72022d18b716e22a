#pragma once

// Automatic page turning: ASysAutoPage turns a page at once and then every autopagetime seconds,
// until it is chosen again, the reader asks it to stop (a hand turn, the last spread, reading
// aloud) or the book goes.

#include "actioncollection.h"

#include <QObject>

#include <functional>

class QTimer;
class QWidget;
class TPageView;

class TAutoPageTurn : public QObject
{
    Q_OBJECT
public:
    // window: the reader window, which gets the action; view: the page view that turns.
    TAutoPageTurn(QWidget* window, TPageView* view);

    // "ASysAutoPage".
    const TActionCollection& Actions() const { return m_actions; }

    void ASysAutoPage();
    void StartAutoPage();
    void StopAutoPage();
    // One tick of Timer_autopage: the next spread, unless a turn is still running.
    void AutoPageTick();
    bool AutoPageRunning() const;

    // Run before the first turn: the magnifier goes, it would show a spread left behind.
    std::function<void()> beforeStart;

private:
    void TurnToNextPage();

    TPageView* m_view;
    TActionCollection m_actions;
    QAction* m_action = nullptr;
    QTimer* Timer_autopage = nullptr;
};
