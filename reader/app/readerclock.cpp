/*
 * Draws the reader's small clock, digital or analogue, repaints it each second and fires an alarm
 * once a day at the set hour and minute. The alarm text and the frameless window that shows it are
 * built here too. A one-second timer calls Tick, which repaints only a visible clock but checks
 * the alarm either way before calling onAlarm. A left click or the context menu reports a face
 * change through onFaceSwitch; the owner then picks the mode and calls setMode. The prompt window
 * is dragged by its label, with the system move where the platform allows it.
 */
#include "readerclock.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

QSize ClockFaceSize(int mode)
{
    return mode == kClockDigital ? QSize(40, 20) : QSize(30, 30);
}

// Any mode other than kClockDigital switches to digital.
int NextClockStyle(int mode)
{
    return mode == kClockDigital ? kClockAnalogue : kClockDigital;
}

QString ClockAlarmText(QTime now, const QString& prompt)
{
    // Whole hours drop the minutes. Numbers are not zero-padded, so 9:05 gives hour 9 and minute
    // 5.
    const QString head = now.minute() == 0
        ? QString::fromUtf8("现在时间是%1时整").arg(now.hour())
        : QString::fromUtf8("现在时间是%1时%2分").arg(now.hour()).arg(now.minute());
    // A blank line in CR-LF form separates the time from the prompt.
    return head + QStringLiteral("\r\n\r\n") + prompt;
}

void TClockAlarm::setTime(QTime time)
{
    // A new time clears the fired date so it can still fire today. Setting the same time again
    // keeps the date, so a time that already fired today does not fire twice.
    if (time != m_time)
        m_firedOn = QDate();
    m_time = time;
}

bool TClockAlarm::Due(const QDateTime& now)
{
    // An invalid, unset time never fires.
    if (!m_time.isValid())
        return false;
    const QTime t = now.time();
    // Ticks come every second, so the matching minute is seen about sixty times, and recording the
    // date lets only the first fire. For 07:30, the tick at 07:30:00 fires; 07:30:01 returns
    // false, and the alarm fires again the next day.
    if (t.hour() != m_time.hour() || t.minute() != m_time.minute() || m_firedOn == now.date())
        return false;
    m_firedOn = now.date();
    return true;
}

TReaderClock::TReaderClock(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RxClock1"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(ClockFaceSize(m_mode));
    Pop_Clock = new QMenu(this);
    // Its text is set each time the menu opens, from the current mode.
    mu_clockstyle = Pop_Clock->addAction(QString());
    connect(mu_clockstyle, &QAction::triggered, this, [this] {
        if (onFaceSwitch)
            onFaceSwitch();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Tick(QDateTime::currentDateTime()); });
    m_timer->start();
}

void TReaderClock::setMode(int mode)
{
    // Anything other than digital is stored as analogue, so m_mode holds one of the two.
    m_mode = mode == kClockDigital ? kClockDigital : kClockAnalogue;
    resize(ClockFaceSize(m_mode));
    update();
}

void TReaderClock::Tick(const QDateTime& now)
{
    // A hidden clock skips painting, but its alarm is still checked.
    if (isVisible())
        update();
    if (m_alarm.Due(now) && onAlarm)
        onAlarm();
}

void TReaderClock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QTime now = QTime::currentTime();
    const QColor face(110, 110, 110, 220);
    if (m_mode == kClockDigital) {
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, now.toString(QStringLiteral("hh:mm")));
        return;
    }
    // The dial is inset one pixel so its outline is not clipped; on a 30x30 face r is 14.
    const QRectF dial = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(230, 230, 230), 1));
    p.setBrush(face);
    p.drawEllipse(dial);
    p.translate(dial.center());
    const double r = dial.width() / 2;
    // Angle 0 is twelve o'clock, turning clockwise. x is sin and y is -cos because y grows
    // downward; each mark runs from r-3 to r-1.
    for (int k = 0; k < 12; ++k) {
        const double a = k * M_PI / 6;
        p.drawLine(QPointF(std::sin(a) * (r - 3), -std::cos(a) * (r - 3)),
            QPointF(std::sin(a) * (r - 1), -std::cos(a) * (r - 1)));
    }
    // The hour hand advances with the minutes: 3:30 gives 3.5 * π/6, which is 105 degrees. The
    // minute hand advances with the seconds, so 30 minutes gives π, straight down.
    const double hour = (now.hour() % 12 + now.minute() / 60.0) * M_PI / 6;
    const double minute = (now.minute() + now.second() / 60.0) * M_PI / 30;
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(std::sin(hour) * r * 0.5, -std::cos(hour) * r * 0.5));
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(std::sin(minute) * r * 0.8, -std::cos(minute) * r * 0.8));
}

void TReaderClock::mousePressEvent(QMouseEvent* event)
{
    // onPress runs for any button, including the right press before the context menu; only the
    // left button switches the face.
    if (onPress)
        onPress();
    if (event->button() == Qt::LeftButton && onFaceSwitch)
        onFaceSwitch();
}

void TReaderClock::contextMenuEvent(QContextMenuEvent* event)
{
    // The item names the style the clock is not in.
    mu_clockstyle->setText(
        m_mode == kClockAnalogue ? QString::fromUtf8("数字时钟样式") : QString::fromUtf8("指针时钟样式"));
    Pop_Clock->popup(event->globalPos());
}

TFrm_Clockprompt::TFrm_Clockprompt(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Frm_Clockprompt"));
    setWindowTitle(QString::fromUtf8("提醒"));
    // About 78 percent opaque, over the black background set below.
    setWindowOpacity(200 / 255.0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(320, 170);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Plain text keeps the prompt from being read as rich text.
    Label1->setTextFormat(Qt::PlainText);
    QFont font = Label1->font();
    font.setPointSize(12);
    font.setBold(true);
    Label1->setFont(font);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    // The label fills most of the window, so it carries the drag handling in eventFilter.
    Label1->installEventFilter(this);
    layout->addWidget(Label1, 1);
    Button1 = new QPushButton(QString::fromUtf8("知道了"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

void TFrm_Clockprompt::ShowPrompt(const QString& text)
{
    Label1->setText(text);
    // Centred on the primary screen's work area; with no screen the window keeps its place.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
    show();
    raise();
}

bool TFrm_Clockprompt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Label1)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            QWindow* handle = windowHandle();
            // Without a window manager the system move is refused: move by hand.
            m_manualDrag = !(handle && handle->startSystemMove());
            // The offset from the frame's corner keeps the same point of the window under the
            // pointer while dragging by hand.
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    } else if (event->type() == QEvent::MouseMove && m_manualDrag) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton)
            move(mouse->globalPosition().toPoint() - m_dragOffset);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_manualDrag = false;
    }
    // Events are passed on rather than eaten, so the label still receives them.
    return QWidget::eventFilter(watched, event);
}
