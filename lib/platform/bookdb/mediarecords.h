#pragma once

#include "ansistring.h"
#include "mediareco.h"

#include <QString>

class BookQuery;

// Background-music items in the Medias table, and where their files go when extracted.

// What the caller shows when an embedded music file could not be stored (GBK).
AnsiString MediaStoreErrorText();

// Music files larger than this are not embedded (the row keeps its url and caption).
inline constexpr qint64 kMaxEmbeddedMediaBytes = 512LL * 1024 * 1024;

// Writes reco into the current row of a Medias query that the caller has put into edit or
// append mode: the file's bytes into `Media` when Embed is set and the file exists, then `url`
// and `Caption`. Posting is the caller's work. Returns false when the file should have been
// embedded but could not be read or stored; url and Caption are set all the same, and the caller
// shows MediaStoreErrorText(). Pending events run before a file is loaded (a long read).
// Files above maxBytes are not embedded (a failure).
bool SaveMediaReco(BookQuery& medias, const TMediaReco& reco, qint64 maxBytes = kMaxEmbeddedMediaBytes);

// The folder for one book's extracted music: GetMediaTempFolder() + a safe name made from the
// book's guid + "/", so that two books with a file of the same name never share it. Empty when
// there is no user data folder. Not created here.
QString GetBookMediaFolder(const AnsiString& bookGuid);

// The file name a Medias url gives: its part after the last "/", "\" or ":", made one plain
// file-name component. Empty when nothing usable is left ("", ".", "..").
QString MediaFileNameFromUrl(const AnsiString& url);

// bookMediaFolder + MediaFileNameFromUrl(url), checked to lie inside the folder; empty when the
// url gives no usable name.
QString MediaExtractPath(const QString& bookMediaFolder, const AnsiString& url);
