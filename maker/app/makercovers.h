#pragma once

// The cover entries of the maker's page list: the front cover (a chosen picture, or a template
// with the book's texts drawn on it), the inside front cover at entry 1 and the inside back
// cover last, rendered into this process's work folder. No widgets: the main window and batch
// runs share it.

#include "ansistring.h"
#include "cover2.h"
#include "pagelist.h"

#include <QString>

#include <optional>

inline constexpr char kMsgCoverError[] = "处理封面图片出错!";

// The texts a front cover carries.
struct FrontCoverTexts
{
    AnsiString title; // edt_booktitle
    AnsiString writer; // edt_writer
    AnsiString maker; // Edt_maker

    bool operator==(const FrontCoverTexts& o) const
    {
        return title == o.title && writer == o.writer && maker == o.maker;
    }
};

// What a file was when a cover was drawn from it or into it: a change of any byte through an
// editor, a copy or a rename gives another stamp.
struct CoverFileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    static CoverFileStamp Of(const QString& path);
    bool operator==(const CoverFileStamp& o) const
    {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && inode == o.inode;
    }
};

class TMakerCovers
{
public:
    // workFolder: where Taviocover.jpg, 2_ and 3_Taviocover.jpg are written (with "/" at the end).
    explicit TMakerCovers(const QString& workFolder);

    QString CoverPicturePath; // the front cover's source picture
    QString InnerCoverPicturePath; // the inner covers' picture
    AnsiString InnerCoverTitle; // drawn on the inside front cover

    QString FrontCoverFile() const { return m_folder + QStringLiteral("Taviocover.jpg"); }
    QString InsideFrontFile() const { return m_folder + QStringLiteral("2_Taviocover.jpg"); }
    QString InsideBackFile() const { return m_folder + QStringLiteral("3_Taviocover.jpg"); }

    void SetCoverPicture(const QString& path);
    static void SetFirstPagePicture(TPageList& list, const QString& path);
    // Entry 0 is a cover drawn from a template: our own front cover file, or the cover dialog's
    // "temp/Taviocover.jpg" (compared in lower case).
    bool IsCoverFromTemplate(const TPageList& list) const;

    // Draws the template picture's .cov blocks with the texts and makes it entry 0. When the
    // template cannot be read, a plain cover is painted instead, so entry 0 is always a cover
    // picture. False (the caller says kMsgCoverError) only when no file could be written.
    bool MakeFrontCover(TPageList& list, const QString& templatePicture, const FrontCoverTexts& texts);

    // Renders the inner covers from picture with the design file read afresh, writes them and
    // puts them into the list. False (list untouched) when the picture cannot be read or written.
    bool MakeInnerCovers(TPageList& list, const QString& picture, const AnsiString& summary,
        const QString& designFile = Cover2SettingsPath());

    void PlaceInsideFrontCover(TPageList& list) const;
    void PlaceInsideBackCover(TPageList& list) const;

    // "Cover/" + templateName + ".jpg" as the front cover, and the inner covers when autoInner.
    bool MakeCoverPage(TPageList& list, const AnsiString& templateName, const FrontCoverTexts& texts,
        const AnsiString& summary, bool autoInner);

    // The cover picture action: entry 0 takes the file (a ".gif" makes it GIF, a ".jpg" JPEG,
    // anything else keeps its type), and the inner covers follow the new picture when autoInner.
    bool ChooseCoverPicture(TPageList& list, const QString& file, const AnsiString& summary, bool autoInner);

    // F5: a template cover is drawn again; the inner covers renew when autoInner.
    bool RefreshCover(
        TPageList& list, const FrontCoverTexts& texts, const AnsiString& summary, bool autoInner);

private:
    // The inputs of the cover files as last drawn, and those files as they were written. The
    // window draws the covers again at every step and at every making; drawing the same inputs
    // gives the same files, so a drawing whose inputs and files are unchanged is not repeated.
    struct FrontDrawing
    {
        QString picture;
        CoverFileStamp pictureFile, templateFile;
        FrontCoverTexts texts;
        int pageWidth = 0, pageHeight = 0;
        CoverFileStamp drawn;
        bool sameInputs(const FrontDrawing& o) const;
    };
    struct InnerDrawing
    {
        QString picture, designFile;
        CoverFileStamp pictureFile, design;
        AnsiString summary, title;
        bool rightTurn = false;
        CoverFileStamp front, back;
        bool sameInputs(const InnerDrawing& o) const;
    };

    QString m_folder;
    std::optional<FrontDrawing> m_front;
    std::optional<InnerDrawing> m_inner;
};

// A plain cover of the given size: a quiet gradient with the title and writer, for books whose
// template is missing.
QImage PlainCoverPicture(int width, int height, const FrontCoverTexts& texts);

// Saves a picture as JPEG at quality; false without a JPEG encoder or on a write error.
bool SaveJpeg(const QImage& image, const QString& path, int quality);
