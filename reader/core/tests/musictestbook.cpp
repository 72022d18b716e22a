/*
 * Writes test rows into the Medias table of a book file through a connection that lasts only for
 * this call, so later opens of the same book see them.
 */
#include "musictestbook.h"

#include "bookdatabase.h"
#include "bookquery.h"

#include <gtest/gtest.h>

void AddMediaRows(const QString& path, const std::vector<MediaRow>& rows)
{
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    BookQuery medias(db, "select * from Medias");
    medias.open();
    for (const MediaRow& row : rows) {
        medias.append();
        // Texts are written in the form ToAnsi produces.
        medias.setText("url", ToAnsi(QString::fromUtf8(row.url)));
        medias.setText("caption", ToAnsi(QString::fromUtf8(row.caption)));
        if (!row.audio.isEmpty())
            medias.setBytes("media", row.audio);
        medias.post();
    }
}
