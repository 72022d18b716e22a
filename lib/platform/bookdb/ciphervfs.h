#pragma once

// A file system layer for the maker's work copy, a book one connection writes alone with no
// journal: SQLite runs on it without the cipher, and the layer encrypts and checks the pages
// itself, in the layout the book layer pins for SQLCipher (pages of kBookCipherPageSize bytes,
// AES-256-CBC under the raw key, a random IV and an HMAC-SHA1 of ciphertext, IV and page number
// in the 48 reserved bytes, the salt in front of page 1), so that every reader opens the book as
// any other. Writes are gathered into runs of whole pages and each run is encrypted on every
// core: SQLCipher encrypts the pages of a commit one after the other, which for a novel took as
// long as writing its rows. Reads decrypt the pages they touch after checking them. A journal or
// any other file is refused: it would hold pages in plain text.

#include <QByteArray>

struct sqlite3;

// The layer's name for sqlite3_open_v2; registered on the first call.
const char* CipherVfsName();

// The raw key of the next main database this thread opens on the layer, taken by that open.
// Cleared (and wiped) with an empty key.
void SetCipherVfsKey(const QByteArray& rawKey);
