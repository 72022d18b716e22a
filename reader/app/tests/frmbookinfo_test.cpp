#include "frmbookinfo.h"

#include "messagebox.h"
#include "testsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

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
    for (const char* text : { "javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.c", "ftp://x/y" }) {
        SCOPED_TRACE(text);
        const QUrl url = BookInfoWebAddress(QString::fromLatin1(text));
        if (url.isValid()) {
            EXPECT_TRUE(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
        }
    }
}
