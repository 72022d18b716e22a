/*
 * Tests the splash shown for an EXE book from its trailer. It covers which labels and the message
 * box appear, that a message is shown as plain text, and how a web address from the trailer
 * becomes an http or https URL. It also checks that the splash hides while the start-up speech
 * check asks its question and shows again afterwards. ShowExeBookInfo builds and shows a splash
 * from an ExeBookTrailer, and ShowTrailer fills an existing one.
 */
#include "frmbookinfo.h"

#include "clicks.h"
#include "frmcheckspeech.h"
#include "messagebox.h"
#include "testsupport.h"
#include "windowtestsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// Only ShowStart and Maker are set, so Memo1, Lab_url and lab_email stay hidden while the maker
// label reads the name followed by 制作. Timer1 runs with a 60000 ms interval.
TEST(BookInfoSplash, emptyTextsHideTheirControls)
{
    ExeBookTrailer trailer;
    trailer.ShowStart = 1;
    trailer.Maker = Gbk("张三");
    std::unique_ptr<TFrm_BookInfo> splash(ShowExeBookInfo(trailer));
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->Memo1->isHidden());
    EXPECT_TRUE(splash->Lab_url->isHidden());
    EXPECT_TRUE(splash->lab_email->isHidden());
    EXPECT_FALSE(splash->lab_maker->isHidden());
    EXPECT_EQ(splash->lab_maker->text(), QStringLiteral("张三 制作"));
    EXPECT_TRUE(splash->lab_ver->text().startsWith(QStringLiteral("Tavio E书版本:")));
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_EQ(splash->Timer1->interval(), 60000);
}

// Markup in the message must come out character for character, so the tags are not rendered.
TEST(BookInfoSplash, messageIsShownAsPlainText)
{
    ExeBookTrailer trailer;
    trailer.StartMessage = "<b>bold</b>";
    TFrm_BookInfo splash;
    splash.ShowTrailer(trailer);
    EXPECT_FALSE(splash.Memo1->isHidden());
    EXPECT_EQ(splash.Memo1->toPlainText(), QStringLiteral("<b>bold</b>"));
}

TEST(BookInfoSplash, webAddressGetsItsScheme)
{
    EXPECT_EQ(BookInfoWebAddress(QStringLiteral("www.example.com")),
        QUrl(QStringLiteral("http://www.example.com")));
    EXPECT_EQ(BookInfoWebAddress(QStringLiteral("HTTP://example.com/a")),
        QUrl(QStringLiteral("HTTP://example.com/a")));
    // An https address gets no second scheme in front of it.
    EXPECT_EQ(BookInfoWebAddress(QStringLiteral("https://example.com")),
        QUrl(QStringLiteral("https://example.com")));
    EXPECT_FALSE(BookInfoWebAddress(QString()).isValid());
}

TEST(BookInfoSplash, addressesFromTheTrailerNeverLeaveTheWeb)
{
    // Other schemes may be refused with an invalid URL, but any URL that comes back valid has to
    // be http or https, compared without case.
    for (const char* text : { "javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.c", "ftp://x/y" }) {
        SCOPED_TRACE(text);
        const QUrl url = BookInfoWebAddress(QString::fromLatin1(text));
        if (url.isValid()) {
            EXPECT_TRUE(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
        }
    }
}

// An EXE book with a splash, started where the speech check is due: the check's question comes
// first and can be answered, then the splash is back for the rest of its time.
TEST(BookInfoSplash, stepsAsideForTheSpeechCheckAndComesBackAfterIt)
{
    SetQuietReaderSettings();
    // The speech check is due at start only because this setting is on and saved before the window
    // is created.
    TavioSet.PromptCheckSpeech = true;
    SaveSettings(kGroupAll);
    SetUpAppFolder();
    const QString folder = MakeTestFolder(QStringLiteral("splash-books"));
    const QString inner = BookWithTextPages(folder, "inner.pfq", 2);
    const QString exe = folder + QStringLiteral("/带封面的书");
    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.ShowStart = 1;
    trailer.StartMessage = Gbk("欢迎阅读");
    ASSERT_TRUE(WriteExeBook(trailer, inner, exe, true, QStringLiteral(TAVIO_READER_EXE), nullptr));

    ClearPendingQuit();
    std::unique_ptr<TFrm_BookInfo> splash(ShowExeBookInfo(trailer));
    ASSERT_TRUE(splash->isVisible());
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    // Runs while FormCreate waits on the modal question. Once the check is the active modal
    // widget, it confirms the splash is hidden and answers the check a single time through
    // btn_close.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* check = qobject_cast<TFrm_CheckSpeech*>(QApplication::activeModalWidget());
        if (!check || answered)
            return;
        answered = true;
        EXPECT_FALSE(splash->isVisible()) << "nothing lies over the question";
        EXPECT_TRUE(ClickControl(check->btn_close));
    });
    poll.start();
    TFrm_main window(exe, true);
    ASSERT_TRUE(window.FormCreate());
    poll.stop();
    EXPECT_TRUE(answered) << "the speech check came up at start";
    // After the check the splash has to show again by itself with its timer still running; Button1
    // then hides it.
    EXPECT_TRUE(RunEventsUntil([&] { return splash->isVisible(); })) << "the splash is back for its time";
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_TRUE(ClickControl(splash->Button1));
    EXPECT_FALSE(splash->isVisible());
}
