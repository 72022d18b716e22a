#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Word 97 binary documents written for the tests, as a word processor saves them: a compound file
// with a "WordDocument" and a "1Table" stream, the text in pieces listed by the piece table, one
// paragraph run per paragraph mark in the paragraph property pages, a one-style style sheet and
// one section.
struct Word97Piece
{
    QString text; // paragraphs end with '\r'; fields are 0x13 instruction 0x14 result 0x15
    bool eightBit = false; // stored one byte a character (ASCII only), else UTF-16
};

QByteArray Word97Document(const QList<Word97Piece>& pieces);

// text with '\n' line ends as one document: with mixPieces, its runs of ASCII-only paragraphs are
// stored in 8-bit pieces between the UTF-16 ones; else the whole text is one UTF-16 piece.
QByteArray Word97DocumentOf(const QString& text, bool mixPieces);
