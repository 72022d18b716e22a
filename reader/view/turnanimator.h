#pragma once

// Runs a page turn frame by frame into the shown spread: the curl along its schedule or the
// cross-fade, then the next spread whole. Each frame is handed to a present callback (the page
// box repaints synchronously) and held for at least the minimum frame time, so the curl is seen
// however fast the frames are drawn.

#include "turnpainter.h"

#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <random>

struct TTurnSettings
{
    int turnPageSpeed = 8;
    bool turnpageAvgSpeed = false;
    int pageturnEffect = 1;
    bool pageTurnGradually = true;
    int lampMode = 0;
    double zoom = 1.0;
};

class TPageTurnAnimator
{
public:
    TPageTurnAnimator();

    void setSettings(const TTurnSettings& settings) { m_settings = settings; }
    const TTurnSettings& settings() const { return m_settings; }
    void setMinimumFrameTime(int milliseconds) { m_minimumFrameMs = milliseconds; }
    // Gives a whole number 0 .. n - 1: the angle law of each turn. Tests fix it.
    void setRandom(std::function<int(int)> random) { m_random = std::move(random); }
    int Random(int n) { return m_random(n); }
    // Waits out the rest of a frame, in milliseconds; a thread sleep unless a test replaces it.
    void setFrameWait(std::function<void(int)> wait) { m_wait = std::move(wait); }

    // The curl: shown holds the old spread and ends as next. direction 1 lifts the right edge,
    // 2 the left one; variant -1 picks an angle law at random.
    void AnimatePageTurn(
        QImage& shown, const QImage& next, int direction, int variant, const std::function<void()>& present);
    void CrossFadeSpread(QImage& shown, const QImage& next, const std::function<void()>& present);
    // Curl, cross-fade or nothing, as the turn settings say.
    void Turn(QImage& shown, const QImage& next, int direction, const std::function<void()>& present);

    // Frames drawn by the last turn, the final whole spread not counted.
    int FramesDrawn() const { return m_frames; }

private:
    void FinishFrame(const QElapsedTimer& clock);

    TTurnSettings m_settings;
    int m_minimumFrameMs = 25;
    std::function<int(int)> m_random;
    std::function<void(int)> m_wait;
    std::mt19937 m_engine;
    TCurlPainter m_painter;
    QImage m_old; // the spread a turn starts from, kept for the next turn's copy
    int m_frames = 0;
    int m_variant = 0;
};
