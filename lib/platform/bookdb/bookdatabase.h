#pragma once

#include "bookkeys.h"
#include "bookvalue.h"
#include "longpathvfs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
class BookPreparedStatement;
class BookStatement;
class BookQuery;

// How a book file is opened. Every mode holds an advisory flock on the file for the life of the
// connection (SQLite itself holds no lock while idle): Shared and ReadOnly take a shared lock,
// Exclusive an exclusive one, so an exclusive open fails while anyone has the book open, in this
// process or another, and a shared open fails while a maker holds its work copy exclusively.
enum class BookOpenMode {
    Shared, // read and write, others may read too (reader, shell, reader tool)
    Exclusive, // read and write, nobody else (compaction, in-use test)
    // Exclusive, with the file's writes gathered into large runs; a commit whose writes did not
    // reach the file throws. Opened so, a connection reports mode() Exclusive (maker's work copy).
    BulkWrite,
    // Exclusive, for a file nobody reads before it is finished and that is thrown away when its
    // writing stops half way (the maker's work copy): no journal and no syncs, and the pages are
    // encrypted by the book layer itself on every core (ciphervfs.h); a commit whose writes did
    // not reach the file throws. Reports mode() Exclusive.
    WorkCopy,
    // Shared, and SQLite never writes: summary reads leave a book as it is (but for the roll-back
    // of a write cut off, which any open does first when it may).
    ReadOnly,
};

enum class BookOpenResult {
    Ok,
    Missing, // no such file; nothing is created
    EmptyFile, // a 0-byte file (it would "open" with any key)
    NotADatabase, // not an encrypted page file at all (a text, a plain SQLite file, a folder), or
                  // one whose schema holds views, triggers or virtual tables
    WrongKey, // whole pages of encrypted data that the key does not open
    InUse, // the lock of the requested mode is held by another connection
    IoError, // cannot read the file (permissions, I/O)
    // A write was cut off (its journal lies beside the book) and only a connection that may
    // write can roll it back: a read-only open by a user who may not write the book and its
    // folder. The book is whole again once its owner opens it.
    UnfinishedWrite,
};

// Short English text of a result for internal messages.
const char* BookOpenResultText(BookOpenResult result);

// The cipher settings every book file is written with, pinned so that a change of SQLCipher's
// defaults cannot silently make new books unreadable by older programs (the committed fixture
// book catches it).
inline constexpr int kBookCipherPageSize = 1024;
// Those settings as PRAGMA texts. The two algorithm pragmas are unknown to SQLCipher 3 (and
// ignored there); SQLCipher 4 would otherwise default to SHA-512.
inline constexpr const char* kBookCipherPins[] = {
    "cipher_page_size = 1024",
    "cipher_use_hmac = ON",
    "cipher_hmac_algorithm = HMAC_SHA1",
    "cipher_kdf_algorithm = PBKDF2_HMAC_SHA1",
};

// The work one step of a statement may do (SQLite virtual machine operations) before it is
// interrupted with an error: far beyond any query of a real book, which walks at most
// table a few times, and reached by an endless recursive query of a crafted one in seconds.
inline constexpr int kBookStepBudgetOps = 1 << 26;
// All the memory SQLite may take in the process, temporary tables and sorts included (they are
// kept in memory, never in temporary files).
inline constexpr qint64 kBookHeapLimitBytes = qint64(512) << 20;

// One connection to a book file, used by one thread only (the media thread opens its own): it
// runs without SQLite's per-call mutex, so two threads on it would corrupt it.
// Queries and prepared statements made on it are closed when it closes or compacts. A query
// must not outlive its database; a prepared statement may (it then throws BookDbError(State)).
class BookDatabase
{
public:
    BookDatabase();
    ~BookDatabase();
    BookDatabase(const BookDatabase&) = delete;
    BookDatabase& operator=(const BookDatabase&) = delete;

    // Opens an existing file; a missing path is reported and never created. The key is checked
    // by reading the schema, so Ok means the file decrypts with the key. A write cut off earlier
    // is rolled back first, also for a read-only open when this user may write the book.
    BookOpenResult open(const QString& path, BookKey key, BookOpenMode mode = BookOpenMode::Shared);
    // Makes a new, empty encrypted database, opened Exclusive. Missing if the folder does not
    // exist; InUse (and nothing touched) if a file of that name exists.
    BookOpenResult create(const QString& path, BookKey key);
    void close();

    bool isOpen() const { return m_db != nullptr; }
    // A number no other open in this process had (0 while closed), compaction's reopen included:
    // what a cache of facts about one open book, such as its columns, keys on.
    quint64 openSerial() const { return m_db ? m_openSerial : 0; }
    // Changes whenever the book's rows may have changed since it was taken: a write through this
    // connection, or a commit by any other. One small statement.
    struct ChangeStamp
    {
        qint64 others = -1; // PRAGMA data_version
        qint64 own = -1; // rows this connection wrote
        bool operator==(const ChangeStamp& o) const { return others == o.others && own == o.own; }
        bool operator!=(const ChangeStamp& o) const { return !(*this == o); }
    };
    ChangeStamp changeStamp();
    QString path() const { return m_path; }
    BookKey key() const { return m_key; }
    BookOpenMode mode() const { return m_mode; }

    // Runs one Jet SQL statement with the fail-on-error rule: any error throws BookDbError and
    // leaves the database as it was before the statement. Values go in as :name parameters.
    // The last few texts stay prepared on the connection, so a loop pays the parsing once.
    void execute(const QByteArray& jetSql, const BookParams& params = {});
    // Translates and prepares jetSql once for many runs (see bookprepared.h). Throws BookDbError.
    std::unique_ptr<BookPreparedStatement> prepare(const QByteArray& jetSql);
    // Rows changed by the last execute() (also of a prepared statement).
    int changes() const;
    // Runs a statement and returns the first column of its first row (NULL when no row).
    BookValue scalar(const QByteArray& jetSql, const BookParams& params = {});

    // Transactions nest (inner ones are savepoints). Prefer BookTransaction.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Schema tests; names match case-blind.
    bool hasTable(const QByteArray& table);
    // index is Jet's per-table name ("list" of pages is stored as "pages_list").
    bool hasIndex(const QByteArray& table, const QByteArray& index);
    bool columnExists(const QByteArray& table, const QByteArray& column);
    DaoType columnType(const QByteArray& table, const QByteArray& column);
    QList<QByteArray> columnNames(const QByteArray& table);
    // The name as the file spells it ("pages" for "PAGES"); empty when there is no such table.
    QByteArray canonicalTableName(const QByteArray& table);

    qint64 lastInsertRowId() const;

    // Receives the SQL text of every statement this object runs from its next open on, as
    // written (bound values stay "?"/":name", so a key is never in it). For tests and debugging.
    using TraceHook = std::function<void(const QByteArray& sql)>;
    void setTraceHook(TraceHook hook);

    // Rewrites the file without free pages: exports into a new file beside it with the same key
    // and cipher settings, syncs it, and renames it over the book. The connection must be open
    // Exclusive and outside a transaction; it is reopened on the compacted file. Every query and
    // prepared statement on it is closed first (reopen or prepare them afterwards). On failure the
    // book is unchanged and no stray file is left. Throws BookDbError(Io or Sql).
    void compact();

    // Internal to the layer.
    sqlite3* handle() const { return m_db; }
    // File pages the connection read into its cache since it opened (its cache misses): what a
    // test weighs the reading of a book by.
    qint64 pagesRead() const;
    void registerQuery(BookQuery* query);
    // True while close() or compact() shuts the queries: details must not reopen then.
    bool isClosingQueries() const { return m_closingQueries; }
    void unregisterQuery(BookQuery* query);
    void registerStatement(BookPreparedStatement* statement);
    void unregisterStatement(BookPreparedStatement* statement);
    void noteChanges();
    // A prepared statement for SQLite SQL from the connection's cache (reset, nothing bound);
    // valid until the next cached use of the connection, or its close.
    BookStatement& cachedStatement(const QByteArray& sql);

private:
    BookOpenResult openConnection(const QString& path, BookKey key, BookOpenMode mode, bool create);
    void configureConnection();
    void rebuildColumn(const QByteArray& table, const QByteArray& column, const QByteArray& declaration);

    sqlite3* m_db = nullptr;
    quint64 m_openSerial = 0;
    int m_lockFd = -1;
    QString m_path; // absolute; its bytes as the file system spells them (NativePath)
    SqliteFileName m_sqliteName; // its folder descriptor is closed with the connection
    BookKey m_key = BookKey::Book;
    BookOpenMode m_mode = BookOpenMode::Shared;
    bool m_gathered = false; // opened BulkWrite or WorkCopy
    bool m_ciphered = false; // opened WorkCopy
    int m_transactionDepth = 0;
    int m_lastChanges = 0;
    std::vector<BookQuery*> m_queries;
    std::vector<BookPreparedStatement*> m_statements;
    struct CachedStatement
    {
        QByteArray key; // the Jet text, or the SQLite text when not jet
        bool jet = false;
        std::unique_ptr<BookStatement> statement;
    };
    std::vector<CachedStatement> m_statementCache; // most recently used first
    BookStatement* findCached(const QByteArray& key, bool jet);
    BookStatement& addCached(const QByteArray& key, bool jet, const QByteArray& sql);
    TraceHook m_traceHook;
    bool m_closingQueries = false;
    void closeQueries();
};

// Commits on commit(), rolls back when destroyed without it (also during an exception).
class BookTransaction
{
public:
    explicit BookTransaction(BookDatabase& db)
        : m_db(db)
    {
        m_db.beginTransaction();
    }
    ~BookTransaction();
    BookTransaction(const BookTransaction&) = delete;
    BookTransaction& operator=(const BookTransaction&) = delete;
    void commit();
    void rollback();

private:
    BookDatabase& m_db;
    bool m_done = false;
};

// Compacts a closed book file (the reader does it at close): opens it exclusively with key,
// compact(), closes. False, with the book unchanged, when it is in use or anything fails.
bool CompactBookFile(const QString& path, BookKey key = BookKey::Book);

// Opens path with the book password, and, when that fails, with the old album password.
// The reader's connection rule: Ok with *usedKey set, or the first failure.
BookOpenResult OpenBookOrAlbum(BookDatabase& db, const QString& path, BookOpenMode mode, BookKey* usedKey);

// True when a connection of any mode (in this process or another) has the file open: its lock is
// held. Asks the lock only, without opening the book.
bool IsBookFileLocked(const QString& path);
