#pragma once

#include "ansistring.h"
#include "bookdatabase.h"
#include "bookmetrics.h"
#include "bookquery.h"
#include "booksessionui.h"
#include "mediareco.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The reader's open book: the connection and its linked queries, the schema upgrade run on every
// open, the book record and the page list. One instance per reader window; no widget inside.

enum TBookOpenResult {
    borNewFormat = 0, // opened with the book database password
    borOldFormat = 1, // opened with the old-format password: an album file
    borNotABook = 2,
    borInUse = 3, // another program (the maker) holds the file: not a statement about its format
};

// The values of the books row the reader works from, read by ReadBookRecord. Texts are GBK, cut
// to the byte counts noted; numbers read from the file are clamped to the ranges noted.
struct TBookRecord
{
    qint32 Id = 0;
    quint8 BookType = 0; // 0 text book, 1 picture book (anything else reads as 0)
    qint32 CategoryIndex = -1; // category - 1; -1 for a stored value outside 1..17
    AnsiString Keyword; // 50
    AnsiString Title; // 80
    AnsiString Summary; // kMaxBookSummaryBytes
    AnsiString Maker; // 50
    QDateTime MakeTime;
    QDateTime LastReadTime;
    qint32 LastReadPage = 0;
    AnsiString Writer; // 50
    AnsiString Writer2; // 50
    AnsiString Publisher; // 80
    AnsiString PublishDate; // 10
    AnsiString Drawer; // 50
    AnsiString CoverDrawer; // 50
    bool SinglePageSupport = false;
    qint32 PageWidth = 0; // 0..kMaxBookPageSide pixels
    qint32 PageHeight = 0; // 0..kMaxBookPageSide pixels
    qint32 PageRoll = 0; // gutter, 0..kMaxBookPageSide pixels
    qint32 ExpandRollStyle = 0;
    qint32 LeftMargin = 0; // integer part of Page_px
    qint32 TopMargin = 0; // integer part of page_py
    AnsiString FontName; // an installed font, else "宋体"
    qint32 FontSize = 0; // points, 0..255
    bool FontBold = false;
    qint32 FontColor = 0; // 0x00BBGGRR
    bool FontAntialias = false;
    qint32 LineHeight = 0; // pixels between text lines
    qint32 LineCount = 0; // lines per page
    qint32 CharCount = 0; // bytes per line; the computed value when the book holds 0
    qint32 IndexStyle = 0;
    bool VertAlign = false;
    bool RightTurn = false;
    qint32 GlyphHeight = 0; // pixels, computed
    float CharUnitWidth = 0; // pixels per byte of a line, computed
    qint32 TextLineColor = -1; // -1: no ruled lines
    qint32 DashStyle = 0; // 0 solid, 1 dash, 2 dot: TextLineStyle - 1
    qint32 PageNumberStyle = 0; // 0..2
    qint32 PageHeaderStyle = 0; // 0..1
    qint32 PagePictureShowTurn = 0; // 0..1
    qint32 PagePictureShowStyle = 0; // 0..2
    qint32 PagePermission = 0;
    qint32 PageCmPermission = 0;
    qint32 PageInterfacePermission = 0;
    bool HasMedia = false; // the two music columns exist
    qint32 PlayMediaMode = 0;
    bool PlayMediaAutoStart = false;

    // The text export exists for text books only.
    bool ExportTextVisible() const { return BookType == 0; }
};

// Caps on what a book file may declare.
inline constexpr qint32 kMaxBookPageSide = 8192;
inline constexpr qsizetype kMaxBookSummaryBytes = 1024 * 1024;
inline constexpr qsizetype kMaxPageCaptionBytes = 255;
// The book connection's page cache in KiB, and what it is held to while the page list's one pass
// over its index runs: each of those pages is read once, and for a long book keeping them would
// fill the cache with fresh memory that nothing reads again.
inline constexpr int kBookCacheKiB = 32768;
inline constexpr int kPageListPassCacheKiB = 1024;
inline constexpr int kMaxBookPages = 2000000; // rows past this are left out of the page list
inline constexpr qint64 kMaxBookPictureFileBytes = 64LL * 1024 * 1024; // paper and wallpaper files
inline constexpr qsizetype kMaxPagePictureBytes = 64 * 1024 * 1024; // a page's picture

// One page of the open book, owned by its Tpages. The texts before the bytes: a million pages
// take a million of these.
struct Tpagereco
{
    qint32 id = 0;
    qint32 pagenumber = 0;
    AnsiString indextitle; // kMaxPageCaptionBytes
    AnsiString bkmarkcaption; // kMaxPageCaptionBytes
    quint8 imagetype = 0;
    quint8 pagetype = 0;
    bool isindex = false;
};

// The page list of the open book, in pagenumber order. A record stays where it is while the list
// lives (the lists of the window point at them); they are kept in blocks, not one allocation
// each: a long book's list is mostly fresh memory, which a new process pays for page by page.
class Tpages
{
public:
    explicit Tpages(BookQuery* query)
        : m_query(query)
    {
    }
    int count() const { return int(m_items.size()); }
    Tpagereco* at(int index) const { return &m_items[size_t(index)]; }
    Tpagereco* add(Tpagereco record);
    BookQuery* query() const { return m_query; }
    // The record of the bound query's current row; nullptr when none.
    Tpagereco* CurrentPageRecord() const;

private:
    BookQuery* m_query; // not owned
    mutable std::deque<Tpagereco> m_items; // a record is the window's to change, as it was a pointer
};

// The columns of pages a book has beyond those every book has.
struct TPageListColumns
{
    bool imageType = false;
    bool indexTitle = false;
};

// The select of a page list's columns (rowid first) in list order, ?1 the book id; with afterKey
// only the rows after the key (?2 pagenumber, ?3 id).
QByteArray PageListSql(const TPageListColumns& columns, bool afterKey, int limit);
class BookStatement;
// The record of the current row of a PageListSql statement.
Tpagereco ReadPageListRow(const BookStatement& row, const TPageListColumns& columns);

// What reading the rest of a page list after its head needs: the book, and the key of the head's
// last row in list order.
struct TPageListRest
{
    QString path;
    BookKey key = BookKey::Book;
    qint32 bookId = 0;
    qint32 afterPageNumber = 0;
    qint32 afterId = 0;
    TPageListColumns columns;
    int maxRows = 0; // what the list may still take
};

// Rows a page list's head holds at least: a few dozen spreads can be turned before the rest is in.
inline constexpr int kPageListHeadRows = 64;

// An entry of the table-of-contents or bookmark list: its caption and the page (owned by Tpages).
struct TPageListItem
{
    AnsiString caption;
    Tpagereco* page = nullptr;
};

// Kinds of ReadBookValue and WriteBookValue.
enum TBookValueKind : int {
    bvkText = 1,
    bvkInteger = 3,
    bvkBoolean = 5,
    bvkDateTime = 11,
};

// "[" + zeros + number + "页] " + title: the number padded with "0" to the digit count of the
// book's page count.
AnsiString FormatIndexCaption(int pageNumber, const AnsiString& title, int pageCount);

// The tray hint of an open book, with the reader's built-in version.
AnsiString BookTrayHint(const AnsiString& title);

// Why the book at path could not be opened, read through a connection of its own so that an
// open book stays as it is: "非Tavio书本格式。" for a file that is no book or whose book row or
// first page cannot be read, the in-use text for a book another program holds. Empty when it
// looks readable (an old album book too: opening it asks before converting).
AnsiString BookOpenProblem(const QString& path);

class TBookSession
{
public:
    explicit TBookSession(const BookMetrics& metrics);
    ~TBookSession();
    TBookSession(const TBookSession&) = delete;
    TBookSession& operator=(const TBookSession&) = delete;

    void setUi(BookSessionUi* ui) { m_ui = ui ? ui : &HeadlessBookSessionUi(); }
    BookSessionUi& ui() const { return *m_ui; }
    // Called with every schema statement the upgrade runs, before it runs.
    void setSchemaTrace(std::function<void(const QByteArray&)> trace) { m_schemaTrace = std::move(trace); }

    // The connection. The session's queries exist while a file is connected and go with it.
    BookDatabase db;

    // Saves the page being left (ribbonPlace as SavePageState takes it), connects, converts an
    // album on request, upgrades the schema and reads the book record. path may become the first
    // converted book's path. On failure no book is open.
    bool OpenBook(QString& path, std::optional<QPointF> ribbonPlace = std::nullopt);
    TBookOpenResult ConnectBookDatabase(const QString& path);
    void UpgradeBookSchema();
    // Step 5 of the upgrade, run by LoadPageList.
    void UpgradePageNumberType();
    // Closes the queries and the file; no book is open afterwards.
    void CloseBook();
    bool IsBookOpen() const { return m_bookOpen; }
    QString BookPath() const { return m_bookOpen ? db.path() : QString(); }

    bool HasBookVersion();
    bool HasFontAntialias();
    bool HasPageVertAlign();
    bool HasMediaColumns();
    bool HasPageNumberType();

    // A column of the books row that the record does not keep (pictures, file names): empty
    // when the book is not open, has no such column or it cannot be read.
    QByteArray ReadBookBytes(const QByteArray& column) const;
    AnsiString ReadBookText(const QByteArray& column) const;
    // Writes bytes into a column of the books row; false (the row unchanged) when there is no
    // such column or the write fails.
    bool WriteBookBytes(const QByteArray& column, const QByteArray& bytes);

    // Table Medias: open while the connected book has it.
    bool HasMediaTable() const;
    // The play list of table Medias, read anew without the audio itself; throws BookDbError.
    std::vector<TMediaReco> ReadMusicPlayList();
    // Rewrites table Medias from entries (see RewriteMediasTable); throws BookDbError.
    bool WriteMusicPlayList(const std::vector<TMediaReco>& entries);

    // The page being left: its annotations saved (their controls freed with freeAnnotations) and,
    // when its bookmark ribbon was on screen, the ribbon's place at zoom 1 kept with the bookmark.
    void SavePageState(bool freeAnnotations, std::optional<QPointF> ribbonPlace);
    // The spare query for one-off statements; its parameters and SQL are cleared each time.
    bool PrepareWorkQuery();
    BookQuery* WorkQuery() const { return m_workQuery.get(); }

    // Book record. ReadBookRecord, SaveBookDisplayFields and LoadPageList throw BookDbError when the
    // book cannot be read; the Get accessors throw when there is no current row or no such column.
    void ReadBookRecord();
    const TBookRecord& BookRecord() const { return m_record; }
    TBookRecord& BookRecord() { return m_record; }
    int SaveBookDisplayFields();
    bool OpenBookValueQuery();
    // The value by kind (text as GBK bytes), true for another kind, false with "ReadBookValue
    // Error" shown on any failure.
    QVariant ReadBookValue(const QByteArray& column, int kind);
    bool WriteBookValue(const QByteArray& column, const QVariant& value, int kind);
    bool SetBookWallpaper(const QString& fileName);
    bool SetBookPaper(const QString& fileName);
    // The book's glyph height on pages drawn at zoom.
    int ScaledGlyphHeight(double zoom) const;

    qint32 GetBookId() const;
    qint32 GetLastReadPage() const;
    QDateTime GetLastReadTime() const;
    AnsiString GetBookTitle() const;
    AnsiString GetBookGuid() const;

    // Page list: the whole of it at once.
    void LoadPageList(qint32 bookId);
    // Only its head when the book is long: the rows through the page throughPageNumber names (and
    // a few after it), at least kPageListHeadRows; the rest comes in through AppendPageListRows and
    // CompletePageList (PageListRest says from where). Until then the counts and the bookmark
    // list cover the rows read, the query holds the head's rows and the contents list is empty.
    void LoadPageListHead(qint32 bookId, std::optional<qint32> throughPageNumber);
    // LoadPageListHead as the open road runs it (the whole list without a page): a book that
    // cannot be read shows "非Tavio书本格式。" and is closed (false).
    bool OpenPageList(qint32 bookId, std::optional<qint32> headThroughPageNumber = std::nullopt);
    bool PageListComplete() const { return !m_rest.has_value(); }
    // Where the rest of an incomplete list starts; nullopt once the list is whole.
    const std::optional<TPageListRest>& PageListRest() const { return m_rest; }
    // Rows of the rest in list order, and their rowids; the records keep their places.
    void AppendPageListRows(std::vector<Tpagereco> records, const std::vector<qint64>& rowIds);
    // The rest is in (or could not be read further): the query takes its rows, the lists are built.
    void CompletePageList();
    // The page count the book's look is drawn with: while the list is incomplete, the span of
    // its page numbers.
    int PageCountForLook() const;
    void FillPageRecord(Tpagereco& record) const;
    Tpages* Pages() const { return m_pages.get(); }
    int FrontPageCount() const { return m_frontPages; }
    int BackPageCount() const { return m_backPages; }
    int BodyPageCount() const { return m_bodyPages; }
    int CurrentPosition() const { return m_currentPosition; }
    const std::vector<TPageListItem>& lst_index() const { return m_indexList; }
    // Table-of-contents editing: the list, kept in page order, and the pages table.
    AnsiString IndexCaptionOf(const Tpagereco& page) const;
    int FindIndexItem(const AnsiString& caption) const; // -1 when no item has it
    int InsertIndexItem(Tpagereco* page); // before the first later page; returns its row
    void UpdateIndexItemCaption(int row);
    void RemoveIndexItem(int row);
    // Writes isindex and indextitle of the page's row (the title as a parameter) and, when that
    // worked, the page entry; false on a database error.
    bool StorePageIndex(Tpagereco& page, bool isIndex, const AnsiString& title);
    const std::vector<TPageListItem>& lst_bkmark() const { return m_bookmarkList; }
    // Bookmarks: the list (appended at its end; the next opening lists them in page order) and
    // the pages table. Positions are stored divided by the zoom.
    int FindBookmarkItem(const Tpagereco* page) const; // -1 when the page has none
    bool StoreBookmark(Tpagereco& page, const AnsiString& caption, double left, double top);
    bool StoreBookmarkStyle(Tpagereco& page, const AnsiString& styleFile);
    // Clears the caption and style of the page's row and entry and removes its list item.
    bool DeleteBookmark(Tpagereco& page);

    qint32 GetPageId() const;
    qint32 GetPageNumber() const;
    qint32 GetPageType() const;
    bool GetPageIsIndex() const;
    qint32 GetPageImageType() const;
    qint32 GetPageImageTypeOrZero() const;
    AnsiString GetPageIndexTitle() const;
    AnsiString GetPageBookmarkCaption() const;
    qint32 GetPageNumberType() const;
    // The bookmark ribbon of the current row: its style file as stored and its place divided by
    // the zoom; throw BookDbError when there is no current row.
    AnsiString GetPageBookmarkStyleFile() const;
    QPointF GetPageBookmarkPlace() const;

    // The pages query of the open page list, in pagenumber order, which the page view's cursor
    // moves (the current row is the page shown); nullptr when no file is connected.
    BookQuery* PageRows() const { return query_page.get(); }
    bool PageRowsOpen() const { return query_page && query_page->isOpen(); }
    // Reads the pages query again after a page's row changed in the file.
    void ReloadPageRows();

    // Content of the current row of a pages query of this book.
    void GetPageText(const BookQuery& query, AnsiString& text);
    int GetPagePicture(const BookQuery& query, QByteArray& stream);

private:
    friend struct BookSessionProbe; // the tests' view of the linked queries

    void createQueries();
    void destroyQueries();
    bool runUpgradeStep(const std::vector<QByteArray>& statements, bool withMediasTable = false);
    bool upgradeLineMetrics();
    bool storeBookBlob(const QByteArray& column, const QString& fileName);
    const BookQuery& pageRow() const;
    void AddPageListRecord(Tpagereco record);
    int EstimatePageCount(qint32 bookId);
    void BuildPageListEntries();

    const BookMetrics& m_metrics;
    BookSessionUi* m_ui;
    std::function<void(const QByteArray&)> m_schemaTrace;
    bool m_bookOpen = false;
    TBookRecord m_record;
    qint32 m_dashStyle = 0; // kept across books when a book says "none"

    // The books row, the pages of the book, the annotations of the current page (linked to it)
    // and table Medias.
    std::unique_ptr<BookQuery> query_book;
    std::unique_ptr<BookQuery> query_page;
    std::unique_ptr<BookQuery> query_cm;
    std::unique_ptr<BookQuery> query_reply;
    std::unique_ptr<BookQuery> Query_point;
    std::unique_ptr<BookQuery> Query_media;
    std::unique_ptr<BookQuery> m_workQuery;
    std::unique_ptr<BookQuery> m_valueQuery;

    std::unique_ptr<Tpages> m_pages;
    int m_frontPages = 0;
    int m_backPages = 0;
    int m_bodyPages = 0;
    int m_currentPosition = 0;
    std::optional<TPageListRest> m_rest;
    std::vector<qint64> m_pendingRowIds; // of the rest's rows, until the query takes them
    int m_pageCountEstimate = 0;
    std::vector<TPageListItem> m_indexList;
    std::vector<TPageListItem> m_bookmarkList;
};
