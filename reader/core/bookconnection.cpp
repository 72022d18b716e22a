// The connection to the open book: connect with either password, convert albums, upgrade the
// schema in place, save the state of the page being left.

#include "albumconvert.h"
#include "bookschema.h"
#include "booksession.h"
#include "booksummary.h"
#include "bookupgrade.h"
#include "nativepath.h"
#include "programtable.h"
#include "settings.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace {

AnsiString OldFormatQuestion()
{
    return A("这本书是老版本的，需要转换为新版本才能打开，您需要转换吗？");
}
AnsiString ConvertFailedText()
{
    return A("转换书本出错。");
}
AnsiString NotABookText()
{
    return A("非Tavio书本格式。");
}
AnsiString InUseText()
{
    return A("这本书正在被其他程序使用，请关闭该程序后再打开。");
}

} // namespace

AnsiString BookOpenProblem(const QString& path)
{
    BookDatabase db;
    BookKey key = BookKey::Book;
    const BookOpenResult opened = OpenBookOrAlbum(db, path, BookOpenMode::Shared, &key);
    if (opened == BookOpenResult::InUse)
        return InUseText();
    if (opened != BookOpenResult::Ok) {
        // A book whose write was cut off is whole once someone who may write it opens it.
        const AnsiString reason = UnreadableBookReason(path);
        return reason.isEmpty() ? NotABookText() : reason;
    }
    if (key != BookKey::Book)
        return {};
    try {
        // What the open road reads before it shows a page: the book row, then the first page of
        // its list, whole.
        BookQuery book(db, "select * from books order by id");
        book.setRowLimit(1);
        book.open();
        if (book.isEmpty())
            return NotABookText();
        BookQuery first(db, "select * from pages where pages.book_id =:id order by pagenumber");
        first.setParam("id", qint64(book.asInt("id")));
        first.setFieldLimit("image", kMaxPagePictureBytes);
        first.setRowLimit(1);
        first.open();
        for (int field = 0; field < first.fieldCount() && !first.isEmpty(); ++field)
            (void)first.value(first.fieldName(field));
    } catch (const BookDbError& error) {
        qWarning() << "book cannot be opened:" << error.what();
        return NotABookText();
    }
    return {};
}

TBookSession::TBookSession(const BookMetrics& metrics)
    : m_metrics(metrics)
    , m_ui(&HeadlessBookSessionUi())
{
}

TBookSession::~TBookSession()
{
    CloseBook();
}

void TBookSession::createQueries()
{
    destroyQueries();
    query_book = std::make_unique<BookQuery>(db);
    query_page = std::make_unique<BookQuery>(db);
    query_cm = std::make_unique<BookQuery>(db);
    query_reply = std::make_unique<BookQuery>(db);
    Query_point = std::make_unique<BookQuery>(db);
    Query_media = std::make_unique<BookQuery>(db);
}

void TBookSession::destroyQueries()
{
    // The page list points at query_page; details go before their masters.
    m_indexList.clear();
    m_bookmarkList.clear();
    m_pages.reset();
    m_rest.reset();
    std::vector<qint64>().swap(m_pendingRowIds);
    m_pageCountEstimate = 0;
    m_frontPages = m_backPages = m_bodyPages = 0;
    m_currentPosition = 0;
    m_valueQuery.reset();
    m_workQuery.reset();
    Query_media.reset();
    Query_point.reset();
    query_reply.reset();
    query_cm.reset();
    query_page.reset();
    query_book.reset();
}

void TBookSession::CloseBook()
{
    destroyQueries();
    db.close();
    m_bookOpen = false;
}

bool TBookSession::OpenBook(QString& path, std::optional<QPointF> ribbonPlace)
{
    m_ui->SwitchToDoublePage();
    if (db.isOpen()) {
        SavePageState(true, ribbonPlace);
        CloseBook();
    }
    m_bookOpen = false;
    if (path.isEmpty() || !NativeExists(path))
        return false;

    try {
        TBookOpenResult result = ConnectBookDatabase(path);
        if (result == borOldFormat) {
            CloseBook();
            if (!m_ui->Confirm(OldFormatQuestion()))
                return false;
            if (!ConvertAlbumBook(path, *m_ui)) {
                m_ui->ShowError(ConvertFailedText());
                return false;
            }
            result = ConnectBookDatabase(path);
        }
        if (result == borInUse) {
            CloseBook();
            m_ui->ShowError(InUseText());
            return false;
        }
        if (result != borNewFormat) {
            CloseBook();
            m_ui->ShowError(NotABookText());
            return false;
        }

        UpgradeBookSchema();
        if (HasMediaColumns()) {
            Query_media->setSql("select * from Medias");
            Query_media->open();
        }
        m_ui->FreeAnnotationControls();
        ReadBookRecord();
        m_ui->BookRecordRead(m_record);
        m_bookOpen = true;
        return true;
    } catch (const BookDbError& error) {
        // A damaged book ("database disk image is malformed") must not end the reader unexplained.
        qWarning() << "opening a book failed:" << error.what();
        CloseBook();
        m_ui->ShowError(NotABookText());
        return false;
    }
}

TBookOpenResult TBookSession::ConnectBookDatabase(const QString& path)
{
    destroyQueries();
    db.close();
    m_bookOpen = false;
    BookKey usedKey = BookKey::Book;
    const BookOpenResult opened = OpenBookOrAlbum(db, path, BookOpenMode::Shared, &usedKey);
    if (opened == BookOpenResult::InUse)
        return borInUse;
    if (opened != BookOpenResult::Ok)
        return borNotABook;

    // Opening a novel reads its pages table a few times over (the page keys, the page list): with
    // SQLite's default cache each pass read and decrypted the whole file again (at most 32 MB).
    db.execute("PRAGMA cache_size = -" + QByteArray::number(kBookCacheKiB));
    createQueries();
    query_book->setSql("select * from books order by id");
    query_page->setParam("id", qint64(0));
    query_page->setSql("select * from pages where pages.book_id =:id order by pagenumber");
    // A hostile page must be refused from its stored length, before SQLite hands us its bytes.
    query_page->setFieldLimit("image", kMaxPagePictureBytes);
    query_cm->setParam("id", qint64(0));
    query_cm->setSql("select * from Comments where Comments.Page_id =:id");
    query_reply->setParam("id", qint64(0));
    query_reply->setSql("select * from replys where replys.Comment_id =:id");
    Query_point->setParam("id", qint64(0));
    Query_point->setSql("select * from points where points.Comment_id =:id");
    query_book->open();
    return usedKey == BookKey::Book ? borNewFormat : borOldFormat;
}

bool TBookSession::HasBookVersion()
{
    return db.isOpen() && db.columnExists("books", "BookVersion");
}

bool TBookSession::HasFontAntialias()
{
    return db.isOpen() && db.columnExists("books", "FontAntialias");
}

bool TBookSession::HasPageVertAlign()
{
    return db.isOpen() && db.columnExists("books", "PageVertAlign");
}

bool TBookSession::HasMediaColumns()
{
    return db.isOpen() && db.columnExists("books", "PlayMediaAutoStart");
}

bool TBookSession::HasPageNumberType()
{
    return db.isOpen() && db.columnExists("pages", "Pagenumbertype");
}

bool TBookSession::runUpgradeStep(const std::vector<QByteArray>& statements, bool withMediasTable)
{
    try {
        BookTransaction transaction(db);
        if (withMediasTable && !db.hasTable("Medias")) {
            if (m_schemaTrace)
                m_schemaTrace("create table Medias");
            CreateBookTable(db, *FindBookTable("Medias"));
        }
        for (const QByteArray& statement : statements) {
            if (m_schemaTrace)
                m_schemaTrace(statement);
            db.execute(statement);
        }
        transaction.commit();
        return true;
    } catch (const BookDbError& error) {
        qWarning() << "book schema upgrade step rolled back:" << error.what();
        return false;
    }
}

bool TBookSession::upgradeLineMetrics()
{
    TBookLineGrid lines;
    TBookCharGrid chars;
    try {
        if (query_book->recordCount() == 0)
            return false;
        const AnsiString fontName = query_book->asText("Fontname");
        const int fontSize = query_book->asInt("FontSize");
        const bool bold = query_book->asBool("IsFontBold");
        const int left = query_book->asInt("Page_px");
        const int top = query_book->asInt("Page_py");
        const int roll = query_book->asInt("PageRoll");
        const int width = query_book->asInt("PageW");
        const int height = query_book->asInt("PageH");
        query_book->value("PagePictureShowStyle");
        query_book->value("PagePictureShowTurn");

        lines = m_metrics.FontLineMetrics(fontName, fontSize, bold);
        TBookPageFormat format;
        format.FontName = fontName;
        format.FontSize = quint8(qBound(0, fontSize, 255));
        format.Bold = bold;
        // Margins and gutter count as bytes here, as books of that time stored them.
        format.PageWidth = qBound(0, width, kMaxBookPageSide) + quint8(roll) / 2;
        format.PageHeight = qBound(0, height, kMaxBookPageSide);
        format.LeftMargin = quint8(left);
        format.TopMargin = quint8(top);
        format.RightMargin = quint8(roll);
        chars = m_metrics.CharsPerLine(format);
    } catch (const BookDbError& error) {
        qWarning() << "book line metrics not readable:" << error.what();
        return false;
    }
    query_book->close();
    if (query_page)
        query_page->close();
    BookUpgradeValues values;
    values.lineHeight = lines.lineStep;
    values.lineCount = lines.lines;
    values.charCount = chars.count;
    return runUpgradeStep(BookUpgradeStatements(BookUpgradeStep::LineMetrics, values));
}

void TBookSession::UpgradeBookSchema()
{
    if (!db.isOpen() || !query_book)
        throw BookDbError(BookDbError::State, "no book connected");

    // Coordinates as Single (books of the first versions stored whole numbers).
    if (db.columnType("pages", "BkMarkLeft") != dbSingle) {
        query_book->close();
        runUpgradeStep(BookUpgradeStatements(BookUpgradeStep::SingleCoordinates));
    }

    // Line metrics, computed from the book's font and page.
    if (!HasFontAntialias()) {
        if (!query_book->isOpen())
            query_book->open();
        upgradeLineMetrics();
    }

    // Vertical text and turning direction.
    if (!HasPageVertAlign()) {
        query_book->close();
        runUpgradeStep(BookUpgradeStatements(BookUpgradeStep::VertAlign));
    }

    // Background music. The table and the two columns go in together: columns without the
    // table would make every later open fail on "select * from Medias".
    if (!HasMediaColumns()) {
        query_book->close();
        BookUpgradeValues values;
        values.autoplayMedia = TavioSet.AutoplayMedia;
        runUpgradeStep(BookUpgradeStatements(BookUpgradeStep::Media, values), true);
    } else if (!db.hasTable("Medias")) {
        // Left so by an older reader whose table creation failed after the columns were added.
        query_book->close();
        runUpgradeStep({}, true);
    }

    // The page list's own index, which books made before it lack: without it the list is read
    // from the page rows, that is the whole file, on every open.
    if (!db.hasIndex("pages", PageListIndex().name)) {
        const auto& columns = PageListIndex().columns;
        if (std::all_of(columns.begin(), columns.end(),
                [this](const char* c) { return db.columnExists("pages", c); }))
            runUpgradeStep({ CreateIndexStatement(*FindBookTable("pages"), PageListIndex()) });
    }

    if (!query_book->isOpen())
        query_book->open();
}

void TBookSession::UpgradePageNumberType()
{
    if (!db.isOpen() || HasPageNumberType())
        return;
    if (query_page)
        query_page->close();
    runUpgradeStep(BookUpgradeStatements(BookUpgradeStep::PageNumberType));
}

void TBookSession::SavePageState(bool freeAnnotations, std::optional<QPointF> ribbonPlace)
{
    m_ui->CommitAnnotationEditor();
    m_ui->SaveAnnotations();
    if (freeAnnotations)
        m_ui->FreeAnnotationControls();
    if (ribbonPlace) {
        try {
            if (query_page && query_page->isOpen() && query_page->recordCount() > 0
                && !query_page->asText("BkMarkCaption").isEmpty()) {
                query_page->edit();
                query_page->setDouble("BkMarkLeft", ribbonPlace->x());
                query_page->setDouble("BkMarkTop", ribbonPlace->y());
                query_page->post();
            }
        } catch (const BookDbError& error) {
            if (query_page && query_page->state() != BookQuery::Browse)
                query_page->cancel();
            qWarning() << "bookmark position not saved:" << error.what();
        }
    }
    m_ui->ResetAnnotationTool();
}

bool TBookSession::PrepareWorkQuery()
{
    if (!db.isOpen())
        return false;
    if (!m_workQuery) {
        m_workQuery = std::make_unique<BookQuery>(db);
        return true;
    }
    m_workQuery->close();
    m_workQuery->clearParams();
    m_workQuery->setSql(QByteArray());
    return true;
}

AnsiString BookTrayHint(const AnsiString& title)
{
    return A("《") + title + A("》") + "\r\n" + A("Tavio 真书的感受") + "\r\n" + A("版本:")
        + ProgramTable[kProgramReader].Version;
}
