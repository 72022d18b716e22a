/*
 * Animates a page turn on the shown image, as a curl, a cross-fade or a single copy, depending on
 * the settings. Each animated frame is drawn from a kept copy of the spread shown at the start,
 * then presented. The frame is then held until the minimum frame time has passed. Every path ends
 * by copying next over shown and presenting once more.
 */
#include "turnanimator.h"

#include "pagenavigator.h"
#include "turngeometry.h"

#include <QPainter>
#include <QThread>

#include <cstring>

TPageTurnAnimator::TPageTurnAnimator()
    : m_engine(std::random_device {}())
{
    // Gives a value in 0..n-1; n of 0 or less gives 0.
    m_random = [this](int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(m_engine); };
    // By default the wait blocks the calling thread; a test can replace it with setFrameWait.
    m_wait = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
}

void TPageTurnAnimator::FinishFrame(const QElapsedTimer& clock)
{
    // Waits only for the rest of the minimum: with 40 ms set and 15 ms spent, it waits 25 ms.
    const qint64 left = qint64(m_minimumFrameMs) - clock.elapsed();
    if (left > 0 && m_wait)
        m_wait(int(left));
}

static void CopyWhole(QImage& shown, const QImage& next)
{
    QPainter p(&shown);
    // Source mode replaces shown's pixels with next's instead of blending them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, next);
}

// A copy of shown in keep, into the memory keep already has when it can: a fresh 8 MB copy at
// 1920x1080 first faults in every page of it, which made the first frame of each turn the
// longest by far.
static const QImage& KeepCopy(QImage& keep, const QImage& shown)
{
    if (keep.size() == shown.size() && keep.format() == shown.format()
        && keep.bytesPerLine() == shown.bytesPerLine())
        std::memcpy(keep.bits(), shown.constBits(), size_t(shown.sizeInBytes()));
    else
        keep = shown.copy();
    return keep;
}

void TPageTurnAnimator::AnimatePageTurn(
    QImage& shown, const QImage& next, int direction, int variant, const std::function<void()>& present)
{
    m_frames = 0;
    // A negative variant picks one of three at random; otherwise it is taken modulo 3.
    m_variant = variant >= 0 ? variant % 3 : Random(3);
    const QImage& old = KeepCopy(m_old, shown); // the clean copy every frame starts from
    const std::vector<int> schedule
        = TurnSchedule(m_settings.turnPageSpeed, shown.width(), m_settings.zoom, m_settings.turnpageAvgSpeed);
    // Rounds up, so a width of 921 gives 461.
    const int half = (shown.width() + 1) / 2;
    QElapsedTimer clock;
    m_painter.BeginTurn();
    for (int d : schedule) {
        // Restarted for each frame, so the minimum time covers painting and presenting together.
        clock.start();
        TCurlFrame frame;
        frame.d = d;
        frame.theta = FoldAngle(m_variant, d, half);
        frame.direction = direction;
        frame.lampMode = m_settings.lampMode;
        m_painter.Paint(shown, old, next, frame);
        ++m_frames;
        if (present)
            present();
        FinishFrame(clock);
    }
    m_painter.EndTurn();
    // Whatever the schedule held, the last presented image equals next, which adds one present
    // call beyond the frames drawn.
    CopyWhole(shown, next);
    if (present)
        present();
}

void TPageTurnAnimator::CrossFadeSpread(
    QImage& shown, const QImage& next, const std::function<void()>& present)
{
    m_frames = 0;
    const int n = CrossFadeSteps(m_settings.turnPageSpeed);
    // A step count of zero or less skips the fade and goes straight to the final copy.
    if (n > 0) {
        const QImage& old = KeepCopy(m_old, shown);
        QElapsedTimer clock;
        for (int k = 0; k < n; ++k) {
            clock.start();
            PaintCrossFade(shown, old, next, k, n);
            ++m_frames;
            if (present)
                present();
            FinishFrame(clock);
        }
    }
    CopyWhole(shown, next);
    if (present)
        present();
}

void TPageTurnAnimator::Turn(
    QImage& shown, const QImage& next, int direction, const std::function<void()>& present)
{
    switch (ChooseTurnEffect(m_settings.pageturnEffect, m_settings.pageTurnGradually)) {
    case TTurnEffect::Curl:
        AnimatePageTurn(shown, next, direction, -1, present);
        break;
    case TTurnEffect::CrossFade:
        CrossFadeSpread(shown, next, present);
        break;
    case TTurnEffect::None:
        m_frames = 0;
        CopyWhole(shown, next);
        if (present)
            present();
        break;
    }
}
