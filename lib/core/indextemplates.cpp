/*
 * Builds the list of table-of-contents templates: the built-in one first, then one per picture of
 * a folder, each configured from an optional ".idx" file with the same title. The real names of
 * the ".idx" files are mapped from their lower-cased forms once, so each picture finds its file
 * without regard to case. Every value read is range-checked or cut, so a bad value falls back to a
 * default. Picture templates are collected apart, sorted, then appended after the built-in one.
 */
#include "indextemplates.h"

#include "gbkscan.h"
#include "inifile.h"
#include "textutils.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

const AnsiString kMainSection = QByteArrayLiteral("Main");

TColor ReadColor(const IniFile& ini, const char* key, TColor defaultValue)
{
    // A key that is present goes to HexToInt even when its text is empty; only an absent key gives
    // the default.
    if (!ini.valueExists(kMainSection, key))
        return defaultValue;
    // Upper-case hexadecimal; HexToInt counts any other character as the digit 0.
    return HexToInt(ini.readString(kMainSection, key));
}

qint32 ReadRanged(const IniFile& ini, const char* key, qint32 defaultValue, qint32 low, qint32 high)
{
    const qint32 value = ini.readInteger(kMainSection, key, defaultValue);
    // An out-of-range value takes the default, not the nearest bound: Style=7 with kMaxIndexStyle
    // 3 gives 0, not 3.
    return value >= low && value <= high ? value : defaultValue;
}

AnsiString ReadText(const IniFile& ini, const char* key, const AnsiString& defaultValue)
{
    // The cut never splits a double-byte character: if bytes 255 and 256 of a name form one
    // character, 254 bytes are kept.
    return AnsiCut(ini.readString(kMainSection, key, defaultValue), kMaxIndexTextBytes);
}

void ReadTemplate(const IniFile& ini, const TIndexTemplateFont& font, TindexTemplate& t)
{
    const auto flag = [&](const char* key) { return ini.readBool(kMainSection, key, false); };
    // With no settings file the ini is empty and every field takes its default: Scale is then 0,
    // unlike the built-in template's 1, and font colours are system colours, not font.Color.
    t.Style = ReadRanged(ini, "Style", 0, 0, kMaxIndexStyle);
    t.Scale = ReadRanged(ini, "Scale", 0, 0, kMaxIndexScale);
    t.interlace = flag("interlace");
    t.interlaceColor = ReadColor(ini, "interlaceColor", clBtnFace);
    t.Connectors = ReadText(ini, "Connectors", QByteArrayLiteral("."));
    t.itemheight = ReadRanged(ini, "itemheight", 0, 0, kMaxIndexItemHeight);
    t.LargeNumber = flag("LargeNumber");
    t.Brackets = ReadRanged(ini, "Brackets", 0, 0, kMaxIndexBrackets);
    t.Fontname = ReadText(ini, "Fontname", font.Name);
    t.Fontsize = ReadRanged(ini, "Fontsize", font.Size, 1, kMaxIndexFontSize);
    t.FontColor = ReadColor(ini, "FontColor", clWindowText);
    t.FontBold = flag("FontBold");
    t.Fontunderline = flag("Fontunderline");
    t.NumberFontname = ReadText(ini, "NumberFontname", font.Name);
    t.NumberFontsize = ReadRanged(ini, "NumberFontsize", font.Size, 1, kMaxIndexFontSize);
    t.NumberFontColor = ReadColor(ini, "NumberFontColor", clWindowText);
    t.NumberFontBold = flag("NumberFontBold");
    t.NumberFontUnderline = flag("NumberFontUnderline");
    t.SelectColor = ReadColor(ini, "SelectColor", clHighlight);
    t.SelectTextColor = ReadColor(ini, "SelectTextColor", clHighlightText);
}

bool IsTemplatePicture(const QString& fileName)
{
    const QString suffix = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    // Without the contains test, a name with no dot would be its own suffix, so a file named just
    // "png" would count.
    return fileName.contains(QLatin1Char('.'))
        && (suffix == QLatin1String("jpg") || suffix == QLatin1String("gif") || suffix == QLatin1String("png")
            || suffix == QLatin1String("bmp"));
}

QString FileTitle(const QString& fileName)
{
    // "a.b.png" gives "a", which also names its settings file "a.idx".
    return fileName.left(fileName.indexOf(QLatin1Char('.')));
}

bool NameLess(const std::unique_ptr<TindexTemplate>& a, const std::unique_ptr<TindexTemplate>& b)
{
    // Case-blind order first, then exact bytes, then the picture path, so only identical templates
    // compare equal.
    const AnsiString la = AnsiLowerCase(a->Name), lb = AnsiLowerCase(b->Name);
    if (la != lb)
        return la < lb;
    if (a->Name != b->Name)
        return a->Name < b->Name;
    return a->Picture < b->Picture;
}

} // namespace

void LoadDefaultIndexTemplate(TindexTemplate& t, const TIndexTemplateFont& font)
{
    // The reset gives fields not set below, such as FontBold and the underline flags, their member
    // defaults.
    t = TindexTemplate {};
    t.Name = A("默认");
    t.Style = 0;
    t.Scale = 1;
    t.Picture.clear();
    t.interlace = false;
    t.interlaceColor = clBtnFace;
    t.Connectors = QByteArrayLiteral(".");
    t.itemheight = 0;
    t.LargeNumber = false;
    t.Brackets = 0;
    t.Fontname = font.Name;
    t.Fontsize = font.Size;
    t.FontColor = font.Color;
    t.NumberFontname = font.Name;
    t.NumberFontsize = font.Size;
    t.NumberFontColor = font.Color;
    t.SelectColor = clHighlight;
    t.SelectTextColor = clHighlightText;
}

void LoadIndexTemplates(const QString& folder, TIndexTemplateList& list, const TIndexTemplateFont& font)
{
    // list is not cleared: earlier entries stay ahead of the built-in one, which is appended even
    // when folder is empty.
    auto builtIn = std::make_unique<TindexTemplate>();
    LoadDefaultIndexTemplate(*builtIn, font);
    list.push_back(std::move(builtIn));
    if (folder.isEmpty())
        return;

    // The ".idx" files are found by name without regard to case, as on the system they come from.
    const QString indexFolder = GetAppFolder() + QStringLiteral("index/");
    QHash<QString, QString> settingsFiles;
    const QStringList idxNames = QDir(indexFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : idxNames) {
        // Names differing only in case share one key, and the one listed later replaces the
        // earlier.
        if (name.endsWith(QLatin1String(".idx"), Qt::CaseInsensitive))
            settingsFiles.insert(name.toLower(), name);
    }

    TIndexTemplateList found;
    const QStringList pictures = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& fileName : pictures) {
        if (!IsTemplatePicture(fileName))
            continue;
        // The cap counts templates kept, so skipped pictures and other files do not use any of it.
        if (int(found.size()) >= kMaxIndexTemplates)
            break;
        const QString title = FileTitle(fileName);
        IniFile ini;
        const auto idx = settingsFiles.constFind((title + QStringLiteral(".idx")).toLower());
        if (idx != settingsFiles.constEnd()) {
            const QString idxPath = indexFolder + idx.value();
            // A settings file over kMaxIndexFileSize also fails to load and drops its picture.
            if (!ini.load(idxPath, kMaxIndexFileSize))
                continue; // unreadable settings: left out without a message
        }
        auto t = std::make_unique<TindexTemplate>();
        ReadTemplate(ini, font, *t);
        // Unlike the texts read from the file, the name is not cut to kMaxIndexTextBytes.
        t->Name = ToAnsi(title);
        t->Picture = AddTrailingBackslash(folder) + fileName;
        found.push_back(std::move(t));
    }
    // The folder's name order picked which pictures fit under the cap; NameLess sets the final
    // order.
    std::stable_sort(found.begin(), found.end(), NameLess);
    for (auto& t : found)
        list.push_back(std::move(t));
}
