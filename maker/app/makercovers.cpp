/*
 * Draws the book's front cover and its two inner covers as JPEG files in the maker's work folder
 * and places them as pages of a TPageList. JPEG bytes come from libjpeg through a setjmp/longjmp
 * error handler and an in-memory sink, and ReplaceFileContents puts them into the file.
 * TMakerCovers remembers the inputs of its last front and inner drawings with CoverFileStamp
 * values of the files it wrote, and redraws only when an input, a source file or a written file
 * changed. CoverPicturePath and InnerCoverPicturePath carry the picture chosen by MakeCoverPage or
 * ChooseCoverPicture to later RefreshCover calls.
 */
#include "makercovers.h"

#include "covertemplate.h"
#include "graphics.h"
#include "safereplace.h"
#include "settings.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <sys/stat.h>

namespace {

// Largest picture a cover is drawn from; a bigger one is refused before it is decoded.
constexpr int kMaxCoverSide = 8000;

QImage LoadPicture(const QString& path)
{
    return ReadPictureFile(path, kMaxCoverSide);
}

// libjpeg reports a fault through error_exit, which must not return: it jumps back to the
// encoder instead of ending the process.
struct JpegFault
{
    // Must stay the first member: LeaveJpeg casts info->err back to JpegFault.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void LeaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFault*>(info->err)->back, 1);
}

// Discards libjpeg's warnings and traces so that none reach the terminal.
void QuietJpeg(j_common_ptr, int) { }

// Collects the encoded bytes in a QByteArray that the caller owns, so a fault leaves nothing to
// free inside libjpeg's own buffers.
struct JpegSink
{
    // Must stay the first member: the sink callbacks cast info->dest back to JpegSink.
    jpeg_destination_mgr manager;
    QByteArray* bytes;
    unsigned char buffer[16384];
};

void StartSink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<JpegSink*>(info->dest);
    sink->manager.next_output_byte = sink->buffer;
    sink->manager.free_in_buffer = sizeof sink->buffer;
}

boolean EmptySink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<JpegSink*>(info->dest);
    // libjpeg calls this only when the buffer is full, so all of it is appended. Returning TRUE
    // means output never suspends.
    sink->bytes->append(reinterpret_cast<const char*>(sink->buffer), qsizetype(sizeof sink->buffer));
    StartSink(info);
    return TRUE;
}

void EndSink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<JpegSink*>(info->dest);
    // At the end only the filled part is appended: the buffer's size minus what is still free.
    sink->bytes->append(reinterpret_cast<const char*>(sink->buffer),
        qsizetype(sizeof sink->buffer - sink->manager.free_in_buffer));
}

// Kept apart from EncodeJpeg so that nothing with a destructor lives across the jump.
bool CompressRows(jpeg_compress_struct& info, JpegFault& fault, JpegSink& sink, const QImage& rgb,
    int quality, const QByteArray& iccProfile, std::vector<unsigned char>& row)
{
    info.err = jpeg_std_error(&fault.manager);
    fault.manager.error_exit = LeaveJpeg;
    fault.manager.emit_message = QuietJpeg;
    // setjmp returns nonzero only when LeaveJpeg jumps back after a fault. The compressor is
    // destroyed and the caller gets no bytes.
    if (setjmp(fault.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    sink.manager.init_destination = StartSink;
    sink.manager.empty_output_buffer = EmptySink;
    sink.manager.term_destination = EndSink;
    info.dest = &sink.manager;
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    // Three components to match the R, G, B triples packed into each row below.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // The picture's resolution in dots per inch, as image viewers and the reader take it.
    info.density_unit = 1;
    // density_unit 1 means dots per inch. Example: 3780 dots per metre × 2.54 / 100 = 96.01,
    // rounded to 96.
    info.X_density = UINT16(qRound(rgb.dotsPerMeterX() * 2.54 / 100));
    info.Y_density = UINT16(qRound(rgb.dotsPerMeterY() * 2.54 / 100));
    // Any quality is clamped into 0..100. TRUE keeps the quantisation values within baseline
    // limits.
    jpeg_set_quality(&info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    // A picture in its own colour space keeps it, so its colours look as they did.
    if (!iccProfile.isEmpty())
        jpeg_write_icc_profile(
            &info, reinterpret_cast<const JOCTET*>(iccProfile.constData()), unsigned(iccProfile.size()));
    unsigned char* line = row.data();
    while (info.next_scanline < info.image_height) {
        // The caller converted the picture to Format_RGB32, so each pixel of a line is one QRgb.
        const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < rgb.width(); ++x) {
            line[3 * x] = uchar(qRed(pixels[x]));
            line[3 * x + 1] = uchar(qGreen(pixels[x]));
            line[3 * x + 2] = uchar(qBlue(pixels[x]));
        }
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// The covers are written through libjpeg itself: Qt's image writer loads every image plugin
// (and the libraries behind them) on its first write, which a batch making pays on each run.
std::optional<QByteArray> EncodeJpeg(const QImage& image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Allocated by the caller so that no object with a destructor is created between setjmp and a
    // possible longjmp.
    std::vector<unsigned char> row(size_t(rgb.width()) * 3);
    QByteArray bytes;
    jpeg_compress_struct info {};
    JpegFault fault {};
    JpegSink sink {};
    sink.bytes = &bytes;
    // Empty when the picture has no colour space, and then no profile is written.
    const QByteArray iccProfile = rgb.colorSpace().iccProfile();
    if (!CompressRows(info, fault, sink, rgb, quality, iccProfile, row))
        return std::nullopt;
    return bytes;
}

} // namespace

bool SaveJpeg(const QImage& image, const QString& path, int quality)
{
    if (image.isNull())
        return false;
    const std::optional<QByteArray> bytes = EncodeJpeg(image, quality);
    if (!bytes)
        return false;
    // Success means the file was actually placed, not just that the picture was encoded.
    return ReplaceFileContents(path, *bytes) == PlaceResult::Placed;
}

QImage PlainCoverPicture(int width, int height, const FrontCoverTexts& texts)
{
    // Each side is clamped into 50..8000. Example: 0 × 10000 becomes 50 × 8000.
    QImage image(
        std::clamp(width, 50, kMaxCoverSide), std::clamp(height, 50, kMaxCoverSide), QImage::Format_RGB32);
    // 3780 dots per metre is written out as 96 dots per inch.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(120, 28, 32));
    gradient.setColorAt(1, QColor(60, 12, 16));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(214, 180, 110), 2));
    // A gold frame 14 px inside each edge, drawn with a 2 px pen.
    painter.drawRect(image.rect().adjusted(14, 14, -15, -15));
    painter.end();

    TCoverReco record;
    record.Title.FontColor = 0x8CC8E8;
    record.Title.FontSize = 28;
    record.Title.FontBold = true;
    record.Title.Alignment = 1;
    record.Title.Left = 20;
    // The title starts a quarter of the way down and the writer two thirds down, both 20 px in
    // from each side.
    record.Title.Top = image.height() / 4;
    record.Title.Width = image.width() - 40;
    record.Writer.FontColor = 0xDDDDDD;
    record.Writer.FontSize = 14;
    record.Writer.Alignment = 1;
    record.Writer.Left = 20;
    record.Writer.Top = image.height() * 2 / 3;
    record.Writer.Width = image.width() - 40;
    record.MakerBlock.FontSize = 0; // no maker line on a plain cover
    // An empty maker text and a font size of 0 leave the maker line out.
    DrawTextBlock(texts.title, texts.writer, false, record, image, AnsiString(), cbTitle);
    return image;
}

CoverFileStamp CoverFileStamp::Of(const QString& path)
{
    CoverFileStamp stamp;
    struct stat st
    {
    };
    // An empty path or a failed stat gives a stamp with exists false, which never counts as drawn.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    // Nanoseconds, so a rewrite within the same second still changes the stamp.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The inode is kept too, so a file put in place under the same name with the same size and
    // time still differs.
    stamp.inode = st.st_ino;
    return stamp;
}

bool TMakerCovers::FrontDrawing::sameInputs(const FrontDrawing& o) const
{
    // The file stamps catch a picture or template edited on disk under an unchanged path.
    return picture == o.picture && pictureFile == o.pictureFile && templateFile == o.templateFile
        && texts == o.texts && pageWidth == o.pageWidth && pageHeight == o.pageHeight;
}

bool TMakerCovers::InnerDrawing::sameInputs(const InnerDrawing& o) const
{
    return picture == o.picture && designFile == o.designFile && pictureFile == o.pictureFile
        && design == o.design && summary == o.summary && title == o.title && rightTurn == o.rightTurn;
}

TMakerCovers::TMakerCovers(const QString& workFolder)
    : m_folder(AddTrailingBackslash(workFolder))
{
}

void TMakerCovers::SetCoverPicture(const QString& path)
{
    // The inner covers start from the same picture. MakeCoverPage may point them at the drawn
    // cover instead.
    CoverPicturePath = path;
    InnerCoverPicturePath = CoverPicturePath;
}

void TMakerCovers::SetFirstPagePicture(TPageList& list, const QString& path)
{
    // An empty list gets the cover as a new first page.
    if (list.isEmpty()) {
        list.AddPageRecord(path, kPageCover);
        return;
    }
    // Otherwise only the first page's file changes and its other fields stay.
    list.GetPageRecord(0)->filePath = path;
}

bool TMakerCovers::IsCoverFromTemplate(const TPageList& list) const
{
    const Tlistreco* first = list.GetPageRecord(0);
    if (!first)
        return false;
    // Compared without case against both the work folder's front cover and CoverOutputPath.
    const QString path = first->filePath.toLower();
    return path == FrontCoverFile().toLower() || path == CoverOutputPath().toLower();
}

bool TMakerCovers::MakeFrontCover(
    TPageList& list, const QString& templatePicture, const FrontCoverTexts& texts)
{
    FrontDrawing drawing;
    drawing.picture = templatePicture;
    drawing.pictureFile = CoverFileStamp::Of(templatePicture);
    drawing.templateFile = CoverFileStamp::Of(CoverSettingsPath(templatePicture));
    drawing.texts = texts;
    drawing.pageWidth = TavioSet.MakerPW;
    drawing.pageHeight = TavioSet.MakerPH;
    // The drawing is reused only when the inputs match and the file on disk still has the stamp it
    // had when written. Deleting or overwriting FrontCoverFile forces a redraw.
    const bool drawn = m_front && m_front->drawn.exists && m_front->sameInputs(drawing)
        && CoverFileStamp::Of(FrontCoverFile()) == m_front->drawn;
    if (!drawn) {
        // Cleared first, so a failed draw leaves no record for the next call to reuse.
        m_front.reset();
        QImage bitmap = LoadPicture(templatePicture);
        TCoverReco record;
        // A missing or unreadable picture, or no template file, gives the plain cover. Example:
        // MakerPW 0 draws it 460 wide.
        if (bitmap.isNull() || !LoadTemplateFile(templatePicture, record))
            // The book's page size; the maker's default page when the settings hold none.
            bitmap = PlainCoverPicture(TavioSet.MakerPW >= 50 ? TavioSet.MakerPW : 460,
                TavioSet.MakerPH >= 50 ? TavioSet.MakerPH : 650, texts);
        else
            DrawTextBlock(texts.title, texts.writer, false, record, bitmap, texts.maker);
        if (!SaveJpeg(bitmap, FrontCoverFile(), 90))
            return false;
        // Stamped after the write, so the next call can tell whether the file has been changed
        // since.
        drawing.drawn = CoverFileStamp::Of(FrontCoverFile());
        m_front = drawing;
    }
    // Runs on reuse too, so the list always ends up with the cover as its first page.
    SetFirstPagePicture(list, FrontCoverFile());
    Tlistreco* first = list.GetPageRecord(0);
    first->pageType = kPageCover;
    first->imagetype = kImageJpeg;
    return true;
}

bool TMakerCovers::MakeInnerCovers(
    TPageList& list, const QString& picture, const AnsiString& summary, const QString& designFile)
{
    InnerDrawing drawing;
    drawing.picture = picture;
    drawing.designFile = designFile;
    drawing.pictureFile = CoverFileStamp::Of(picture);
    drawing.design = CoverFileStamp::Of(designFile);
    drawing.summary = summary;
    drawing.title = InnerCoverTitle;
    drawing.rightTurn = TavioSet.MakerRightTurn;
    // Both inner files must exist and keep their stamps, because one write can succeed without the
    // other.
    const bool drawn = m_inner && m_inner->front.exists && m_inner->back.exists
        && m_inner->sameInputs(drawing) && CoverFileStamp::Of(InsideFrontFile()) == m_inner->front
        && CoverFileStamp::Of(InsideBackFile()) == m_inner->back;
    if (!drawn) {
        m_inner.reset();
        QImage source = LoadPicture(picture);
        // With no picture the call fails and m_inner stays empty.
        if (source.isNull())
            return false;
        TCover2Settings settings;
        // The design is read from designFile on each redraw, so edits saved to that file are
        // picked up.
        LoadCover2Settings(settings, designFile);
        // The page starts as a copy of the picture. RenderInnerCover draws into it and fills back.
        QImage page = source;
        QImage back;
        RenderInnerCover(InnerCoverTitle, summary, Cover2Frame::None, &back, page, settings, source,
            TavioSet.MakerRightTurn);
        if (!SaveJpeg(page, InsideFrontFile(), 95) || !SaveJpeg(back, InsideBackFile(), 95))
            return false;
        drawing.front = CoverFileStamp::Of(InsideFrontFile());
        drawing.back = CoverFileStamp::Of(InsideBackFile());
        m_inner = drawing;
    }
    // Placement runs on reuse too. The two placers below skip a page already present, so repeated
    // calls do not add it twice.
    PlaceInsideFrontCover(list);
    PlaceInsideBackCover(list);
    return true;
}

void TMakerCovers::PlaceInsideFrontCover(TPageList& list) const
{
    // A list holding only the cover, or nothing, gets the inside front cover appended.
    if (list.count() <= 1) {
        list.AddPageRecord(InsideFrontFile(), kPageInsideFront);
        return;
    }
    // Otherwise it goes in at index 1, unless that page already is an inside front cover.
    if (list.GetPageRecord(1)->pageType != kPageInsideFront)
        list.InsertPageRecord(1, InsideFrontFile(), kPageInsideFront);
}

void TMakerCovers::PlaceInsideBackCover(TPageList& list) const
{
    // Appended unless the last page already is an inside back cover.
    if (list.isEmpty() || list.GetPageRecord(list.count() - 1)->pageType != kPageInsideBack)
        list.AddPageRecord(InsideBackFile(), kPageInsideBack);
}

bool TMakerCovers::MakeCoverPage(TPageList& list, const AnsiString& templateName,
    const FrontCoverTexts& texts, const AnsiString& summary, bool autoInner)
{
    // Example: template "red" gives "<app folder>Cover/red.jpg".
    SetCoverPicture(
        GetAppFolder() + QStringLiteral("Cover/") + FromAnsi(templateName) + QStringLiteral(".jpg"));
    bool ok = MakeFrontCover(list, CoverPicturePath, texts);
    // The inner covers come from the cover as drawn when the template itself is missing.
    if (!QFileInfo::exists(InnerCoverPicturePath))
        InnerCoverPicturePath = FrontCoverFile();
    // The inner covers are drawn only after the front cover succeeded.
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
    // Any suffix other than gif or jpg leaves the page's image type as it was.
    if (suffix == QStringLiteral("gif"))
        first->imagetype = kImageGif;
    else if (suffix == QStringLiteral("jpg"))
        first->imagetype = kImageJpeg;
    // The inner covers then follow the picture the user chose, not the template.
    SetCoverPicture(file);
    // With autoInner off this succeeds without drawing anything.
    return !autoInner || MakeInnerCovers(list, InnerCoverPicturePath, summary);
}

bool TMakerCovers::RefreshCover(
    TPageList& list, const FrontCoverTexts& texts, const AnsiString& summary, bool autoInner)
{
    bool ok = true;
    // A cover the user picked is never redrawn. Only one drawn from a template takes the new
    // texts.
    if (IsCoverFromTemplate(list))
        ok = MakeFrontCover(list, CoverPicturePath, texts);
    if (ok && autoInner)
        ok = MakeInnerCovers(list, InnerCoverPicturePath, summary);
    return ok;
}
