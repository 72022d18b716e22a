#include "bookdatabase.h"

#include "bookprepared.h"
#include "bookquery.h"
#include "bookschema.h"
#include "bookstatement.h"
#include "ciphervfs.h"
#include "gatheredvfs.h"
#include "jetsql.h"
#include "nativepath.h"
#include "safereplace.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TableColumn
{
    QByteArray name;
    QByteArray type;
    bool notNull = false;
    QByteArray defaultValue; // SQL text of the default, empty for none
    bool primaryKey = false;
};

std::vector<TableColumn> ReadTableColumns(sqlite3* db, const QByteArray& table)
{
    BookStatement info(db, "PRAGMA table_info(" + QuoteSqlName(table) + ")");
    std::vector<TableColumn> columns;
    while (info.step()) {
        TableColumn c;
        c.name = info.value(1).asUtf8();
        c.type = info.value(2).asUtf8();
        c.notNull = info.value(3).asInt() != 0;
        c.defaultValue = info.value(4).isNull() ? QByteArray() : info.value(4).asUtf8();
        c.primaryKey = info.value(5).asInt() != 0;
        columns.push_back(c);
    }
    return columns;
}

int TraceStatement(unsigned type, void* context, void* /*statement*/, void* sql)
{
    // The unexpanded text: parameters stay placeholders, so no bound key or value shows.
    if (type == SQLITE_TRACE_STMT && sql) {
        const auto* hook = static_cast<const BookDatabase::TraceHook*>(context);
        const char* text = static_cast<const char*>(sql);
        if (*hook && !(text[0] == '-' && text[1] == '-'))
            (*hook)(QByteArray(text));
    }
    return 0;
}

// Enough for the few statements a loop repeats; each holds only its compiled program.
constexpr size_t kStatementCacheSize = 16;

void WipeBytes(QByteArray& bytes)
{
    volatile char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

// Smaller than this, a file cannot hold the first page of a database.
constexpr qint64 kDatabaseHeaderBytes = 100;

int StopOverlongStep(void*)
{
    return 1; // called once a step has run its whole budget: interrupt it
}

// A book is data from anyone. Its schema may run no code of its own (views, triggers, virtual
// tables, functions from the schema), the connection may change nothing behind SQLite's back, and
// one step of a statement gets a fixed budget of work.
void GuardConnection(sqlite3* db)
{
    static const bool heapLimited = [] {
        sqlite3_hard_heap_limit64(kBookHeapLimitBytes);
        return true;
    }();
    (void)heapLimited;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_progress_handler(db, kBookStepBudgetOps, StopOverlongStep, nullptr);
}

// True when name is, case-blind as SQLite matches names, one that a book or an album reads as a
// table.
bool NamesABookTable(const char* name)
{
    for (const auto* schema : { &BookSchema(), &AlbumSchema() }) {
        for (const BookTableDef& table : *schema) {
            if (qstricmp(name, table.name) == 0)
                return true;
        }
    }
    return false;
}

// Reads the schema (the first pages of the file, which a wrong key fails to decrypt): SQLite's
// result code. *plain tells whether it holds tables and their indexes only, with pages of their
// own (a virtual table has none, whatever its SQL text looks like), and every name a book or an
// album reads as a table is one.
int ReadSchema(sqlite3* db, bool* plain)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, rootpage, name FROM sqlite_master", -1, &s, nullptr);
    *plain = rc == SQLITE_OK;
    while (rc == SQLITE_OK) {
        const int step = sqlite3_step(s);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        const bool isTable = type && std::strcmp(type, "table") == 0;
        const bool isIndex = type && std::strcmp(type, "index") == 0;
        if (!(isTable || isIndex) || sqlite3_column_int64(s, 1) <= 0
            || (isIndex && name && NamesABookTable(name)))
            *plain = false;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK)
        *plain = false;
    return rc;
}

// The first value of a PRAGMA's answer; empty when there is none.
QByteArray PragmaValue(sqlite3* db, const QByteArray& pragma)
{
    sqlite3_stmt* s = nullptr;
    QByteArray value;
    const QByteArray sql = "PRAGMA " + pragma;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return value;
}

// SQLCipher's defaults for new connections made the pinned settings, once per process, on a
// connection not keyed yet: every connection keyed afterwards starts with them, so a shelf of
// thousands of books does not run the four pins (each remaking the codec's buffers) per book.
void SetCipherDefaults(sqlite3* db)
{
    static const bool set = [db] {
        for (const char* pin : kBookCipherPins) {
            const QByteArray sql = "PRAGMA cipher_default_" + QByteArray(pin).mid(int(qstrlen("cipher_")));
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        return true;
    }();
    (void)set;
}

// Whether a connection keyed after SetCipherDefaults has every pinned setting without the pins:
// asked once, of the first such connection. A library that ignores the defaults gets the pins
// on every connection.
bool CipherDefaultsHold(sqlite3* db)
{
    static const bool hold = [db] {
        for (const char* pin : kBookCipherPins) {
            const QList<QByteArray> parts = QByteArray(pin).split('=');
            if (parts.size() != 2)
                return false;
            QByteArray value = PragmaValue(db, parts[0].trimmed()).toUpper();
            QByteArray wanted = parts[1].trimmed().toUpper();
            // A switch reads back as 1 or 0.
            if (wanted == "ON")
                wanted = "1";
            if (value != wanted)
                return false;
        }
        return true;
    }();
    return hold;
}

// Gives the connection the key and the pinned cipher settings (before the first page is read),
// then reads the schema: SQLITE_OK when the file opens with the key, *plain as ReadSchema says.
// A raw key needs no key derivation, so none is set.
int KeyAndReadSchema(sqlite3* db, BookKey key, bool* plain)
{
    SetCipherDefaults(db);
    QByteArray keyText = BookRawKeySpec(key);
    int rc = sqlite3_key(db, keyText.constData(), int(keyText.size()));
    WipeBytes(keyText);
    const bool pinned = rc == SQLITE_OK && CipherDefaultsHold(db);
    for (const char* pin : kBookCipherPins) {
        if (rc == SQLITE_OK && !pinned)
            rc = sqlite3_exec(
                db, QByteArray(QByteArray("PRAGMA ") + pin).constData(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = ReadSchema(db, plain);
    return rc;
}

bool MayWrite(const QByteArray& nativePath)
{
    return ::faccessat(AT_FDCWD, nativePath.constData(), W_OK, AT_EACCESS) == 0;
}

// A writer that was killed inside a transaction left its journal beside the book: until the
// journal is played back the file may be half-written, and a read-only connection refuses it.
// Played back here as the writer's own next open would, by a connection that may write; false
// when this user may not write the book and its folder, or the play-back failed.
bool RollBackUnfinishedWrite(const QString& book, BookKey key)
{
    const QByteArray native = NativePath(book);
    if (!MayWrite(native) || !MayWrite(NativePath(FolderOfPath(book))))
        return false;
    SqliteFileName name;
    if (!NameForSqlite(native, name))
        return false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
        name.throughFolder() ? LongPathVfsName() : nullptr);
    bool plain = false;
    if (rc == SQLITE_OK) {
        GuardConnection(db);
        rc = KeyAndReadSchema(db, key, &plain);
    }
    sqlite3_close_v2(db);
    if (name.throughFolder())
        ::close(name.folderFd);
    return rc == SQLITE_OK && !NativeExists(book + QStringLiteral("-journal"));
}

} // namespace

const char* BookOpenResultText(BookOpenResult result)
{
    switch (result) {
    case BookOpenResult::Ok:
        return "ok";
    case BookOpenResult::Missing:
        return "file not found";
    case BookOpenResult::EmptyFile:
        return "empty file";
    case BookOpenResult::NotADatabase:
        return "not a book database";
    case BookOpenResult::WrongKey:
        return "wrong password";
    case BookOpenResult::InUse:
        return "in use";
    case BookOpenResult::IoError:
        return "cannot read the file";
    case BookOpenResult::UnfinishedWrite:
        return "an unfinished write that this user cannot roll back";
    }
    return "unknown";
}

BookDatabase::BookDatabase() = default;

BookDatabase::~BookDatabase()
{
    close();
    for (BookQuery* query : m_queries)
        query->databaseGone();
    for (BookPreparedStatement* statement : m_statements)
        statement->databaseGone();
}

BookOpenResult BookDatabase::open(const QString& path, BookKey key, BookOpenMode mode)
{
    BookOpenResult result = openConnection(path, key, mode, false);
    if (result == BookOpenResult::UnfinishedWrite && RollBackUnfinishedWrite(AbsoluteNativePath(path), key))
        result = openConnection(path, key, mode, false);
    return result;
}

BookOpenResult BookDatabase::create(const QString& path, BookKey key)
{
    return openConnection(path, key, BookOpenMode::Exclusive, true);
}

BookOpenResult BookDatabase::openConnection(const QString& path, BookKey key, BookOpenMode mode, bool create)
{
    close();
    // By the bytes of its name: a book named in GBK opens like any other.
    const QString absolute = AbsoluteNativePath(path);
    const QByteArray native = NativePath(absolute);
    int fd = -1;
    if (create) {
        if (!NativeIsFolder(FolderOfPath(absolute)))
            return BookOpenResult::Missing;
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno == EEXIST ? BookOpenResult::InUse : BookOpenResult::IoError;
    } else {
        const NativeKind kind = NativeFileKind(absolute);
        if (kind == NativeKind::None)
            return BookOpenResult::Missing;
        if (kind != NativeKind::File)
            return BookOpenResult::NotADatabase;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return BookOpenResult::IoError;
    }
    const bool ciphered = mode == BookOpenMode::WorkCopy && !create;
    const bool gathered = (mode == BookOpenMode::BulkWrite || ciphered) && !create;
    const int lockKind = create || gathered || mode == BookOpenMode::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lockKind | LOCK_NB) != 0) {
        ::close(fd);
        return BookOpenResult::InUse;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return BookOpenResult::IoError;
    }
    if (!create) {
        if (st.st_size == 0) {
            ::close(fd);
            return BookOpenResult::EmptyFile;
        }
        // SQLCipher reads a file shorter than a database header as a new, empty database.
        if (st.st_size < kDatabaseHeaderBytes) {
            ::close(fd);
            return BookOpenResult::NotADatabase;
        }
        char head[16] = {};
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        // An unencrypted SQLite file is a database, but not a book.
        if (got == 16 && std::memcmp(head, "SQLite format 3", 16) == 0) {
            ::close(fd);
            return BookOpenResult::NotADatabase;
        }
    }

    // A connection belongs to one thread: SQLite's own mutex around every call, column reads
    // included, would only cost a long book's page list a quarter of its time.
    const int flags
        = (mode == BookOpenMode::ReadOnly && !create ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    SqliteFileName sqliteName;
    const auto closeFolder = [&sqliteName] {
        if (sqliteName.throughFolder())
            ::close(sqliteName.folderFd);
    };
    sqlite3* db = nullptr;
    int rc = SQLITE_CANTOPEN;
    if (NameForSqlite(native, sqliteName)) {
        const char* vfs = ciphered       ? CipherVfsName()
            : gathered                   ? GatheredVfsName()
            : sqliteName.throughFolder() ? LongPathVfsName()
                                         : nullptr;
        if (ciphered)
            SetCipherVfsKey(BookRawKey(key));
        rc = sqlite3_open_v2(sqliteName.name.constData(), &db, flags, vfs);
        if (ciphered)
            SetCipherVfsKey(QByteArray());
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        closeFolder();
        ::close(fd);
        if (create)
            ::unlink(native.constData());
        return BookOpenResult::IoError;
    }
    if (m_traceHook)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, &m_traceHook);
    GuardConnection(db);
    bool plain = false;
    // On the ciphered layer SQLite itself runs without the cipher: the layer holds the key.
    rc = ciphered ? ReadSchema(db, &plain) : KeyAndReadSchema(db, key, &plain);
    if (rc != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(db);
        sqlite3_close_v2(db);
        closeFolder();
        ::close(fd);
        if (create) {
            ::unlink(native.constData());
            return BookOpenResult::IoError;
        }
        if (extended == SQLITE_READONLY_ROLLBACK)
            return BookOpenResult::UnfinishedWrite;
        if (rc == SQLITE_NOTADB) {
            // Encrypted books are whole pages; anything else cannot be one with another key.
            const bool pageShaped
                = st.st_size >= 2 * kBookCipherPageSize && st.st_size % kBookCipherPageSize == 0;
            return pageShaped ? BookOpenResult::WrongKey : BookOpenResult::NotADatabase;
        }
        return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? BookOpenResult::InUse : BookOpenResult::IoError;
    }

    if (!create && !plain) {
        sqlite3_close_v2(db);
        closeFolder();
        ::close(fd);
        return BookOpenResult::NotADatabase;
    }

    static std::atomic<quint64> opens { 0 };
    m_db = db;
    m_openSerial = ++opens;
    m_lockFd = fd;
    m_sqliteName = sqliteName;
    m_path = absolute;
    m_key = key;
    m_mode = create || gathered ? BookOpenMode::Exclusive : mode;
    m_gathered = gathered;
    m_ciphered = ciphered;
    m_transactionDepth = 0;
    try {
        configureConnection();
    } catch (const BookDbError&) {
        close();
        if (create)
            ::unlink(native.constData());
        return BookOpenResult::IoError;
    }
    return BookOpenResult::Ok;
}

void BookDatabase::configureConnection()
{
    sqlite3_busy_timeout(m_db, 3000);
    // Temporary data (rebuilds, sorts) stays in memory, under the heap limit, so a query of a
    // hostile book cannot fill the disk.
    BookStatement(m_db, "PRAGMA temp_store = MEMORY").run();
    // What only a writer needs: the shelf opens thousands of books read-only, each for a summary.
    // A book stays one file: no WAL side files.
    if (m_ciphered) {
        // A journal file would hold pages in plain text, and the ciphered layer refuses one: the
        // journal stays in memory (defensive connections may not turn it off).
        BookStatement(m_db, "PRAGMA journal_mode = MEMORY").run();
        BookStatement(m_db, "PRAGMA synchronous = OFF").run();
        BookStatement(m_db, "PRAGMA foreign_keys = OFF").run();
    } else if (m_mode != BookOpenMode::ReadOnly) {
        BookStatement(m_db, "PRAGMA journal_mode = DELETE").run();
        BookStatement(m_db, "PRAGMA foreign_keys = OFF").run();
    }
}

void BookDatabase::closeQueries()
{
    m_closingQueries = true;
    const std::vector<BookQuery*> queries = m_queries;
    for (BookQuery* query : queries)
        query->close();
    // Finalized before the connection closes: sqlite3_close_v2 would otherwise keep it alive.
    for (BookPreparedStatement* statement : m_statements)
        statement->close();
    m_statementCache.clear();
    m_closingQueries = false;
}

void BookDatabase::close()
{
    closeQueries();
    if (m_db) {
        if (m_transactionDepth > 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // releases the flock
        m_lockFd = -1;
    }
    if (m_sqliteName.throughFolder())
        ::close(m_sqliteName.folderFd);
    m_sqliteName = SqliteFileName();
    m_transactionDepth = 0;
    m_gathered = false;
    m_ciphered = false;
    m_path.clear();
}

void BookDatabase::execute(const QByteArray& jetSql, const BookParams& params)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    BookStatement* cached = findCached(jetSql, true);
    if (!cached) {
        const JetStatement statement = TranslateJetSql(jetSql);
        if (statement.kind == JetStatement::AlterColumn) {
            BookTransaction transaction(*this);
            rebuildColumn(statement.table, statement.column, statement.declaration);
            transaction.commit();
            m_lastChanges = 0;
            return;
        }
        cached = &addCached(jetSql, true, statement.sql);
    }
    cached->bind(params);
    cached->runAndClear();
    m_lastChanges = sqlite3_changes(m_db);
}

BookStatement* BookDatabase::findCached(const QByteArray& key, bool jet)
{
    for (auto it = m_statementCache.begin(); it != m_statementCache.end(); ++it) {
        if (it->jet == jet && it->key == key) {
            std::rotate(m_statementCache.begin(), it, it + 1);
            return m_statementCache.front().statement.get();
        }
    }
    return nullptr;
}

BookStatement& BookDatabase::addCached(const QByteArray& key, bool jet, const QByteArray& sql)
{
    auto statement = std::make_unique<BookStatement>(m_db, sql);
    if (m_statementCache.size() >= kStatementCacheSize)
        m_statementCache.pop_back();
    m_statementCache.insert(m_statementCache.begin(), CachedStatement { key, jet, std::move(statement) });
    return *m_statementCache.front().statement;
}

BookStatement& BookDatabase::cachedStatement(const QByteArray& sql)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    BookStatement* cached = findCached(sql, false);
    return cached ? *cached : addCached(sql, false, sql);
}

std::unique_ptr<BookPreparedStatement> BookDatabase::prepare(const QByteArray& jetSql)
{
    return std::make_unique<BookPreparedStatement>(*this, jetSql);
}

void BookDatabase::noteChanges()
{
    m_lastChanges = m_db ? sqlite3_changes(m_db) : 0;
}

BookDatabase::ChangeStamp BookDatabase::changeStamp()
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    ChangeStamp stamp;
    BookStatement& version = cachedStatement("PRAGMA data_version");
    stamp.others = version.step() ? version.int64At(0) : 0;
    version.reset();
    stamp.own = sqlite3_total_changes64(m_db);
    return stamp;
}

int BookDatabase::changes() const
{
    return m_lastChanges;
}

BookValue BookDatabase::scalar(const QByteArray& jetSql, const BookParams& params)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    BookStatement* s = findCached(jetSql, true);
    if (!s)
        s = &addCached(jetSql, true, TranslatePlainJetSql(jetSql));
    s->bind(params);
    BookValue value;
    try {
        if (s->step())
            value = s->value(0);
    } catch (...) {
        s->clearBindings();
        throw;
    }
    s->reset();
    s->clearBindings();
    return value;
}

void BookDatabase::beginTransaction()
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    // From the statement cache: a save of many annotations takes a savepoint for each.
    if (m_transactionDepth == 0)
        cachedStatement("BEGIN IMMEDIATE").runAndClear();
    else
        cachedStatement("SAVEPOINT tavio_sp" + QByteArray::number(m_transactionDepth)).runAndClear();
    ++m_transactionDepth;
}

void BookDatabase::commit()
{
    if (!m_db || m_transactionDepth == 0)
        throw BookDbError(BookDbError::State, "no transaction");
    if (m_transactionDepth == 1) {
        BookStatement(m_db, "COMMIT").run();
        if (m_gathered) {
            const int flushed = FlushGatheredWrites(m_db);
            if (flushed != SQLITE_OK) {
                --m_transactionDepth;
                throw BookDbError(
                    BookDbError::Io, "the book file could not be written", SqliteOsError(m_db, flushed));
            }
        }
    } else
        cachedStatement("RELEASE tavio_sp" + QByteArray::number(m_transactionDepth - 1)).runAndClear();
    --m_transactionDepth;
}

void BookDatabase::rollback()
{
    if (!m_db || m_transactionDepth == 0)
        throw BookDbError(BookDbError::State, "no transaction");
    --m_transactionDepth;
    if (m_transactionDepth == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = "tavio_sp" + QByteArray::number(m_transactionDepth);
        sqlite3_exec(m_db, QByteArray("ROLLBACK TO " + name).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, QByteArray("RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }
}

QByteArray BookDatabase::canonicalTableName(const QByteArray& table)
{
    BookStatement s(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    s.bind(1, BookValue::fromUtf8(table));
    return s.step() ? s.value(0).asUtf8() : QByteArray();
}

bool BookDatabase::hasTable(const QByteArray& table)
{
    return !canonicalTableName(table).isEmpty();
}

qint64 BookDatabase::pagesRead() const
{
    int current = 0;
    int highest = 0;
    if (!m_db || sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0) != SQLITE_OK)
        return 0;
    return current;
}

bool BookDatabase::hasIndex(const QByteArray& table, const QByteArray& index)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    BookStatement s(m_db,
        "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
        "AND name = ?2 COLLATE NOCASE");
    s.bind(1, BookValue::fromUtf8(table));
    s.bind(2, BookValue::fromUtf8(TableIndexName(table, index)));
    return s.step();
}

bool BookDatabase::columnExists(const QByteArray& table, const QByteArray& column)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    const auto columns = ReadTableColumns(m_db, table);
    return std::any_of(columns.begin(), columns.end(),
        [&](const TableColumn& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
}

DaoType BookDatabase::columnType(const QByteArray& table, const QByteArray& column)
{
    if (!m_db)
        throw BookDbError(BookDbError::State, "no open database");
    for (const TableColumn& c : ReadTableColumns(m_db, table)) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return DaoTypeOfDeclaration(c.type);
    }
    return dbUnknown;
}

QList<QByteArray> BookDatabase::columnNames(const QByteArray& table)
{
    QList<QByteArray> names;
    for (const TableColumn& c : ReadTableColumns(m_db, table))
        names.append(c.name);
    return names;
}

void BookDatabase::setTraceHook(TraceHook hook)
{
    m_traceHook = std::move(hook);
}

qint64 BookDatabase::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void BookDatabase::rebuildColumn(
    const QByteArray& tableName, const QByteArray& column, const QByteArray& declaration)
{
    const QByteArray table = canonicalTableName(tableName);
    if (table.isEmpty())
        throw BookDbError(BookDbError::Sql, "no such table: " + tableName.toStdString());
    const std::vector<TableColumn> columns = ReadTableColumns(m_db, table);
    const auto target = std::find_if(columns.begin(), columns.end(),
        [&](const TableColumn& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
    if (target == columns.end())
        throw BookDbError(BookDbError::Sql, "no such column: " + column.toStdString());
    if (target->primaryKey)
        throw BookDbError(BookDbError::Sql, "cannot change the type of a key column");

    // Every statement below is finalized before the table is dropped: a statement still
    // standing on a row would keep the table locked.
    bool autoIncrement = false;
    {
        BookStatement master(m_db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
        master.bind(1, BookValue::fromUtf8(table));
        autoIncrement = master.step() && master.value(0).asUtf8().toUpper().contains("AUTOINCREMENT");
    }

    std::vector<QByteArray> indexSql;
    {
        BookStatement indexes(m_db,
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
            "AND sql IS NOT NULL");
        indexes.bind(1, BookValue::fromUtf8(table));
        while (indexes.step())
            indexSql.push_back(indexes.value(0).asUtf8());
    }
    BookValue sequence;
    if (hasTable("sqlite_sequence")) {
        BookStatement seq(m_db, "SELECT seq FROM sqlite_sequence WHERE name = ?1");
        seq.bind(1, BookValue::fromUtf8(table));
        if (seq.step())
            sequence = seq.value(0);
    }

    const QByteArray scratch = table + "__rebuild";
    QByteArray create = "CREATE TABLE " + QuoteSqlName(scratch) + " (";
    QByteArray columnList;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TableColumn& c = columns[i];
        if (i) {
            create += ", ";
            columnList += ", ";
        }
        columnList += QuoteSqlName(c.name);
        const bool isTarget = &c == &*target;
        create += QuoteSqlName(c.name) + ' ' + (isTarget ? declaration : c.type);
        if (c.primaryKey) {
            create += " PRIMARY KEY";
            if (autoIncrement)
                create += " AUTOINCREMENT";
        }
        if (c.notNull)
            create += " NOT NULL";
        if (!c.defaultValue.isEmpty())
            create += " DEFAULT " + c.defaultValue;
    }
    create += ')';

    BookStatement(m_db, create).run();
    BookStatement(m_db,
        "INSERT INTO " + QuoteSqlName(scratch) + " (" + columnList + ") SELECT " + columnList + " FROM "
            + QuoteSqlName(table))
        .run();
    BookStatement(m_db, "DROP TABLE " + QuoteSqlName(table)).run();
    BookStatement(m_db, "ALTER TABLE " + QuoteSqlName(scratch) + " RENAME TO " + QuoteSqlName(table)).run();
    for (const QByteArray& sql : indexSql)
        BookStatement(m_db, sql).run();
    if (!sequence.isNull()) {
        // The copy set the counter to the highest id still present; deleted ids stay used.
        BookStatement update(m_db, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2");
        update.bind(1, sequence);
        update.bind(2, BookValue::fromUtf8(table));
        update.run();
        if (sqlite3_changes(m_db) == 0) {
            BookStatement insert(m_db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
            insert.bind(1, BookValue::fromUtf8(table));
            insert.bind(2, sequence);
            insert.run();
        }
    }
}

void BookDatabase::compact()
{
    if (!m_db || m_mode != BookOpenMode::Exclusive || m_transactionDepth > 0)
        throw BookDbError(
            BookDbError::State, "compaction needs an exclusive connection outside a transaction");
    closeQueries();

    // Made here, empty and exclusive to us: ATTACH may open but not create files on a
    // connection opened without the create flag.
    int fd = -1;
    const QString temporary = CreateFileBeside(m_path, 0644, &fd);
    if (temporary.isEmpty())
        throw BookDbError(BookDbError::Io, "cannot make a temporary file beside the book");
    ::close(fd);
    const QByteArray nativeTemp = NativePath(temporary);
    const auto removeTemporary = [&] {
        ::unlink(nativeTemp.constData());
        ::unlink(QByteArray(nativeTemp + "-journal").constData());
    };

    bool attached = false;
    try {
        BookStatement attach(m_db, "ATTACH DATABASE ?1 AS tavio_compact KEY ?2");
        attach.bind(1, BookValue::fromUtf8(SiblingNameForSqlite(m_sqliteName, nativeTemp)));
        QByteArray keyText = BookRawKeySpec(m_key);
        attach.bind(2, BookValue::fromUtf8(keyText)); // bound, so the key never is SQL text
        WipeBytes(keyText);
        attach.run();
        attached = true;
        for (const char* pin : kBookCipherPins)
            BookStatement(m_db, QByteArray("PRAGMA tavio_compact.") + pin).run();
        BookStatement(m_db, "PRAGMA tavio_compact.journal_mode = DELETE").run();
        // sqlcipher_export clears the old-style trace callback but not the flags of a v2 one and
        // would call through a null pointer: no tracing while it runs.
        if (m_traceHook) {
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
            m_traceHook("SELECT sqlcipher_export('tavio_compact')");
        }
        const auto restoreTrace = [this] {
            if (m_traceHook)
                sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, TraceStatement, &m_traceHook);
        };
        try {
            BookStatement(m_db, "SELECT sqlcipher_export('tavio_compact')").run();
        } catch (...) {
            restoreTrace();
            throw;
        }
        restoreTrace();
        BookStatement(m_db, "DETACH DATABASE tavio_compact").run();
        attached = false;
    } catch (...) {
        if (attached)
            sqlite3_exec(m_db, "DETACH DATABASE tavio_compact", nullptr, nullptr, nullptr);
        removeTemporary();
        throw;
    }

    // The lock stays on the old file until the new one is in place.
    const QString path = m_path;
    const BookKey key = m_key;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    const bool renamed = PutFileInPlace(temporary, m_path) == PlaceResult::Placed;
    const int renameErrno = errno;
    if (!renamed)
        removeTemporary();
    ::close(m_lockFd);
    m_lockFd = -1;
    const BookOpenResult reopened = openConnection(path, key, BookOpenMode::Exclusive, false);
    if (!renamed)
        throw BookDbError(
            BookDbError::Io, std::string("cannot replace the book: ") + std::strerror(renameErrno));
    if (reopened != BookOpenResult::Ok)
        throw BookDbError(BookDbError::Io,
            std::string("cannot reopen the compacted book: ") + BookOpenResultText(reopened));
}

void BookDatabase::registerQuery(BookQuery* query)
{
    m_queries.push_back(query);
}

void BookDatabase::unregisterQuery(BookQuery* query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

void BookDatabase::registerStatement(BookPreparedStatement* statement)
{
    m_statements.push_back(statement);
}

void BookDatabase::unregisterStatement(BookPreparedStatement* statement)
{
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), statement), m_statements.end());
}

BookTransaction::~BookTransaction()
{
    if (!m_done && m_db.isOpen() && m_db.inTransaction())
        m_db.rollback();
}

void BookTransaction::commit()
{
    m_db.commit();
    m_done = true;
}

void BookTransaction::rollback()
{
    m_done = true;
    m_db.rollback();
}

bool CompactBookFile(const QString& path, BookKey key)
{
    BookDatabase db;
    if (db.open(path, key, BookOpenMode::Exclusive) != BookOpenResult::Ok)
        return false;
    try {
        db.compact();
    } catch (const BookDbError&) {
        return false;
    }
    return true;
}

BookOpenResult OpenBookOrAlbum(BookDatabase& db, const QString& path, BookOpenMode mode, BookKey* usedKey)
{
    BookOpenResult result = db.open(path, BookKey::Book, mode);
    if (result == BookOpenResult::Ok) {
        if (usedKey)
            *usedKey = BookKey::Book;
        return result;
    }
    if (result != BookOpenResult::WrongKey)
        return result;
    if (db.open(path, BookKey::Album, mode) == BookOpenResult::Ok) {
        if (usedKey)
            *usedKey = BookKey::Album;
        return BookOpenResult::Ok;
    }
    return result;
}

bool IsBookFileLocked(const QString& path)
{
    const QByteArray native = NativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // and with it a lock just taken
    return locked;
}
