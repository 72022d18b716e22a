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

void PutRecentBooks(const QStringList& paths)
{
    for (int i = 0; i < kRecentFileCount; ++i)
        TavioSet.Recentfile[size_t(i)] = i < paths.size() ? ToAnsi(paths.at(i)) : AnsiString();
}

void StoreRecentBooks(const QStringList& paths)
{
    PutRecentBooks(paths);
    SaveSettings(kGroupCommon);
}
