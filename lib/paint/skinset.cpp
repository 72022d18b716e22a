/*
 * Turns one skin folder into a TskinSet of range-checked values and a TSkinImages of cut bitmaps.
 * LoadSkinFiles drives the work: it locates files with FindFileCaseBlind and reads the INI through
 * ReadFromIni, which uses SkinTextToColor for colours. It then decodes each strip after a size
 * check and cuts it with SliceSkinStrip, clearing all images if any piece is missing.
 * IsPlainSkinName checks a skin name before FindSkinFolder looks it up under SkinsRootFolder,
 * whose result SetSkinsRootFolder can replace for the whole process.
 */
#include "skinset.h"

#include "gbkscan.h"
#include "inifile.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPalette>

#include <algorithm>

namespace {

// Empty means no override. SetSkinsRootFolder writes it and SkinsRootFolder reads it on every
// call, so a change affects later lookups only.
QString g_skinsRootOverride;

// Section names of the skin INI: general values, pixel metrics and colours.
const AnsiString kSkin = QByteArrayLiteral("Skin");
const AnsiString kMetrics = QByteArrayLiteral("SkinMetrics");
const AnsiString kColors = QByteArrayLiteral("SkinColor");

// Reads the Active colour group at call time, so defaults follow the palette in force when the INI
// is read, not when the skin is drawn.
QColor PaletteColor(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(QPalette::Active, role);
}

qint32 Clamped(qint32 value, qint32 low, qint32 high)
{
    return std::clamp(value, low, high);
}

// Writes value only on success, so on false the caller falls back. Example: " -5 " trims to "-5",
// passes the character check, parses to -5 and is clamped to 0; "300" becomes 255; "1e3" and
// "0x10" fail the character check.
bool ParseComponent(const QByteArray& text, int& value)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return false;
    qint32 parsed = 0;
    // Decimal only: "$10" is not a colour component anyone writes.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (!(c >= '0' && c <= '9') && !(i == 0 && (c == '-' || c == '+')))
            return false;
    }
    if (!IniFile::parseInteger(t, parsed))
        return false;
    value = std::clamp(parsed, 0, 255);
    return true;
}

// Reads one colour key; a default that names another key has been read already (table order).
QColor ReadColor(const IniFile& ini, const char* key, const QColor& defaultColor)
{
    // A missing key keeps the default. A present but empty value also gives the default through
    // SkinTextToColor, and a malformed one gives black.
    if (!ini.valueExists(kColors, QByteArray(key)))
        return defaultColor;
    return SkinTextToColor(ini.readString(kColors, QByteArray(key)), defaultColor);
}

TskinSet ReadFromIni(const IniFile& ini)
{
    TskinSet s;
    const auto integer = [&ini](const AnsiString& section, const char* key, qint32 def) {
        return ini.readInteger(section, QByteArray(key), def);
    };
    // These lambdas capture ini by reference and live only within this call. offset allows
    // -kMaxSkinOffset..kMaxSkinOffset and extent allows 0..kMaxSkinOffset; for example
    // CapWidth=5000 reads as 2048 and CapWidth=-3 as 0.
    const auto offset = [&](const char* key) {
        return Clamped(integer(kMetrics, key, 0), -kMaxSkinOffset, kMaxSkinOffset);
    };
    const auto extent = [&](const char* key, qint32 def) {
        return Clamped(integer(kMetrics, key, def), 0, kMaxSkinOffset);
    };

    s.Title = AnsiCut(ini.readString(kSkin, QByteArrayLiteral("Title"), A("Windows默认")), kSkinTitleBytes);
    s.Script = AnsiCut(ini.readString(kSkin, QByteArrayLiteral("Script")), kSkinScriptBytes);
    s.DrawToolbar = integer(kSkin, "DrawToolbar", 1);

    // Sizes at or below zero are kept (they make the skin unusable); large ones are clamped.
    s.CapHeight = std::min(integer(kMetrics, "CapHeight", 0), kMaxCaptionHeight);
    // CapWidth is only stored: LoadSkinFiles cuts caption frames kCaptionFrameWidth wide whatever
    // this value is.
    s.CapWidth = extent("CapWidth", 80);
    s.CapButtonLeft = offset("CapButtonLeft");
    s.CapButtonTop = offset("CapButtonTop");
    s.CapButtonHeight = std::min(integer(kMetrics, "CapButtonHeight", 0), kMaxCaptionButtonSize);
    s.CapButtonWidth = std::min(integer(kMetrics, "CapButtonWidth", 0), kMaxCaptionButtonSize);
    s.ShowFormIcon = ini.readBool(kMetrics, QByteArrayLiteral("ShowFormIcon"), false);
    s.IconLeft = offset("IconLeft");
    s.IconTop = offset("IconTop");
    s.IconWidth = Clamped(integer(kMetrics, "IconWidth", 0), 0, kMaxIconSize);
    s.IconHeight = Clamped(integer(kMetrics, "IconHeight", 0), 0, kMaxIconSize);
    s.MinButtonLeft = offset("MinButtonLeft");
    s.MaxButtonLeft = offset("MaxButtonLeft");
    s.CloseButtonLeft = offset("CloseButtonLeft");
    s.BorderSize = std::min(integer(kMetrics, "BorderSize", 0), kMaxBorderSize);
    s.BorderHeight = extent("BorderHeight", 0);
    s.CapTextPos = offset("CapTextPos");
    s.StatusToolBarWidth = extent("StatusToolBarWidth", 0);
    s.StatusToolBarHeight = extent("StatusToolBarHeight", 0);
    // LoadRegion, like DrawToolbar, is stored as the raw integer without any range check.
    s.LoadRegion = integer(kMetrics, "LoadRegion", 0);
    s.CapTextName = ini.readString(kMetrics, QByteArrayLiteral("CapTextName"), A("宋体"));
    s.CapTextSize = Clamped(integer(kMetrics, "CapTextSize", 11), 1, kMaxCaptionTextSize);
    // Clamped before the narrowing cast so out-of-range values saturate instead of wrapping: 300
    // gives 255, not 44.
    s.MainColumnImageScale = quint8(Clamped(integer(kMetrics, "MainColumnImageScale", 0), 0, 255));
    s.MainColumnwidth = extent("MainColumnwidth", 110);

    // Order matters: TexthotColor, BorderColor, InfoColor and the other derived defaults use
    // fields set by earlier lines, so BackColor and TextColor must be read before them.
    s.BackColor = ReadColor(ini, "BackColor", PaletteColor(QPalette::Button));
    s.TextColor = ReadColor(ini, "TextColor", PaletteColor(QPalette::ButtonText));
    s.TexthotColor = ReadColor(ini, "TexthotColor", s.TextColor);
    s.WindowTextColor = ReadColor(ini, "WindowTextColor", PaletteColor(QPalette::WindowText));
    s.BorderColor = ReadColor(ini, "BorderColor", s.BackColor);
    s.CapTextColor = ReadColor(ini, "CapTextColor", PaletteColor(QPalette::HighlightedText));
    s.InfoColor = ReadColor(ini, "InfoColor", s.BackColor);
    s.InfoTextColor = ReadColor(ini, "InfoTextColor", s.TextColor);
    s.MenuColor = ReadColor(ini, "MenuColor", s.BackColor);
    s.MenutextColor = ReadColor(ini, "MenutextColor", s.TextColor);
    // An invalid QColor default leaves these unset unless the INI names a colour.
    s.hintColor = ReadColor(ini, "hintColor", QColor());
    s.hintTextColor = ReadColor(ini, "hintTextColor", QColor());
    s.MainColumnColor = ReadColor(ini, "MainColumnColor", QColor(255, 255, 255));
    s.MainColumnTextColor = ReadColor(ini, "MainColumnTextColor", QColor(0, 0, 0));
    s.MainColumnTextHotColor = ReadColor(ini, "MainColumnTextHotColor", s.MainColumnTextColor);
    return s;
}

// Decodes a bitmap after checking its declared size, so a tiny file cannot claim a huge image.
QImage ReadSkinBitmap(const QString& fileName)
{
    // An empty name returns a null image without touching the file system.
    if (fileName.isEmpty())
        return {};
    QImageReader reader(fileName);
    // QImageReader::size() reads only the header, so an oversized declaration is refused before
    // any large allocation. An invalid size, from an unknown format or an unreadable file, is
    // refused too.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxSkinBitmapSide
        || declared.height() > kMaxSkinBitmapSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    // Forced to RGB32 so every strip reaches SliceSkinStrip opaque, whatever depth the file had.
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QColor SkinTextToColor(const AnsiString& text, const QColor& defaultColor)
{
    const AnsiString t = text.trimmed();
    if (t.isEmpty() || AnsiSameText(t, QByteArrayLiteral("default")))
        return defaultColor;
    // Exactly three comma-separated parts are required: "1,2" and "1,2,3,4" give black, as does
    // any part that ParseComponent rejects.
    const QList<QByteArray> parts = t.split(',');
    int rgb[3] = { 0, 0, 0 };
    if (parts.size() != 3)
        return QColor(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        if (!ParseComponent(parts[i], rgb[i]))
            return QColor(0, 0, 0);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

TskinSet ReadSkinIni(const QString& iniFileName)
{
    IniFile ini;
    if (!iniFileName.isEmpty())
        ini.load(iniFileName);
    return ReadFromIni(ini);
}

TskinSet ReadSkinIniBytes(const QByteArray& bytes)
{
    IniFile ini;
    ini.loadFromBytes(bytes);
    return ReadFromIni(ini);
}

bool SkinMetricsUsable(const TskinSet& set)
{
    return set.CapHeight > 0 && set.BorderSize > 0 && set.CapButtonWidth > 0 && set.CapButtonHeight > 0;
}

std::vector<QImage> SliceSkinStrip(const QImage& strip, int count, int w, int h, bool fuchsiaTransparent)
{
    std::vector<QImage> slices;
    if (strip.isNull() || count <= 0 || w <= 0 || h <= 0)
        return slices;
    // Widened to 64 bits so a huge w times count cannot wrap to a small int and pass the check.
    // Example: count 6 and w 80 need a strip at least 480 wide, and the slices start at x 0, 80,
    // ..., 400.
    if (qint64(w) * count > strip.width() || h > strip.height())
        return slices;
    // Converted once here rather than per slice, so every slice is copied from one RGB32 source.
    const QImage source = strip.convertToFormat(QImage::Format_RGB32);
    slices.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        QImage slice = source.copy(k * w, 0, w, h);
        if (fuchsiaTransparent) {
            // RGB32 has no alpha, so the slice becomes ARGB32 and writing 0 makes a pixel fully
            // transparent. IsFuchsia masks off the alpha byte, so the 0xFF alpha that RGB32
            // carries does not affect the match.
            slice = slice.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<QRgb*>(slice.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    if (IsFuchsia(row[x]))
                        row[x] = 0;
                }
            }
        }
        slices.push_back(slice);
    }
    return slices;
}

void TSkinImages::clear()
{
    captionFrames.clear();
    borderSlices.clear();
    buttonGlyphs.clear();
    mainColumn = QImage();
}

bool TSkinImages::complete() const
{
    // SliceSkinStrip returns an empty vector on any failure, so one bad or too-small strip makes
    // this false.
    return captionFrames.size() == size_t(kCaptionFrameCount)
        && borderSlices.size() == size_t(kBorderSliceCount)
        && buttonGlyphs.size() == size_t(kCaptionButtonCount);
}

bool LoadSkinFiles(const QString& skinFolder, const QString& skinName, TskinSet& set, TSkinImages& images)
{
    // Cleared first so that a failed load never leaves images from a previously loaded skin.
    images.clear();
    // The INI is read even when skinFolder is empty, which gives all defaults; this is why set is
    // written on every path.
    set = ReadSkinIni(
        skinFolder.isEmpty() ? QString() : FindFileCaseBlind(skinFolder, skinName + QStringLiteral(".ini")));
    if (skinFolder.isEmpty())
        return false;
    const QString captionFile = FindFileCaseBlind(skinFolder, QStringLiteral("CaptionBar.BMP"));
    // Metrics are checked before any bitmap is decoded because the slice sizes come from them; a
    // zero CapHeight would otherwise only fail later, inside SliceSkinStrip.
    if (captionFile.isEmpty() || !SkinMetricsUsable(set))
        return false;

    // Caption frames are cut without fuchsia keying and stay opaque; glyphs and border slices are
    // keyed.
    images.captionFrames = SliceSkinStrip(
        ReadSkinBitmap(captionFile), kCaptionFrameCount, kCaptionFrameWidth, set.CapHeight, false);
    images.buttonGlyphs
        = SliceSkinStrip(ReadSkinBitmap(FindFileCaseBlind(skinFolder, QStringLiteral("CapButton.BMP"))),
            kCaptionButtonCount, set.CapButtonWidth, set.CapButtonHeight, true);
    images.borderSlices
        = SliceSkinStrip(ReadSkinBitmap(FindFileCaseBlind(skinFolder, QStringLiteral("borders.BMP"))),
            kBorderSliceCount, set.BorderSize, set.BorderSize, true);
    if (!images.complete()) {
        images.clear();
        return false;
    }
    const QString columnFile = FindFileCaseBlind(skinFolder, QStringLiteral("mainColumn.Png"));
    // The column image is optional. A missing file is fine, but a present file that is too large
    // or fails to decode fails the whole load. Unlike the strips, it is kept in the format it
    // decoded to.
    if (!columnFile.isEmpty()) {
        QImageReader reader(columnFile);
        const QSize declared = reader.size();
        QImage column;
        if (!declared.isValid() || declared.width() > kMaxSkinBitmapSide
            || declared.height() > kMaxSkinBitmapSide || !reader.read(&column)) {
            images.clear();
            return false;
        }
        images.mainColumn = column;
    }
    return true;
}

bool IsPlainSkinName(const QString& name)
{
    // "." and ".." would address the root or its parent, and separators or ':' would let the name
    // reach outside the skins root. Control characters and DEL are refused outright.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString SkinsRootFolder()
{
    if (!g_skinsRootOverride.isEmpty())
        return AddTrailingBackslash(g_skinsRootOverride);
    // Without an override the folder is looked up case-blind in the application folder. If none
    // exists, the plain spelling is returned anyway, so callers may get a path that does not
    // exist.
    const QString app = GetAppFolder();
    const QString found = FindFileCaseBlind(app, QString::fromLatin1(kSkinFolderName));
    return AddTrailingBackslash(found.isEmpty() ? app + QString::fromLatin1(kSkinFolderName) : found);
}

void SetSkinsRootFolder(const QString& folder)
{
    g_skinsRootOverride = folder;
}

QString FindSkinFolder(const QString& skinName)
{
    if (!IsPlainSkinName(skinName))
        return {};
    const QString found = FindFileCaseBlind(SkinsRootFolder(), skinName);
    // A plain file with that name is not a skin, hence the directory check.
    if (found.isEmpty() || !QFileInfo(found).isDir())
        return {};
    return AddTrailingBackslash(found);
}

QString FindFileCaseBlind(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    const QDir dir(folder);
    // The exact spelling is tried first. This also settles which entry wins when several differ
    // only in case.
    if (dir.exists(fileName))
        return dir.filePath(fileName);
    // Hidden entries are included so the case-blind scan covers what dir.exists could have found.
    // The first match in entryList's order is returned.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}
