#include "fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <mutex>

namespace {
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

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
    return !name.trimmed().isEmpty() && QFontDatabase::hasFamily(name);
}
} // namespace

const std::vector<TFontAlias>& FontAliasTable()
{
    static const std::vector<TFontAlias> table = BuildAliasTable();
    return table;
}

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
QString ResolveUncached(const QString& name)
{
    if (!InstalledFamily(name)) {
        const TFontAlias* alias = FindAlias(name);
        if (alias == nullptr)
            return QString();
        for (const QString& family : alias->families)
            if (InstalledFamily(family))
                return family;
        return QString();
    }
    // The family's canonical name, whatever language or case the caller used.
    QFont font(name);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QString family = QRawFont::fromFont(font).familyName();
    for (const QString& known : QFontDatabase::families())
        if (known.compare(family, Qt::CaseInsensitive) == 0)
            return known;
    return family.isEmpty() ? name : family;
}

// The font database is read once per process (fonts installed later are not seen), so the
// answers are kept: page grids are computed on every page change.
QString CachedResolve(const QString& name)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    const QString resolved = ResolveUncached(name);
    cache.insert(name, resolved);
    return resolved;
}
} // namespace

QString ResolveFontFamily(const QString& name)
{
    InstallFontAliases();
    if (name.trimmed().isEmpty())
        return QString();
    return CachedResolve(name);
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
    const QString family = ResolveFontFamily(name);
    if (family.isEmpty())
        return false;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    return systems.contains(QFontDatabase::SimplifiedChinese)
        || systems.contains(QFontDatabase::TraditionalChinese);
}

QFont MakePageFont(const QString& family, qreal pointSize, bool bold)
{
    InstallFontAliases();
    QFont font(family);
    font.setPointSizeF(pointSize > 0 ? pointSize : 1);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont PixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
