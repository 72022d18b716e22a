#pragma once

// The small clock of the full-window reader with its daily rest reminder: the clock face
// RxClock1 (analogue or digital), the alarm that fires once a day at the set minute, and the
// reminder window TFrm_Clockprompt.

#include <QDate>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;

inline constexpr int kClockDigital = 0;
inline constexpr int kClockAnalogue = 1;

// Analogue 30 x 30, digital 40 x 20; any other mode counts as analogue.
QSize ClockFaceSize(int mode);
int NextClockStyle(int mode);
// "现在时间是22时整" or "现在时间是22时41分", a blank line, then the rest message.
QString ClockAlarmText(QTime now, const QString& prompt);

// Fires once a day when the clock reaches the alarm's hour and minute.
class TClockAlarm
{
public:
    void setTime(QTime time);
    QTime time() const { return m_time; }
    // True the first time now is in the alarm's minute on a given day.
    bool Due(const QDateTime& now);

private:
    QTime m_time;
    QDate m_firedOn;
};

class TReaderClock : public QWidget
{
public:
    explicit TReaderClock(QWidget* parent);
    void setMode(int mode); // resizes to the face
    int mode() const { return m_mode; }
    TClockAlarm& alarm() { return m_alarm; }
    // Runs the alarm check as the clock's timer does, at the given time.
    void Tick(const QDateTime& now);

    std::function<void()> onPress; // panels away, focus back to the pages
    std::function<void()> onFaceSwitch; // a click: the face changes
    std::function<void()> onAlarm;
    QMenu* Pop_Clock = nullptr;
    QAction* mu_clockstyle = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_mode = kClockAnalogue;
    TClockAlarm m_alarm;
    QTimer* m_timer = nullptr;
};

// The reminder: borderless, on top, 80 % opaque, black, centred on the screen; a press on the
// text moves it, "知道了" closes it.
class TFrm_Clockprompt : public QWidget
{
public:
    explicit TFrm_Clockprompt(QWidget* parent = nullptr);
    void ShowPrompt(const QString& text);
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint m_dragOffset;
    bool m_manualDrag = false;
};
