// The reader's clock: faces, the once-a-day alarm and its reminder, in the window too.
#include "readerclock.h"

#include "frmmain.h"
#include "messagebox.h"
#include "settings.h"
#include "windowtestsupport.h"

#include <QLabel>
#include <QPushButton>

// The text gives the hour alone when the minutes are zero, otherwise the hour and minutes with
// seconds dropped (22:41:30 gives 41 minutes), followed by two CRLFs before the caller's rest
// text.
TEST(ReaderClock, AlarmText_wholeHourOrHourAndMinutes)
{
    const QString rest = QString::fromUtf8("别看太久");
    EXPECT_EQ(ClockAlarmText(QTime(22, 0), rest), QString::fromUtf8("现在时间是22时整\r\n\r\n别看太久"));
    EXPECT_EQ(
        ClockAlarmText(QTime(22, 41, 30), rest), QString::fromUtf8("现在时间是22时41分\r\n\r\n别看太久"));
    EXPECT_EQ(ClockAlarmText(QTime(0, 5), rest), QString::fromUtf8("现在时间是0时5分\r\n\r\n别看太久"));
}

TEST(ReaderClock, FacesAndTheirSizes)
{
    EXPECT_EQ(ClockFaceSize(kClockAnalogue), QSize(30, 30));
    EXPECT_EQ(ClockFaceSize(kClockDigital), QSize(40, 20));
    // A style number that is neither face falls back to the analogue size of 30x30, and
    // NextClockStyle toggles between the two faces.
    EXPECT_EQ(ClockFaceSize(7), QSize(30, 30));
    EXPECT_EQ(NextClockStyle(kClockAnalogue), kClockDigital);
    EXPECT_EQ(NextClockStyle(kClockDigital), kClockAnalogue);
}

// Due answers true only within the alarm's minute and only once per day: 22:59:59 is before it,
// 23:00:01 fires, 23:00:30 is the same minute already fired, 23:01:00 is past it, and 23:00:59 on
// the next day fires again.
TEST(ReaderClock, Alarm_firesOnceADayInItsMinute)
{
    TClockAlarm alarm;
    alarm.setTime(QTime(23, 0));
    const QDate day(2026, 12, 15);
    EXPECT_FALSE(alarm.Due(QDateTime(day, QTime(22, 59, 59))));
    EXPECT_TRUE(alarm.Due(QDateTime(day, QTime(23, 0, 1))));
    EXPECT_FALSE(alarm.Due(QDateTime(day, QTime(23, 0, 30)))); // the same minute: once
    EXPECT_FALSE(alarm.Due(QDateTime(day, QTime(23, 1))));
    EXPECT_TRUE(alarm.Due(QDateTime(day.addDays(1), QTime(23, 0, 59)))); // the next day again
    // A new alarm time may fire on a day the old one already did.
    alarm.setTime(QTime(23, 30));
    EXPECT_TRUE(alarm.Due(QDateTime(day.addDays(1), QTime(23, 30))));
}

namespace {

class ReaderClockWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Quiet settings and a fresh app folder come first so every window test starts from the
        // same saved state.
        SetQuietReaderSettings();
        SetUpAppFolder();
        folder = MakeTestFolder(QStringLiteral("books"));
    }
    ScopedDialogAnswers answers;
    QString folder;
};

} // namespace

TEST_F(ReaderClockWindowTest, fullWindowShowsTheClockInTheCornerAndAClickSwitchesItsFace)
{
    // Set before the window is built so FormCreate starts in full screen with the clock showing
    // the analogue face.
    TavioSet.FullScreen = true;
    TavioSet.ShowClock = true;
    TavioSet.Clockstyle = kClockAnalogue;
    TFrm_main window(BookWithTextPages(folder, "clock.pfq", 2), false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    TReaderClock* clock = FindNamed<TReaderClock>(&window, "RxClock1");
    ASSERT_TRUE(clock->isVisible());
    EXPECT_EQ(clock->size(), QSize(30, 30));
    // The clock's bottom-right corner sits exactly on the window's, and after the click it still
    // does at the new 40x20 size.
    EXPECT_EQ(clock->geometry().bottomRight(), window.rect().bottomRight());

    QTest::mouseClick(clock, Qt::LeftButton);
    EXPECT_EQ(TavioSet.Clockstyle, kClockDigital);
    EXPECT_EQ(clock->size(), QSize(40, 20));
    EXPECT_EQ(clock->geometry().bottomRight(), window.rect().bottomRight());

    window.findChild<QAction*>(QStringLiteral("ASysFullScreen"))->trigger(); // windowed: no clock
    EXPECT_FALSE(clock->isVisible());
}

TEST_F(ReaderClockWindowTest, alarmShowsOneReminderOnlyWhenAskedAndVisible)
{
    TavioSet.FullScreen = true;
    TavioSet.ShowClock = true;
    TavioSet.ClockPrompt = ToAnsi(QString::fromUtf8("注意休息。"));
    TavioSet.ClockPrompttime = QTime(21, 0);
    TFrm_main window(BookWithTextPages(folder, "alarm.pfq", 2), false);
    ASSERT_TRUE(window.FormCreate());
    ActivateWindow(window);
    const QDate day = QDate::currentDate();

    // With reminders switched off, a tick exactly at the alarm minute creates no prompt window at
    // all.
    TavioSet.IsClockPrompt = false;
    FindNamed<TReaderClock>(&window, "RxClock1")->Tick(QDateTime(day, QTime(21, 0)));
    EXPECT_EQ(window.findChild<TFrm_Clockprompt*>(QStringLiteral("Frm_Clockprompt")), nullptr);

    TavioSet.IsClockPrompt = true;
    // A later day keeps the once-a-day rule from blocking it; 21:00:05 still falls in the alarm's
    // minute.
    FindNamed<TReaderClock>(&window, "RxClock1")->Tick(QDateTime(day.addDays(1), QTime(21, 0, 5)));
    TFrm_Clockprompt* prompt = window.findChild<TFrm_Clockprompt*>(QStringLiteral("Frm_Clockprompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(prompt->Label1->text().endsWith(QString::fromUtf8("\r\n\r\n注意休息。")));

    prompt->Button1->click();
    EXPECT_FALSE(prompt->isVisible());
    // Closing with the button only hides the prompt, so the next day's alarm shows the same object
    // again.
    FindNamed<TReaderClock>(&window, "RxClock1")->Tick(QDateTime(day.addDays(2), QTime(21, 0)));
    EXPECT_EQ(window.findChild<TFrm_Clockprompt*>(QStringLiteral("Frm_Clockprompt")),
        prompt); // one window for every alarm
    EXPECT_TRUE(prompt->isVisible());

    prompt->close();
    // With the main window hidden, a tick in the alarm minute leaves the closed prompt hidden.
    window.hide(); // hidden in the tray: no reminder
    FindNamed<TReaderClock>(&window, "RxClock1")->Tick(QDateTime(day.addDays(3), QTime(21, 0)));
    EXPECT_FALSE(prompt->isVisible());
}
