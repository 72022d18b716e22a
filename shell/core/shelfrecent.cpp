/*
 * Turns the stored recent entries into paths and keeps, in order, only those that name an existing
 * file.
 */
#include "shelfrecent.h"

#include "settings.h"

#include <QFileInfo>

QStringList StoredRecentBooks()
{
    QStringList paths;
    for (const AnsiString& entry : TavioSet.Recentfile) {
        const QString path = FromAnsi(entry);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            paths << path;
    }
    return paths;
}
