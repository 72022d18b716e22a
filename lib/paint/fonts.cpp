/*
 * Maps the font names that templates and pages ask for onto installed families. A fixed alias
 * table lists fallback families for each name. InstallFontAliases registers the installed ones as
 * Qt substitutions, once per process. Resolve finds the face a name answers to, reads its English
 * family name from the font's 'name' table and checks whether it covers Chinese, caching the
 * answer per name behind a mutex. FontExists, GetExistingFontName and IsChineseFont are built on
 * that resolution, while MakePageFont, PixelFont and PageMetricsDevice build fonts and a 96-dpi
 * device for measuring pages.
 */
#include "fonts.h"

#include "ansistring.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>

#include <mutex>

namespace {
// Tried in this order: ResolveUncached takes the first installed family, and InstallFontAliases
// registers every installed one in this order.
const QStringList& SongFamilies()
{
    static const QStringList families { QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback") };
    return families;
}

const QStringList& HeiFamilies()
{
    static const QStringList families { QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("Droid Sans Fallback") };
    return families;
}

const QStringList& KaiFamilies()
{
    static const QStringList families { QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UKai TW"),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei") };
    return families;
}

const QStringList& SansFamilies()
{
    static const QStringList families { QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans") };
    return families;
}

const QStringList& SerifFamilies()
{
    static const QStringList families { QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif") };
    return families;
}

const QStringList& MonoFamilies()
{
    static const QStringList families { QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono") };
    return families;
}

// Names are matched case-blind by FindAlias, so "simsun" finds the SimSun entry; the first
// matching entry is used.
std::vector<TFontAlias> BuildAliasTable()
{
    return {
        { U("宋体"), SongFamilies() },
        { QStringLiteral("SimSun"), SongFamilies() },
        { U("新宋体"), SongFamilies() },
        { QStringLiteral("NSimSun"), SongFamilies() },
        { U("宋体-18030"), SongFamilies() },
        { U("黑体"), HeiFamilies() },
        { QStringLiteral("SimHei"), HeiFamilies() },
        { U("微软雅黑"), HeiFamilies() },
        { QStringLiteral("Microsoft YaHei"), HeiFamilies() },
        { U("楷体"), KaiFamilies() },
        { U("楷体_GB2312"), KaiFamilies() },
        { QStringLiteral("KaiTi"), KaiFamilies() },
        { QStringLiteral("KaiTi_GB2312"), KaiFamilies() },
        // No Fangsong face is packaged; the Kai face has its calligraphic, even strokes.
        { U("仿宋"), KaiFamilies() },
        { U("仿宋_GB2312"), KaiFamilies() },
        { QStringLiteral("FangSong"), KaiFamilies() },
        { QStringLiteral("FangSong_GB2312"), KaiFamilies() },
        { QStringLiteral("Tahoma"), SansFamilies() },
        { QStringLiteral("Verdana"), SansFamilies() },
        { QStringLiteral("MS Sans Serif"), SansFamilies() },
        { QStringLiteral("Microsoft Sans Serif"), SansFamilies() },
        { QStringLiteral("MS Shell Dlg"), SansFamilies() },
        { QStringLiteral("MS Shell Dlg 2"), SansFamilies() },
        { QStringLiteral("Arial"), SansFamilies() },
        { QStringLiteral("Segoe UI"), SansFamilies() },
        { QStringLiteral("Times New Roman"), SerifFamilies() },
        { QStringLiteral("Georgia"), SerifFamilies() },
        { QStringLiteral("Courier New"), MonoFamilies() },
        { QStringLiteral("Courier"), MonoFamilies() },
        { QStringLiteral("Consolas"), MonoFamilies() },
    };
}

const TFontAlias* FindAlias(const QString& name)
{
    for (const TFontAlias& alias : FontAliasTable())
        if (alias.name.compare(name, Qt::CaseInsensitive) == 0)
            return &alias;
    return nullptr;
}

// hasFamily knows every language's name of a family, case-blind, but also the platform's
// generic names ("Sans Serif"); those are installed families as far as callers care.
bool InstalledFamily(const QString& name)
{
    // Blank or all-space names are refused before the database is asked.
    return !name.trimmed().isEmpty() && QFontDatabase::hasFamily(name);
}
} // namespace

const std::vector<TFontAlias>& FontAliasTable()
{
    static const std::vector<TFontAlias> table = BuildAliasTable();
    return table;
}

// call_once makes the registration happen a single time even when several threads call it.
void InstallFontAliases()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const TFontAlias& alias : FontAliasTable()) {
            QStringList installed;
            for (const QString& family : alias.families)
                if (InstalledFamily(family))
                    installed << family;
            // An installed font of the alias's own name wins over the table.
            if (!installed.isEmpty() && !InstalledFamily(alias.name))
                QFont::insertSubstitutions(alias.name, installed);
        }
    });
}

namespace {
// What one name resolves to, decided once per process.
struct ResolvedFont
{
    QString family; // the face's English family name; empty when nothing installed answers
    bool chinese = false;
};

// Reads two bytes at any alignment; callers check that at + 2 lies within the table.
quint16 BigEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// The face's family name (name id 1) in English, read from its own 'name' table. Qt's font
// database names families in the process's language ("文泉驿微米黑" under zh_CN), so a name taken
// from it would change with LANG, and with it every comparison and lookup made with that name.
QString EnglishFamilyName(const QRawFont& raw)
{
    const QByteArray table = raw.fontTable("name");
    if (table.size() < 6)
        return QString();
    const int count = BigEndian16(table, 2);
    const qsizetype storage = BigEndian16(table, 4);
    enum { None, Unicode, Mac, WindowsEnglish, WindowsUs };
    int best = None;
    QString name;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const quint16 platform = BigEndian16(table, record);
        const quint16 language = BigEndian16(table, record + 4);
        const quint16 nameId = BigEndian16(table, record + 6);
        const qsizetype length = BigEndian16(table, record + 8);
        const qsizetype offset = storage + BigEndian16(table, record + 10);
        if (nameId != 1 || length == 0 || offset + length > table.size())
            continue;
        int rank = None;
        // Windows US English (0x0409) ranks highest. Any other Windows English, such as 0x0809,
        // whose low ten bits are 0x09, comes next, then Macintosh English, then the Unicode
        // platform.
        if (platform == 3 && language == 0x0409)
            rank = WindowsUs;
        else if (platform == 3 && (language & 0x3ff) == 0x09)
            rank = WindowsEnglish;
        else if (platform == 1 && language == 0)
            rank = Mac;
        else if (platform == 0)
            rank = Unicode;
        if (rank <= best)
            continue;
        const char* text = table.constData() + offset;
        QString decoded;
        // Macintosh names are single bytes, decoded as Latin-1; the others are UTF-16 big-endian
        // code units, and an odd trailing byte is dropped.
        if (platform == 1) {
            decoded = QString::fromLatin1(text, length);
        } else {
            for (qsizetype at = 0; at + 1 < length; at += 2)
                decoded += QChar(qFromBigEndian<quint16>(text + at));
        }
        decoded = decoded.trimmed();
        if (!decoded.isEmpty()) {
            best = rank;
            name = decoded;
        }
    }
    return name;
}

// An installed name is used as given; otherwise the first installed family of its alias is used,
// and neither gives an empty result.
ResolvedFont ResolveUncached(const QString& name)
{
    QString candidate;
    if (InstalledFamily(name)) {
        candidate = name;
    } else if (const TFontAlias* alias = FindAlias(name)) {
        for (const QString& family : alias->families)
            if (InstalledFamily(family)) {
                candidate = family;
                break;
            }
    }
    if (candidate.isEmpty())
        return {};
    QFont font(candidate);
    // Without font merging the raw font is the chosen face itself, not a fallback merged in for
    // missing glyphs.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    // familyName() is the database's own name of the face, in the process's language: the one
    // its writing systems are filed under.
    const QString databaseName = raw.familyName();
    ResolvedFont resolved;
    resolved.family = EnglishFamilyName(raw);
    // The family falls back from the English name to the database's name, and then to the
    // candidate itself.
    if (resolved.family.isEmpty())
        resolved.family = databaseName.isEmpty() ? candidate : databaseName;
    const QList<QFontDatabase::WritingSystem> systems
        = QFontDatabase::writingSystems(databaseName.isEmpty() ? candidate : databaseName);
    resolved.chinese = systems.contains(QFontDatabase::SimplifiedChinese)
        || systems.contains(QFontDatabase::TraditionalChinese);
    return resolved;
}

// The font database is read once per process (fonts installed later are not seen), so the
// answers are kept: page grids are computed on every page change.
ResolvedFont CachedResolve(const QString& name)
{
    static QMutex mutex;
    static QHash<QString, ResolvedFont> cache;
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const ResolvedFont resolved = ResolveUncached(name);
    cache.insert(name, resolved);
    return resolved;
}

// A blank name gives an empty family and false without touching the cache.
ResolvedFont Resolve(const QString& name)
{
    InstallFontAliases();
    if (name.trimmed().isEmpty())
        return {};
    return CachedResolve(name);
}
} // namespace

QString ResolveFontFamily(const QString& name)
{
    return Resolve(name).family;
}

bool FontExists(const QString& name)
{
    return !ResolveFontFamily(name).isEmpty();
}

bool FontExists(const AnsiString& name)
{
    return FontExists(FromAnsi(name));
}

QString DefaultChineseFontName()
{
    return U("宋体");
}

// Returns the name as given, not the resolved family, so drawing relies on the installed
// substitutions; for example, an unknown "Foo" becomes 宋体.
QString GetExistingFontName(const QString& name)
{
    return FontExists(name) ? name : DefaultChineseFontName();
}

AnsiString GetExistingFontName(const AnsiString& name)
{
    return FontExists(name) ? name : ToAnsi(DefaultChineseFontName());
}

bool IsChineseFont(const QString& name)
{
    return Resolve(name).chinese;
}

QFont MakePageFont(const QString& family, qreal pointSize, bool bold)
{
    InstallFontAliases();
    QFont font(family);
    // A size of 0 or below becomes 1 pt.
    font.setPointSizeF(pointSize > 0 ? pointSize : 1);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A single 1 × 1 image at 96 dpi, built on first use, so that page metrics do not depend on the
// screen's resolution.
const QPaintDevice& PageMetricsDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

// The pixel size is used as given; unlike MakePageFont, this neither installs the aliases nor
// changes hinting.
QFont PixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
