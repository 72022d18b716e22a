/*
 * Converts between the rows of a Medias query and a vector of TMediaReco. BuildMusicPlayList reads
 * each row into an item. RewriteMediasTable writes a vector back over the same rows inside one
 * transaction: it edits existing rows in place, appends rows past them and deletes the surplus.
 */
#include "musicplaylist.h"

#include "bookdatabase.h"
#include "bookquery.h"
#include "mediarecords.h"

std::vector<TMediaReco> BuildMusicPlayList(BookQuery& medias)
{
    std::vector<TMediaReco> list;
    if (!medias.isOpen() || medias.isEmpty())
        return list;
    medias.first();
    // Only the first row's url is checked: if it is empty, the list is empty even when later rows
    // have urls.
    if (medias.asText("url").isEmpty())
        return list;
    for (; !medias.eof(); medias.next()) {
        TMediaReco item;
        item.FileName = medias.asText("url");
        item.Caption = medias.asText("caption");
        // An audio column too large to read is still audio.
        item.Embed = !medias.isNull("media") || medias.isOverLimit("media");
        list.push_back(std::move(item));
    }
    medias.first();
    return list;
}

bool RewriteMediasTable(BookDatabase& db, BookQuery& medias, const std::vector<TMediaReco>& entries)
{
    bool allStored = true;
    BookTransaction transaction(db);
    medias.reopen();
    int row = 0;
    const int rows = medias.recordCount();
    for (const TMediaReco& entry : entries) {
        if (row < rows) {
            medias.moveTo(row);
            medias.edit();
        } else {
            medias.append();
        }
        if (!entry.Embed)
            medias.setNull("media");
        if (!SaveMediaReco(medias, entry))
            allStored = false;
        medias.post();
        ++row;
    }
    // The rows past the entries: remove() makes the next one current.
    if (row < rows) {
        // For example, with 5 rows and 3 entries, the query is placed on row 3, and two remove()
        // calls delete rows 3 and 4.
        medias.reopen();
        medias.moveTo(row);
        for (int left = rows - row; left > 0 && !medias.isEmpty(); --left)
            medias.remove();
    }
    transaction.commit();
    medias.reopen();
    return allStored;
}
