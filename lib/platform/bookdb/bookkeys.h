#pragma once

#include <QByteArray>

// Which password a book file is encrypted with: the book database password of every current
// book, or the old-format password of album files (read only by the converter).
enum class BookKey { Book, Album };

// The raw 256-bit SQLCipher key of a password, derived once per process (SHA-256 of the
// password) so that opening a book costs no key stretching. 32 bytes. Never print it.
const QByteArray& BookRawKey(BookKey key);

// The key in SQLCipher's raw-key form x'<64 hex digits>', as sqlite3_key and ATTACH ... KEY take
// it. Hand it only to those calls (bound, never spliced into SQL text).
QByteArray BookRawKeySpec(BookKey key);
