/*
 * Writes one fixed sample book into a fresh template through the book database layer, and gives
 * the texts of its body pages. The books row is written first, because its id links every page
 * row. The first body page's id then links the comment, the comment's id links its points, and the
 * Medias row stands on its own. All rows go in inside one BookTransaction that is committed only
 * at the end.
 */
#include "samplebook.h"

#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "bookschema.h"
#include "pagekinds.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace {

QByteArray CoverPicture()
{
    // A 48 x 64 red picture with a pale band over rows 8–15 and columns 8–39, built in code so the
    // cover bytes are the same on every run.
    QImage cover(48, 64, QImage::Format_RGB32);
    cover.fill(QColor(0xC0, 0x30, 0x20));
    for (int y = 8; y < 16; ++y) {
        for (int x = 8; x < 40; ++x)
            cover.setPixel(x, y, qRgb(0xF0, 0xE0, 0x80));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as PNG into an in-memory buffer; the bytes are then wrapped by EncodePicturePage.
    cover.save(&buffer, "PNG");
    return bytes;
}

void AppendPage(
    BookQuery& pages, qint64 bookId, int pageNumber, int pageType, int imageType, const QByteArray& content)
{
    // Adds one row and posts it at once, which leaves the query on that row; the caller relies on
    // this to read its id or edit it. Pagenumbertype is 0 for inner pages and 1 for the cover and
    // title pages.
    pages.append();
    pages.setInt("book_id", bookId);
    pages.setInt("pagenumber", pageNumber);
    pages.setInt("PageType", pageType);
    pages.setInt("imagetype", imageType);
    pages.setBool("isindex", false);
    pages.setBytes("image", content);
    pages.setInt("Pagenumbertype", pageType == ptInnerPage ? 0 : 1);
    pages.post();
}

} // namespace

QString SampleBookPageText(int bodyPage)
{
    // Only body pages 1 to 3 have text; any other number gives an empty string.
    switch (bodyPage) {
    case 1:
        return QStringLiteral("第一章 春天\r\n春眠不觉晓，处处闻啼鸟。\r\n夜来风雨声，花落知多少。");
    case 2:
        return QStringLiteral("第二章 夏天\r\n接天莲叶无穷碧，映日荷花别样红。");
    case 3:
        return QStringLiteral("第三章 秋天\r\nThe end. 完。");
    default:
        return {};
    }
}

bool WriteSampleBook(const QString& path)
{
    // Without the template there is no schema, so this returns before writing any rows.
    if (!MakeBookTemplate(path))
        return false;
    BookDatabase db;
    // Any open result other than Ok returns false with nothing written; the file stays an empty
    // template.
    if (db.open(path, BookKey::Book, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        return false;
    BookTransaction transaction(db);
    BookQuery books(db, "select * from books");
    books.open();
    books.append();
    books.setDouble("BookVersion", kBookWriterVersion);
    books.setInt("BookType", 0);
    books.setText("guid", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    books.setInt("category", 1);
    books.setText("Keyword", A("诗 四季"));
    books.setInt("booknumber", 0);
    books.setText("title", A("四季诗选"));
    books.setText("Summary", A("一本小书。\r\n收诗三首，\r\n分为三章。"));
    books.setText("Maker", "Tavio");
    books.setDateTime("MakeTime", QDateTime(QDate(2009, 8, 26), QTime(10, 30, 0)));
    books.setInt("LastReadPage", kNeverReadPage);
    books.setText("Writer", A("孟浩然"));
    books.setText("Publisher", A("示例出版社"));
    books.setText("PublishDate", "2009-08-26");
    books.setInt("Pagew", 420);
    books.setInt("Pageh", 560);
    books.setInt("PageRoll", 20);
    books.setDouble("Page_px", 30);
    books.setDouble("page_py", 40);
    books.setText("Fontname", A("宋体"));
    books.setInt("FontSize", 14);
    books.setBool("IsFontBold", false);
    books.setInt("FontColor", 0);
    books.setBool("FontAntialias", true);
    books.setInt("PageLineHeight", 24);
    books.setInt("PageLineCount", 20);
    books.setInt("PageCharcount", 0);
    books.setBool("PageVertAlign", false);
    books.setBool("PageRightTurn", false);
    books.setInt("TextLineColor", -1);
    books.setInt("PlayMediaMode", 0);
    books.setBool("PlayMediaAutoStart", true);
    books.post();
    // Read after post, because every page row below refers to this id.
    const qint64 bookId = books.asInt64("id");

    BookQuery pages(db, "select * from pages");
    pages.open();
    // The cover is page number -1, the title page 0, and the body pages 1 to 3.
    AppendPage(pages, bookId, -1, ptCover, itJpeg, EncodePicturePage(CoverPicture()));
    AppendPage(pages, bookId, 0, ptTitlePage, itText, EncodeTextPage(A("四季诗选\r\n孟浩然 著"), true));
    qint64 firstBodyPage = 0;
    for (int i = 1; i <= 3; ++i) {
        AppendPage(
            pages, bookId, i, ptInnerPage, itText, EncodeTextPage(ToAnsi(SampleBookPageText(i)), true));
        // Kept from the first body page so that the comment can point at it once all the pages are
        // written.
        if (i == 1)
            firstBodyPage = pages.asInt64("id");
        // Edits the row that AppendPage has just posted, which is still the current row, to make
        // it the table-of-contents entry.
        if (i == 1) {
            pages.edit();
            pages.setBool("isindex", true);
            pages.setText("indextitle", A("第一章 春天"));
            pages.post();
        }
        if (i == 2) {
            pages.edit();
            pages.setText("BkMarkCaption", A("夏天"));
            pages.setText("BkMarkStyleFile", "Tavio1.bkm");
            pages.setDouble("BkMarkLeft", 300.5);
            pages.setDouble("BkMarkTop", 12);
            pages.post();
        }
    }

    BookQuery comments(db, "select * from Comments");
    comments.open();
    comments.append();
    // The comment belongs to body page 1 through that page's id.
    comments.setInt("Page_id", firstBodyPage);
    comments.setInt("Cmtype", 0);
    comments.setDouble("Left", 10);
    comments.setDouble("Top", 20);
    comments.setDouble("Width", 100);
    comments.setDouble("Height", 50);
    comments.setInt("PenColor", 0xFF);
    comments.setDouble("PenWidth", 2);
    comments.setText("Context", A("好诗"));
    comments.setDateTime("Date", QDateTime(QDate(2009, 9, 1), QTime(8, 0, 0)));
    comments.post();
    const qint64 commentId = comments.asInt64("id");
    BookQuery points(db, "select * from points");
    points.open();
    // Two points, both linked to the one comment through its id.
    for (const auto& [x, y] : { std::pair { 10.0, 20.0 }, std::pair { 60.5, 45.25 } }) {
        points.append();
        points.setInt("Comment_id", commentId);
        points.setDouble("pt_x", x);
        points.setDouble("pt_y", y);
        points.post();
    }

    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    medias.setText("caption", A("春江花月夜"));
    medias.setText("url", "/home/maker/music/spring.mp3");
    // 100 bytes in all: "ID3" followed by 97 filler bytes.
    QByteArray music("ID3");
    music.append(97, '\x55');
    medias.setBytes("media", music);
    medias.post();

    // Nothing is committed before this point; every table above is written in the one transaction.
    transaction.commit();
    return true;
}
