/*
 * Checks the Jet-to-SQLite translation. TranslateJetSql returns either a Plain statement with
 * rewritten text or an AlterColumn plan naming the table, the column and the new declaration, and
 * it throws BookDbError for Jet types it cannot map. The expected texts show the rules. Yes, no,
 * true and false become 1 or 0 only as bare words, never inside strings, brackets, double quotes
 * or qualified names. Schema statements are re-emitted in upper case with quoted names and each
 * Jet type followed by an SQLite affinity. Index names get their table name as a prefix.
 * DaoTypeOfDeclaration reads the Jet name back from such a declaration.
 */
#include "jetsql.h"

#include <gtest/gtest.h>

namespace {

// One Jet statement and the exact bytes its translation must produce.
struct TranslationCase
{
    const char* jet;
    const char* sqlite;
};

// Among these cases, integer widens to LONG INTEGER, "with primary" is dropped, and counter
// primary key becomes INTEGER PRIMARY KEY AUTOINCREMENT. A default of yes also turns into 1.
const TranslationCase kPlainCases[] = {
    { "Update Books set FontAntialias = Yes", "Update Books set FontAntialias = 1" },
    { "Update Books set PageRightTurn = no", "Update Books set PageRightTurn = 0" },
    { "update pages set isindex = True where id =3", "update pages set isindex = 1 where id =3" },
    { "update pages set isindex=false where id =3", "update pages set isindex=0 where id =3" },
    // Strings, quoted names and qualified names keep their words.
    { "update pages set indextitle='Yes no' where id =1",
        "update pages set indextitle='Yes no' where id =1" },
    { "update pages set indextitle='it''s yes' where isindex = yes",
        "update pages set indextitle='it''s yes' where isindex = 1" },
    { "select [No] from t where \"yes\" = true", "select [No] from t where \"yes\" = 1" },
    { "select t.yes from t", "select t.yes from t" },
    { "select yesno, notrue from t", "select yesno, notrue from t" },
    { "select * from pages where pages.book_id =1 order by pagenumber",
        "select * from pages where pages.book_id =1 order by pagenumber" },
    { "alter table Books add column FontAntialias yesno",
        "ALTER TABLE \"Books\" ADD COLUMN \"FontAntialias\" YESNO INTEGER" },
    { "alter table Books add column PageCharcount short",
        "ALTER TABLE \"Books\" ADD COLUMN \"PageCharcount\" SHORT INTEGER" },
    { "alter table Books add column BookIndexStyle byte",
        "ALTER TABLE \"Books\" ADD COLUMN \"BookIndexStyle\" BYTE INTEGER" },
    { "alter table Books add column PlayMediaMode integer",
        "ALTER TABLE \"Books\" ADD COLUMN \"PlayMediaMode\" LONG INTEGER" },
    { "alter table t add c text(36)", "ALTER TABLE \"t\" ADD COLUMN \"c\" TEXT(36)" },
    { "alter table t add column m memo", "ALTER TABLE \"t\" ADD COLUMN \"m\" MEMO TEXT" },
    { "create index book_id on Medias (book_id)", "CREATE INDEX \"Medias_book_id\" ON \"Medias\" (book_id)" },
    { "create unique index id on Medias (id) with primary",
        "CREATE UNIQUE INDEX \"Medias_id\" ON \"Medias\" (id)" },
    { "drop index book_id on Medias", "DROP INDEX \"Medias_book_id\"" },
    { "create table T (id counter primary key, [Left] single, d datetime, b longbinary, f yesno default yes)",
        "CREATE TABLE \"T\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Left\" SINGLE REAL, \"d\" DATETIME "
        "TEXT, "
        "\"b\" LONGBINARY BLOB, \"f\" YESNO INTEGER default 1)" },
};

} // namespace

// Every case must come back as Plain; the Jet text is printed beside any mismatch.
TEST(JetSql, Translate_rewritesWhatSqliteSpellsDifferently)
{
    for (const TranslationCase& c : kPlainCases) {
        const JetStatement s = TranslateJetSql(c.jet);
        EXPECT_EQ(s.kind, JetStatement::Plain) << c.jet;
        EXPECT_EQ(s.sql, QByteArray(c.sqlite)) << c.jet;
    }
}

// SQLite has no ALTER COLUMN, so the result is a plan instead of SQL. The table and column keep
// their case as written, and the declaration is spelled as it is for add column.
TEST(JetSql, Translate_alterColumn_becomesRebuildPlan)
{
    const JetStatement s = TranslateJetSql("alter table comments alter column anchorx single");
    EXPECT_EQ(s.kind, JetStatement::AlterColumn);
    EXPECT_EQ(s.table, QByteArray("comments"));
    EXPECT_EQ(s.column, QByteArray("anchorx"));
    EXPECT_EQ(s.declaration, QByteArray("SINGLE REAL"));
}

// hyperlink has no mapping. counter is accepted in create table but refused when adding a column.
TEST(JetSql, Translate_unknownJetType_throws)
{
    EXPECT_THROW(TranslateJetSql("alter table books add column x hyperlink"), BookDbError);
    EXPECT_THROW(TranslateJetSql("alter table books add column x counter"), BookDbError);
}

// The scan must step over a double-byte character as a whole. The quoted text and the name that
// starts with that character are left untouched; only the last bare No becomes 0.
TEST(JetSql, Booleans_insideGbkText_areLeftAlone)
{
    // 說 is D5 66: its trail byte looks like "f", and "No" right after a character stays text.
    const QByteArray sql = "update t set c = '" + A("說No") + "' where " + A("說") + "x = No";
    EXPECT_EQ(ReplaceJetBooleans(sql), "update t set c = '" + A("說No") + "' where " + A("說") + "x = 0");
}

// A plain INTEGER reads as dbLong, the same as LONG INTEGER. A declaration with no known Jet name,
// such as NUMERIC, gives dbUnknown.
TEST(JetSql, DaoTypeOfDeclaration_readsTheJetName)
{
    const std::pair<const char*, DaoType> cases[] = {
        { "YESNO INTEGER", dbBoolean },
        { "BYTE INTEGER", dbByte },
        { "SHORT INTEGER", dbInteger },
        { "LONG INTEGER", dbLong },
        { "INTEGER", dbLong },
        { "SINGLE REAL", dbSingle },
        { "DOUBLE REAL", dbDouble },
        { "DATETIME TEXT", dbDate },
        { "TEXT(80)", dbText },
        { "MEMO TEXT", dbMemo },
        { "LONGBINARY BLOB", dbLongBinary },
        { "NUMERIC", dbUnknown },
    };
    for (const auto& [declaration, type] : cases)
        EXPECT_EQ(DaoTypeOfDeclaration(declaration), type) << declaration;
}
