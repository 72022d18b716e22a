#pragma once

// The reader's play list of background music, built from and written back to table Medias.

#include "mediareco.h"

#include <vector>

class BookDatabase;
class BookQuery;

// The play list of an open Medias query, in query order: empty when there is no row or the first
// row's url is empty; otherwise one item per row (FileName := url, Caption := caption, Embed :=
// the row holds audio bytes). The query's position is left on the first row.
std::vector<TMediaReco> BuildMusicPlayList(BookQuery& medias);

// Rewrites table Medias from entries in one transaction: row k takes entry k (keeping its id and
// book_id), rows are appended past the last one and rows left over are deleted. A link entry
// clears the row's audio, so it is not taken as embedded at the next open; an embedded entry
// stores the bytes of its file when the file exists. medias must be a dynaset on "Medias" of db;
// it is reopened. Returns false when an embedded file could not be stored (its row keeps url and
// caption); throws BookDbError when the table cannot be written (nothing is changed then).
bool RewriteMediasTable(BookDatabase& db, BookQuery& medias, const std::vector<TMediaReco>& entries);
