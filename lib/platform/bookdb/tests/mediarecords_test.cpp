/*
 * Tests SaveMediaReco, which fills the current row of a Medias query with a media record's url,
 * caption and, when embedding is asked for, the file's bytes; it also tests the helpers that turn
 * a media url into a file name and an extraction path. Each fixture test works on a freshly made
 * empty book, appends one row, saves the record into it and then checks the columns after post().
 * The failure cases show that url and caption are written even when the bytes are not.
 */
#include "mediarecords.h"

#include "bookquery.h"
#include "booktestutil.h"
#include "filenames.h"
#include "filepermissions.h"
#include "settings.h"
#include "testsupport.h"

#include <QFile>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class MediaRecordsTest : public ::testing::Test
{
protected:
    // Every test gets its own folder and a new empty book, so Medias starts with no rows; the
    // ASSERT stops the test if the book does not open.
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("media"));
        ASSERT_EQ(
            db.open(MakeEmptyBook(folder, QStringLiteral("book.pfq")), BookKey::Book), BookOpenResult::Ok);
    }

    QString folder;
    BookDatabase db;
};

} // namespace

TEST_F(MediaRecordsTest, EmbeddedFile_storesItsBytesUrlAndCaption)
{
    const QString music = folder + u"/春江.mp3";
    // The 3 header bytes plus 1000 filler bytes give the 1003 bytes the media column must hold.
    WriteTestFile(music, QByteArray("ID3") + QByteArray(1000, '\x7F'));
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    // SaveMediaReco only fills the appended row; the row reaches the table through the post() that
    // follows.
    EXPECT_TRUE(SaveMediaReco(medias, TMediaReco { ToAnsi(music), Gbk("春江花月夜"), true }));
    medias.post();
    EXPECT_EQ(medias.asBytes("media").size(), 1003);
    EXPECT_EQ(medias.asText("url"), ToAnsi(music));
    EXPECT_EQ(medias.asText("caption"), Gbk("春江花月夜"));
}

TEST_F(MediaRecordsTest, NotEmbedded_storesOnlyUrlAndCaption)
{
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    EXPECT_TRUE(SaveMediaReco(medias, TMediaReco { "http://music.example/a.mp3", "web", false }));
    medias.post();
    EXPECT_TRUE(medias.isNull("media"));
    EXPECT_EQ(medias.asText("url"), AnsiString("http://music.example/a.mp3"));

    // Embed asked for a file that is not there: nothing to store, no failure.
    medias.append();
    EXPECT_TRUE(SaveMediaReco(medias, TMediaReco { ToAnsi(folder + u"/gone.mp3"), "gone", true }));
    medias.post();
    EXPECT_TRUE(medias.isNull("media"));
}

TEST_F(MediaRecordsTest, UnreadableFile_reportsFailureButKeepsUrlAndCaption)
{
    const QString music = folder + u"/locked.mp3";
    WriteTestFile(music, "ID3data");
    // Owner-write only, with no read permission, so reading the bytes for embedding fails.
    QFile::setPermissions(music, QFileDevice::WriteOwner);
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    {
        // The save runs while the bind is in scope, and the test stops if the bind reports it
        // could not be set up.
        const FilePermissionsBind bind;
        ASSERT_TRUE(bind.ok());
        EXPECT_FALSE(SaveMediaReco(medias, TMediaReco { ToAnsi(music), "locked", true }));
    }
    medias.post();
    EXPECT_TRUE(medias.isNull("media"));
    EXPECT_EQ(medias.asText("caption"), AnsiString("locked"));
    // A failed save leaves its message where MediaStoreErrorText returns it.
    EXPECT_EQ(MediaStoreErrorText(), Gbk("存入音频出错。"));
}

TEST_F(MediaRecordsTest, TooLargeFile_reportsFailureButKeepsUrlAndCaption)
{
    const QString music = folder + u"/long.mp3";
    WriteTestFile(music, QByteArray(2048, 'm'));
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    // The third argument is a byte limit: a 2048-byte file against 1024 makes the save return
    // false with no bytes stored, yet url and caption are still written.
    EXPECT_FALSE(SaveMediaReco(medias, TMediaReco { ToAnsi(music), "long", true }, 1024));
    medias.post();
    EXPECT_TRUE(medias.isNull("media"));
    EXPECT_EQ(medias.asText("url"), ToAnsi(music));
    EXPECT_EQ(medias.asText("caption"), AnsiString("long"));
}

// Only the last component survives, whatever the separator style, a drive prefix or leading parent
// steps; a bare "..", a trailing separator or an empty url gives an empty name.
TEST(MediaRecords, FileNameFromUrl_isOneSafeComponent)
{
    const struct
    {
        const char* url;
        const char* name;
    } cases[] = {
        { "C:\\Music\\spring.mp3", "spring.mp3" },
        { "/home/maker/music/summer.wma", "summer.wma" },
        { "http://host/path/autumn.mp3", "autumn.mp3" },
        { "../../../.config/autostart/x.desktop", "x.desktop" },
        { "c:winter.mid", "winter.mid" },
        { "..", "" },
        { "music/..", "" },
        { "", "" },
        { "dir/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaFileNameFromUrl(c.url), QString::fromUtf8(c.name)) << c.url;
}

// The book's folder is the media temp folder plus the id and a slash; an id or a media name with
// parent steps still resolves inside the temp folder.
TEST(MediaRecords, ExtractPath_staysInsideTheBooksOwnFolder)
{
    const QString bookFolder = GetBookMediaFolder("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ASSERT_FALSE(bookFolder.isEmpty());
    EXPECT_EQ(bookFolder, GetMediaTempFolder() + u"6F9619FF-8B86-D011-B42D-00C04FC964FF/");
    EXPECT_EQ(MediaExtractPath(bookFolder, "..\\..\\evil.mp3"), bookFolder + u"evil.mp3");
    EXPECT_TRUE(MediaExtractPath(bookFolder, "..").isEmpty());
    EXPECT_NE(GetBookMediaFolder("../../x"), GetBookMediaFolder("other"));
    EXPECT_TRUE(IsPathInsideFolder(GetMediaTempFolder(), GetBookMediaFolder("../../x")));
}
