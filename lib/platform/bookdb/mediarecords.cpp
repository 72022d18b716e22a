/*
 * Keeps a book's background-music rows. SaveMediaReco fills the current row of a Medias query. The
 * path helpers turn a book's guid and a row's url into a per-book folder and a file path inside
 * it.
 */
#include "mediarecords.h"

#include "bookquery.h"
#include "filenames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

AnsiString MediaStoreErrorText()
{
    return A("存入音频出错。");
}

bool SaveMediaReco(BookQuery& medias, const TMediaReco& reco, qint64 maxBytes)
{
    // Starts true, so a row that is not embedded, or whose file is missing, counts as stored.
    bool stored = true;
    const QString fileName = FromAnsi(reco.FileName);
    if (reco.Embed && !fileName.isEmpty() && QFileInfo(fileName).isFile()) {
        // Events are pumped only when an application object exists, and user input is left queued,
        // so the user cannot act while the file loads.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) {
            stored = false;
        } else {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                stored = false;
            } else {
                try {
                    medias.setNull("Media");
                    medias.setBytes("Media", bytes);
                } catch (const BookDbError&) {
                    stored = false;
                }
            }
        }
    }
    medias.setText("url", reco.FileName);
    medias.setText("Caption", reco.Caption);
    return stored;
}

QString GetBookMediaFolder(const AnsiString& bookGuid)
{
    const QString root = GetMediaTempFolder();
    if (root.isEmpty())
        return {};
    const QString name = SafeFileNameComponent(FromAnsi(bookGuid), QStringLiteral("book"));
    if (name.isEmpty())
        return {};
    return root + name + u'/';
}

QString MediaFileNameFromUrl(const AnsiString& url)
{
    QString name = FromAnsi(url);
    // The latest of the three separators wins; with none, all three give -1 and the whole url is
    // kept. For example, "C:\music\a.mp3" gives "a.mp3".
    const qsizetype cut
        = std::max({ name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':') });
    if (cut >= 0)
        name = name.mid(cut + 1);
    return SafeFileNameComponent(name);
}

QString MediaExtractPath(const QString& bookMediaFolder, const AnsiString& url)
{
    const QString name = MediaFileNameFromUrl(url);
    if (name.isEmpty() || bookMediaFolder.isEmpty())
        return {};
    QString folder = bookMediaFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + name;
    // A name that would resolve outside the folder gives an empty path, not one beside it.
    return IsPathInsideFolder(folder, path) ? path : QString();
}
