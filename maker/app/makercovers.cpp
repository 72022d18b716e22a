#include "makercovers.h"

#include "covertemplate.h"
#include "settings.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>

namespace {

// Largest picture a cover is drawn from; a bigger one is refused before it is decoded.
constexpr int kMaxCoverSide = 8000;

QImage LoadPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxCoverSide || size.height() > kMaxCoverSide))
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace

bool SaveJpeg(const QImage& image, const QString& path, int quality)
{
    if (image.isNull() || !QImageWriter::supportedImageFormats().contains("jpeg"))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return false;
    return file.commit();
}

QImage PlainCoverPicture(int width, int height, const FrontCoverTexts& texts)
{
    QImage image(
        std::clamp(width, 50, kMaxCoverSide), std::clamp(height, 50, kMaxCoverSide), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(120, 28, 32));
    gradient.setColorAt(1, QColor(60, 12, 16));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(214, 180, 110), 2));
    painter.drawRect(image.rect().adjusted(14, 14, -15, -15));
    painter.end();

    TCoverReco record;
    record.Title.FontColor = 0x8CC8E8;
    record.Title.FontSize = 28;
    record.Title.FontBold = true;
    record.Title.Alignment = 1;
    record.Title.Left = 20;
    record.Title.Top = image.height() / 4;
    record.Title.Width = image.width() - 40;
    record.Writer.FontColor = 0xDDDDDD;
    record.Writer.FontSize = 14;
    record.Writer.Alignment = 1;
    record.Writer.Left = 20;
    record.Writer.Top = image.height() * 2 / 3;
    record.Writer.Width = image.width() - 40;
    record.MakerBlock.FontSize = 0; // no maker line on a plain cover
    DrawTextBlock(texts.title, texts.writer, false, record, image, AnsiString(), cbTitle);
    return image;
}

TMakerCovers::TMakerCovers(const QString& workFolder)
    : m_folder(AddTrailingBackslash(workFolder))
{
}

void TMakerCovers::SetCoverPicture(const QString& path)
{
    CoverPicturePath = path;
    InnerCoverPicturePath = CoverPicturePath;
}

void TMakerCovers::SetFirstPagePicture(TPageList& list, const QString& path)
{
    if (list.isEmpty()) {
        list.AddPageRecord(path, kPageCover);
        return;
    }
    list.GetPageRecord(0)->filePath = path;
}

bool TMakerCovers::IsCoverFromTemplate(const TPageList& list) const
{
    const Tlistreco* first = list.GetPageRecord(0);
    if (!first)
        return false;
    const QString path = first->filePath.toLower();
    return path == FrontCoverFile().toLower() || path == CoverOutputPath().toLower();
}

bool TMakerCovers::MakeFrontCover(
    TPageList& list, const QString& templatePicture, const FrontCoverTexts& texts)
{
    QImage bitmap = LoadPicture(templatePicture);
    TCoverReco record;
    if (bitmap.isNull() || !LoadTemplateFile(templatePicture, record))
        // The book's page size; the maker's default page when the settings hold none.
        bitmap = PlainCoverPicture(TavioSet.MakerPW >= 50 ? TavioSet.MakerPW : 460,
            TavioSet.MakerPH >= 50 ? TavioSet.MakerPH : 650, texts);
    else
        DrawTextBlock(texts.title, texts.writer, false, record, bitmap, texts.maker);
    if (!SaveJpeg(bitmap, FrontCoverFile(), 90))
        return false;
    SetFirstPagePicture(list, FrontCoverFile());
    Tlistreco* first = list.GetPageRecord(0);
    first->pageType = kPageCover;
    first->imagetype = kImageJpeg;
    return true;
}

bool TMakerCovers::MakeInnerCovers(
    TPageList& list, const QString& picture, const AnsiString& summary, const QString& designFile)
{
    QImage source = LoadPicture(picture);
    if (source.isNull())
        return false;
    TCover2Settings settings;
    LoadCover2Settings(settings, designFile);
    QImage page = source;
    QImage back;
    RenderInnerCover(
        InnerCoverTitle, summary, Cover2Frame::None, &back, page, settings, source, TavioSet.MakerRightTurn);
    if (!SaveJpeg(page, InsideFrontFile(), 95) || !SaveJpeg(back, InsideBackFile(), 95))
        return false;
    PlaceInsideFrontCover(list);
    PlaceInsideBackCover(list);
    return true;
}

void TMakerCovers::PlaceInsideFrontCover(TPageList& list) const
{
    if (list.count() <= 1) {
        list.AddPageRecord(InsideFrontFile(), kPageInsideFront);
        return;
    }
    if (list.GetPageRecord(1)->pageType != kPageInsideFront)
        list.InsertPageRecord(1, InsideFrontFile(), kPageInsideFront);
}

void TMakerCovers::PlaceInsideBackCover(TPageList& list) const
{
    if (list.isEmpty() || list.GetPageRecord(list.count() - 1)->pageType != kPageInsideBack)
        list.AddPageRecord(InsideBackFile(), kPageInsideBack);
}

bool TMakerCovers::MakeCoverPage(TPageList& list, const AnsiString& templateName,
    const FrontCoverTexts& texts, const AnsiString& summary, bool autoInner)
{
    SetCoverPicture(
        GetAppFolder() + QStringLiteral("Cover/") + FromAnsi(templateName) + QStringLiteral(".jpg"));
    bool ok = MakeFrontCover(list, CoverPicturePath, texts);
    // The inner covers come from the cover as drawn when the template itself is missing.
    if (!QFileInfo::exists(InnerCoverPicturePath))
        InnerCoverPicturePath = FrontCoverFile();
    if (ok && autoInner)
        ok = MakeInnerCovers(list, InnerCoverPicturePath, summary);
    return ok;
}

bool TMakerCovers::ChooseCoverPicture(
    TPageList& list, const QString& file, const AnsiString& summary, bool autoInner)
{
    SetFirstPagePicture(list, file);
    Tlistreco* first = list.GetPageRecord(0);
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QStringLiteral("gif"))
        first->imagetype = kImageGif;
    else if (suffix == QStringLiteral("jpg"))
        first->imagetype = kImageJpeg;
    SetCoverPicture(file);
    return !autoInner || MakeInnerCovers(list, InnerCoverPicturePath, summary);
}

bool TMakerCovers::RefreshCover(
    TPageList& list, const FrontCoverTexts& texts, const AnsiString& summary, bool autoInner)
{
    bool ok = true;
    if (IsCoverFromTemplate(list))
        ok = MakeFrontCover(list, CoverPicturePath, texts);
    if (ok && autoInner)
        ok = MakeInnerCovers(list, InnerCoverPicturePath, summary);
    return ok;
}
