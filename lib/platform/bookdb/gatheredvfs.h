#pragma once

// A file system layer over SQLite's default one for a book that one connection writes alone (the
// maker's work copy): the database file's writes are gathered into runs of 64 KB. A commit
// writes every changed cipher page of 1 KB by itself, and for a novel those thousands of system
// calls cost more than encrypting the pages. What is gathered reaches the file before any read,
// size query, truncation, sync or unlock of it, and when it closes.

struct sqlite3;

// The file control by which a layer of ours writes what it holds back (FlushGatheredWrites); far
// from SQLite's own numbers.
inline constexpr int kGatheredFlushControl = 0x74617669;

// The layer's name for sqlite3_open_v2; registered on the first call.
const char* GatheredVfsName();

// Writes what the main database of db has gathered (on this layer or the ciphered one), and
// returns the first write error since it opened (SQLITE_OK when none). A connection on another
// layer gives SQLITE_OK.
int FlushGatheredWrites(sqlite3* db);
