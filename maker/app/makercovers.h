#pragma once

// The cover entries of the maker's page list: the front cover (a chosen picture, or a template
// with the book's texts drawn on it), the inside front cover at entry 1 and the inside back
// cover last, rendered into this process's work folder. No widgets: the main window and batch
// runs share it.

#include "ansistring.h"
#include "cover2.h"
#include "pagelist.h"

#include <QString>

inline constexpr char kMsgCoverError[] = "处理封面图片出错!";

// The texts a front cover carries.
struct FrontCoverTexts
{
    AnsiString title; // edt_booktitle
    AnsiString writer; // edt_writer
    AnsiString maker; // Edt_maker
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
    QString m_folder;
};

// A plain cover of the given size: a quiet gradient with the title and writer, for books whose
// template is missing.
QImage PlainCoverPicture(int width, int height, const FrontCoverTexts& texts);

// Saves a picture as JPEG at quality; false without a JPEG encoder or on a write error.
bool SaveJpeg(const QImage& image, const QString& path, int quality);
