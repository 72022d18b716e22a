/*
 * Tests that BuildMusicPlayList turns the rows of a book's Medias table into playlist items, and
 * that RewriteMediasTable writes a playlist back into that table. SetUp makes a fresh book in a
 * test folder of its own. Each test fills Medias through AddMediaRows, which opens and closes its
 * own connection, and then opens the book again to build or rewrite. The rewrite tests hand one
 * open Medias query to RewriteMediasTable and read the outcome through a second query or a scalar.
 */
#include "musicplaylist.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "musictestbook.h"
#include "readerfixtures.h"
#include "testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class MusicPlayListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder(QStringLiteral("playlist"));
        path = MakeBook(folder, QStringLiteral("book.pfq"));
    }

    // Builds from a fresh connection each time. EXPECT_EQ stands where ASSERT_EQ cannot, since
    // gtest's fatal assertions only compile in functions returning void.
    std::vector<TMediaReco> Build()
    {
        BookDatabase db;
        EXPECT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
        BookQuery medias(db, "select * from Medias");
        medias.open();
        return BuildMusicPlayList(medias);
    }

    QString folder;
    QString path;
};

} // namespace

TEST_F(MusicPlayListTest, RowsGiveItemsInOrderWithEmbeddedFlag)
{
    // The link is compared as plain ASCII text, while captions and the local path are compared in
    // their Gbk form. Only the row given audio bytes comes back with Embed set.
    AddMediaRows(path,
        { { "http://music.example/a.mp3", "甲", {} }, { "C:\\music\\乙.mp3", "乙", QByteArray("ID3xyz") },
            { "/home/u/丙.ogg", "丙", {} } });

    const std::vector<TMediaReco> list = Build();

    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].FileName, AnsiString("http://music.example/a.mp3"));
    EXPECT_EQ(list[0].Caption, Gbk("甲"));
    EXPECT_FALSE(list[0].Embed);
    EXPECT_EQ(list[1].FileName, Gbk("C:\\music\\乙.mp3"));
    EXPECT_TRUE(list[1].Embed);
    EXPECT_FALSE(list[2].Embed);
}

TEST_F(MusicPlayListTest, FirstRowWithEmptyUrl_givesEmptyListEvenWithLaterRows)
{
    // The later row with a URL does not rescue the list: an empty URL in the first row gives no
    // items at all.
    AddMediaRows(path, { { "", "空", {} }, { "http://music.example/b.mp3", "乙", {} } });
    EXPECT_TRUE(Build().empty());
}

TEST_F(MusicPlayListTest, NoRows_givesEmptyList)
{
    EXPECT_TRUE(Build().empty());
}

TEST_F(MusicPlayListTest, AudioAboveTheReadLimit_isStillEmbedded)
{
    AddMediaRows(path, { { "a.mp3", "a", QByteArray(5000, 'x') } });
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery medias(db, "select * from Medias");
    // A field limit of 0 keeps the 5000 audio bytes from being read into the query, yet Embed is
    // still set, so the flag does not depend on the bytes having been fetched.
    medias.setFieldLimit("media", 0);
    medias.open();
    const std::vector<TMediaReco> list = BuildMusicPlayList(medias);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].Embed);
}

TEST_F(MusicPlayListTest, Rewrite_keepsIdsAppendsAndClearsAudioOfLinks)
{
    AddMediaRows(path, { { "old1.mp3", "一", QByteArray("AUDIO-1") }, { "old2.mp3", "二", {} } });
    const QString music = folder + u"/新.mp3";
    {
        QFile file(music);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("NEW-AUDIO");
    }
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.first();
    const qint64 firstId = medias.asInt64("id");
    const qint64 firstBook = 7;
    // Every existing row gets book_id 7, so the check can tell reused rows, which keep 7, from the
    // row appended for the third entry, which has NULL.
    db.execute("update Medias set book_id = 7");

    // Three entries against two rows. The link takes the row holding AUDIO-1, the embedded entry
    // takes the second row with its audio read from the file just written, and the third entry
    // needs a new row.
    const std::vector<TMediaReco> entries = { { "http://music.example/w.mp3", Gbk("网"), false },
        { ToAnsi(music), Gbk("新"), true }, { "/tmp/x.mp3", "x", false } };
    EXPECT_TRUE(RewriteMediasTable(db, medias, entries));

    // Ordered by id, the rows come in entry order, and the first is the row whose id was read
    // before the rewrite.
    BookQuery check(db, "select * from Medias order by id");
    check.open();
    ASSERT_EQ(check.recordCount(), 3);
    EXPECT_EQ(check.asInt64("id"), firstId);
    EXPECT_EQ(check.asInt64("book_id"), firstBook);
    EXPECT_EQ(check.asText("url"), AnsiString("http://music.example/w.mp3"));
    EXPECT_TRUE(check.isNull("media")) << "a link must not keep the audio of the row it took";
    check.next();
    EXPECT_EQ(check.asBytes("media"), QByteArray("NEW-AUDIO"));
    EXPECT_EQ(check.asText("caption"), Gbk("新"));
    check.next();
    EXPECT_EQ(check.asText("url"), AnsiString("/tmp/x.mp3"));
    EXPECT_TRUE(check.isNull("book_id"));
}

TEST_F(MusicPlayListTest, Rewrite_withFewerEntries_deletesTheRowsLeft)
{
    AddMediaRows(
        path, { { "1.mp3", "1", {} }, { "2.mp3", "2", {} }, { "3.mp3", "3", {} }, { "4.mp3", "4", {} } });
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery medias(db, "select * from Medias");
    medias.open();

    EXPECT_TRUE(RewriteMediasTable(db, medias, { { "9.mp3", "9", false } }));

    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 1);
    EXPECT_EQ(db.scalar("select url from Medias").asText(), AnsiString("9.mp3"));
    // The query passed in also shows a single record afterwards, so the rewrite leaves it matching
    // the table.
    EXPECT_EQ(medias.recordCount(), 1);

    EXPECT_TRUE(RewriteMediasTable(db, medias, {}));
    EXPECT_EQ(db.scalar("select count(*) from Medias").asInt(), 0);
}

TEST_F(MusicPlayListTest, Rewrite_embeddedEntryWhoseFileIsGone_keepsTheRowsAudio)
{
    AddMediaRows(path, { { "C:\\m\\a.mp3", "a", QByteArray("KEPT") } });
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery medias(db, "select * from Medias");
    // The audio is not read into the query and the entry's file does not exist, yet the stored
    // bytes survive while the caption is replaced.
    medias.setFieldLimit("media", 0);
    medias.open();

    EXPECT_TRUE(RewriteMediasTable(db, medias, { { Gbk("C:\\m\\a.mp3"), Gbk("改名"), true } }));

    EXPECT_EQ(db.scalar("select media from Medias").asBytes(), QByteArray("KEPT"));
    EXPECT_EQ(db.scalar("select caption from Medias").asText(), Gbk("改名"));
}
