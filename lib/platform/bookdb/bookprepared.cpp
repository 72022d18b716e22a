/*
 * Wraps one translated statement whose life follows its database: the constructor registers it,
 * the database calls close() or databaseGone() when it closes, and every use goes through
 * statement(), which throws State once the statement is gone.
 */
#include "bookprepared.h"

#include "bookdatabase.h"
#include "bookstatement.h"
#include "jetsql.h"

BookPreparedStatement::BookPreparedStatement(BookDatabase& db, const QByteArray& jetSql)
    : m_db(&db)
    , m_sql(jetSql)
{
    if (!db.isOpen())
        throw BookDbError(BookDbError::State, "no open database");
    m_statement = std::make_unique<BookStatement>(db.handle(), TranslatePlainJetSql(jetSql));
    m_db->registerStatement(this);
}

BookPreparedStatement::~BookPreparedStatement()
{
    // After databaseGone() m_db is null, so a statement outliving its database never touches it.
    if (m_db)
        m_db->unregisterStatement(this);
}

void BookPreparedStatement::close()
{
    m_statement.reset();
}

void BookPreparedStatement::databaseGone()
{
    close();
    m_db = nullptr;
}

BookStatement& BookPreparedStatement::statement() const
{
    if (!m_statement)
        throw BookDbError(BookDbError::State, "the prepared statement was closed with its database");
    return *m_statement;
}

int BookPreparedStatement::parameterCount() const
{
    return statement().parameterCount();
}

void BookPreparedStatement::bind(const QByteArray& name, const BookValue& value)
{
    statement().bind(parameterIndex(name), value);
}

int BookPreparedStatement::parameterIndex(const QByteArray& name)
{
    const int index = statement().parameterIndex(name);
    if (index <= 0)
        throw BookDbError(BookDbError::Sql, "no such parameter: " + name.toStdString());
    return index;
}

void BookPreparedStatement::bind(int index, const BookValue& value)
{
    BookStatement& s = statement();
    // Checked here so a bad index throws Sql rather than reaching SQLite; valid indices run from 1
    // to parameterCount().
    if (index < 1 || index > s.parameterCount())
        throw BookDbError(BookDbError::Sql, "no such parameter index: " + std::to_string(index));
    s.bind(index, value);
}

void BookPreparedStatement::clearBindings()
{
    statement().clearBindings();
}

void BookPreparedStatement::execute()
{
    BookStatement& s = statement();
    // Reset before the run so a statement left mid-step by an earlier throw starts over, and after
    // so it holds no read position between runs.
    s.reset();
    s.run();
    s.reset();
    // Lets BookDatabase::changes() report this run.
    m_db->noteChanges();
}

void BookPreparedStatement::execute(const BookParams& params)
{
    BookStatement& s = statement();
    s.reset();
    // Clearing first makes every parameter missing from params NULL, as BookDatabase::execute
    // does.
    s.clearBindings();
    s.bind(params);
    execute();
}

BookValue BookPreparedStatement::scalar()
{
    BookStatement& s = statement();
    s.reset();
    // Only the first row is stepped; the reset after it drops the rest.
    BookValue value = s.step() ? s.value(0) : BookValue();
    s.reset();
    return value;
}
