#pragma once

// Book files for tests, built through the book layer: the application folder with the book
// template, books in the current and in older schemas, pages written from specs, old album
// books, and a trace of the statements a connection runs.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class BookDatabase;

// An application folder with the template "Corvane.dll", made the running program's.
QString SetUpAppFolder();

// What an older book lacks.
struct OldSchema
{
    bool lineMetrics = true; // FontAntialias ... PageCharcount, PicShowStyle, PicShowTurn
    bool vertAlign = true; // PageVertAlign, PageRightTurn
    bool media = true; // PlayMediaMode, PlayMediaAutoStart and the Medias table
    bool pageNumberType = true; // Pagenumbertype, IndexFeatureLineNum
    bool singleCoordinates = true; // false: BkMarkLeft and the others declared as long
    bool bookVersion = true;
    bool keepPageLineHeight = false; // with lineMetrics false: PageLineHeight stays (step fails)
    bool mediasTable = true; // with media true: false leaves the table out
    bool pageListIndex = true; // the pages index "list"
};

// A book with the books row (font "宋体" 14, page 460 x 650, gutter 40, margins 30) and no
// pages, in the schema described.
QString MakeBook(const QString& folder, const QString& name, const OldSchema& schema = {});

// A page as a test writes it.
struct PageSpec
{
    PageSpec(int type = 2, int number = 0, bool index = false, const char* title = "", const char* mark = "",
        int imageKind = 0, const QByteArray& bytes = {})
        : pageType(type)
        , pageNumber(number)
        , isIndex(index)
        , indexTitle(title)
        , bookmark(mark)
        , imageType(imageKind)
        , content(bytes)
    {
    }
    int pageType;
    int pageNumber;
    bool isIndex;
    const char* indexTitle; // UTF-8
    const char* bookmark; // UTF-8
    int imageType;
    QByteArray content; // already encoded
};

// Appends pages to the book at path in order (book_id 1).
void AddPages(const QString& path, const std::vector<PageSpec>& pages);

// Cover, title page, inside front cover, body pages 1..bodyCount, inside back cover, back cover,
// numbered as the maker numbers them.
std::vector<PageSpec> FrontBodyBackPages(int bodyCount);

// One old album book.
struct AlbumBookSpec
{
    AlbumBookSpec(const char* bookTitle, std::vector<PageSpec> bookPages = {})
        : title(bookTitle)
        , pages(std::move(bookPages))
    {
    }
    const char* title; // UTF-8
    std::vector<PageSpec> pages; // pageType is the old Pagetype; pageNumber the old PageNumber
};

// An album file (old-format password) with albums in the given order of ids. withTypes false
// leaves out writer ... Publishdate and isindex, Pagetype.
struct AlbumSpec
{
    AlbumSpec(const char* albumTitle, int width, int height, std::vector<AlbumBookSpec> albumBooks)
        : title(albumTitle)
        , pageWidth(width)
        , pageHeight(height)
        , books(std::move(albumBooks))
    {
    }
    const char* title; // UTF-8
    int pageWidth;
    int pageHeight;
    std::vector<AlbumBookSpec> books;
};
QString MakeAlbum(
    const QString& folder, const QString& name, const std::vector<AlbumSpec>& albums, bool withTypes);

// Records the SQL of every statement the connection runs from its next open on.
class StatementTrace
{
public:
    explicit StatementTrace(BookDatabase& db);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;
    QList<QByteArray> statements;
    int count(const char* fragment) const; // statements containing fragment, case-blind
    // Statements that change the schema or rows.
    QList<QByteArray> writes() const;

private:
    BookDatabase& m_db;
};

// The book at path copied to target as a writer killed in the middle of a transaction leaves it:
// the title and every page rewritten in the file, and the journal that undoes that beside it
// (target + "-journal"). The book at path itself stays as it was.
void CopyBookCutOffInAWrite(const QString& path, const QString& target);

// A few hundred bytes that look like a JPEG start.
QByteArray SamplePictureBytes(int size);
