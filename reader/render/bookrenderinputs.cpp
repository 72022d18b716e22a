/*
 * Gathers what the renderer reads from an open book session: a TPageStyle built from the book
 * record and column flags, the paper and wallpaper pictures, and the storing of a newly chosen
 * picture. Every book access goes through TBookSession's read and write calls. The bookpictures
 * helpers do the checking and decoding.
 */
#include "bookrenderinputs.h"

#include "bookpictures.h"
#include "booksession.h"

#include <QDir>
#include <QtDebug>

TPageStyle PageStyleFromBook(
    const TBookRecord& record, bool hasBookVersion, bool hasFontAntialiasColumn, int pageCount)
{
    TPageStyle style;
    style.BookType = record.BookType;
    style.PageWidth = record.PageWidth;
    style.PageHeight = record.PageHeight;
    style.PageRoll = record.PageRoll;
    style.LeftMargin = record.LeftMargin;
    style.TopMargin = record.TopMargin;
    style.LineHeight = record.LineHeight;
    style.LineCount = record.LineCount;
    style.GlyphHeight = record.GlyphHeight;
    // FontName is stored as ANSI bytes and converted here; the other fields are copied unchanged,
    // with VertAlign becoming Vertical.
    style.FontName = FromAnsi(record.FontName);
    style.FontSize = record.FontSize;
    style.FontBold = record.FontBold;
    style.FontColor = record.FontColor;
    style.FontAntialias = record.FontAntialias;
    style.HasFontAntialiasColumn = hasFontAntialiasColumn;
    style.HasBookVersion = hasBookVersion;
    style.Vertical = record.VertAlign;
    style.RightTurn = record.RightTurn;
    style.TextLineColor = record.TextLineColor;
    style.DashStyle = record.DashStyle;
    style.PageNumberStyle = record.PageNumberStyle;
    style.PageHeaderStyle = record.PageHeaderStyle;
    style.PagePictureShowStyle = record.PagePictureShowStyle;
    style.PagePictureShowTurn = record.PagePictureShowTurn;
    style.Title = record.Title;
    style.PageCount = pageCount;
    return style;
}

TPageStyle PageStyleOfSession(TBookSession& session)
{
    return PageStyleFromBook(session.BookRecord(), session.HasBookVersion(), session.HasFontAntialias(),
        session.PageCountForLook());
}

QByteArray BookPictureBlob(TBookSession& session, const QByteArray& column)
{
    return session.ReadBookBytes(column);
}

QImage LoadBookPaper(TBookSession& session, const QString& appFolder)
{
    return LoadPaper(BookPictureBlob(session, "DefaultPaper"), appFolder);
}

QString BookWallpaperFile(TBookSession& session, const QString& appFolder)
{
    // Only the base name of the stored text is used, so even a stored absolute path resolves
    // inside the Wallpaper folder.
    return ResolveBookDataFile(QDir(appFolder).filePath(QStringLiteral("Wallpaper")),
        FromAnsi(session.ReadBookText("WallpaperFile")));
}

bool StoreBookPicture(TBookSession& session, const QByteArray& column, const QString& fileName)
{
    QByteArray bytes;
    // When the file is refused nothing is written, and the column keeps its old value.
    if (!PreparePictureForBook(fileName, bytes))
        return false;
    return session.WriteBookBytes(column, bytes);
}
