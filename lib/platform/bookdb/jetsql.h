#pragma once

#include "bookvalue.h"

#include <QByteArray>

// The Jet SQL the programs speak, turned into what SQLite 3.15 understands:
// - Yes/No/True/False outside strings and quoted names become 1/0;
// - Jet column types become "JETNAME AFFINITY" declarations ("YESNO INTEGER", "MEMO TEXT"), so
//   values keep their kind and columnType() can still answer the Jet type;
// - "alter table T alter column C type" becomes a table rebuild (SQLite cannot change a type);
// - index names, which Jet keeps per table and SQLite globally, get the table name in front.
// Everything else passes through unchanged.
struct JetStatement
{
    enum Kind {
        Plain, // run sql as it is
        AlterColumn, // rebuild table with column's declaration replaced by declaration
    };
    Kind kind = Plain;
    QByteArray sql;
    QByteArray table;
    QByteArray column;
    QByteArray declaration;
};

// Throws BookDbError(Sql) for a Jet type it does not know in DDL.
JetStatement TranslateJetSql(const QByteArray& jetSql);
// The SQL of a statement that runs as it is: queries, scalars and prepared statements. A column
// change (a table rebuild) throws BookDbError(Sql).
QByteArray TranslatePlainJetSql(const QByteArray& jetSql);

// "YESNO INTEGER" for ("yesno", 0), "TEXT(80)" for ("text", 80), "INTEGER PRIMARY KEY
// AUTOINCREMENT" for "counter". Empty when the type is unknown.
QByteArray JetTypeDeclaration(const QByteArray& jetType, int size = 0);

// The DAO type code of a declared column type (first word decides); dbUnknown when foreign.
DaoType DaoTypeOfDeclaration(const QByteArray& declaration);

// Boolean literals replaced outside strings, quoted names and after a ".".
QByteArray ReplaceJetBooleans(const QByteArray& sql);

// "name" with inner quotes doubled: the only way this layer puts a name into SQL text.
QByteArray QuoteSqlName(const QByteArray& name);

// Index names as stored: "<table>_<index>".
QByteArray TableIndexName(const QByteArray& table, const QByteArray& index);
