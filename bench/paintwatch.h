#pragma once

// Whether a widget was painted since the flag was last cleared: the benchmarks that time a window
// up to its first paint install it on the widget that shows the content.

#include <QEvent>
#include <QObject>

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};
