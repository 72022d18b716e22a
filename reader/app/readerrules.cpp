/*
 * Window rules as plain functions: each takes values and returns a result without touching a
 * widget. The action rules map object names to a pair built from TActionFacts. Compaction is
 * decided from the file size and two settings, and the prompt's answer becomes the settings to
 * keep. The bar functions compute pixel positions, and the style menu's items are read from a
 * folder.
 */
#include "readerrules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QHash<QByteArray, TActionState> ApplicationEvents1ActionUpdate(const TActionFacts& f)
{
    // Going by the two helpers, the first value of each pair is the enabled state and the second
    // whether the action is shown.
    QHash<QByteArray, TActionState> rules;
    // Shown only while enabled.
    const auto hiding = [&rules](const char* name, bool enabled) {
        rules.insert(name, { enabled, enabled });
    };
    const auto plain = [&rules](const char* name, bool enabled) { rules.insert(name, { enabled, true }); };

    // These two stay enabled and are hidden only in EXE-book mode.
    rules.insert("spd_indexStyle", { true, !f.E });
    rules.insert("AOpenbookfromDialog", { true, !f.E });
    plain("APageModeTurn", f.F && f.S && f.I);
    // The fit actions exist only in single-page mode under FullScreen; outside that they are
    // hidden.
    for (const char* name : { "AFitWindowWidth", "AFitWindowWidth2", "AFitPage" })
        hiding(name, !f.D && f.S && f.I);
    plain("Cmb_Zoom", f.D && f.I);
    for (const char* name : { "AZoomin", "AZoomOut", "AMag", "AMag2", "AGotoLastRead" })
        plain(name, f.I);
    for (const char* name : { "ANextPage", "APriorpage", "AHomepage", "AEndpage", "ASysClose" })
        plain(name, f.F && f.I);
    plain("Aup", f.F && f.showAssistLine && f.I);
    plain("ADown", f.F && f.showAssistLine && f.I);
    hiding("ATextMode", f.I && f.textPageShown);
    plain("ACopytoBrd", f.P && f.I);
    for (const char* name : { "ANewBkmark", "ANewIndex", "ANewIndex2" })
        hiding(name, f.D && f.P && !f.E && f.I);
    hiding("ADeleteBkmark", f.ribbonShown && !f.E && f.I);
    hiding("ADeleteBkMarkFromList", f.bookmarkSelected && !f.E && f.I);
    // With 3 bookmarks this is shown even in EXE-book mode; with none, it depends on the ribbon.
    hiding("ADeleteAllbkMark", f.bookmarkCount > 0 || (f.ribbonShown && !f.E && f.I));
    plain("AGotoBkmark", f.bookmarkSelected && f.I);
    hiding("AEditIndex", f.indexCount > 0 && !f.E && f.I);
    hiding("ADeleteIndex", f.indexSelected > 0 && f.indexSelected < f.indexCount && !f.E && f.I);
    // Any index from 0 to indexCount - 1 qualifies, and -1 disables the action.
    plain("AGotoIndex", f.indexSelected >= 0 && f.indexSelected < f.indexCount && f.I);
    hiding("ASearch", f.textBook && f.I);
    for (const char* name : { "ADict", "APembry", "AExportExeBook", "ABookproperty" })
        hiding(name, !f.E && f.I);
    plain("ASysSet", !f.readingAloud);
    plain("AReturnPage", f.returnPageExists && f.I);
    plain("ANextMedia", f.playlistCount > 1);
    plain("APriorMedia", f.playlistCount > 1);
    return rules;
}

CompactChoice DecideCompaction(qint64 fileSize, bool autoCompact, bool promptCompact)
{
    // A 29999999-byte book gives CompactSilently even with autoCompact off.
    if (fileSize < kSilentCompactLimit)
        return CompactChoice::CompactSilently;
    if (!autoCompact)
        return CompactChoice::LeaveAlone;
    return promptCompact ? CompactChoice::Ask : CompactChoice::CompactWithNotice;
}

TCompactAnswer ApplyCompactAnswer(bool yes, bool dontAskAgain, bool autoCompact)
{
    TCompactAnswer answer;
    answer.compact = yes;
    answer.promptCompact = !dontAskAgain;
    // With yes false and the tick set, the result is compact false, prompt false and auto false.
    // With yes true and the tick set, autoCompact stays as passed.
    answer.autoCompact = (dontAskAgain && !yes) ? false : autoCompact;
    return answer;
}

QPoint BottomBarButtonPos(QPoint barTopLeft, int k)
{
    // Button k = 2 on a bar at (100, 500) stands at (100 + 8 + 132, 517) = (240, 517).
    return { barTopLeft.x() + 8 + 66 * k, barTopLeft.y() + 17 };
}

int BottomBarTop(int panelHeight, int barHeight, bool hidden)
{
    // A 600-high panel with an 80-high bar gives a top of 520 when shown and 578 when hidden.
    return panelHeight - barHeight + (hidden ? kBottomBarHiddenDrop : 0);
}

int BottomBarLeft(int pageWidth, int barWidth, int leftStripWidth)
{
    // Pages 800 wide, a bar 600 wide and a left strip 20 wide give (800 - 600) / 2 + 20 = 120.
    return (pageWidth - barWidth) / 2 + leftStripWidth;
}

QPoint BarPanelPlace(
    int windowWidth, QSize panel, int mainPanelLeft, int mainPanelTop, int bottomBarTop, int buttonLeft)
{
    // With window 1000, panel 300×200, main panel at (10, 40), bar top 520 and button left 750, x
    // = min(700, 760) = 700 and y = 40 + 520 - 200 + 16 = 376.
    return { std::min(windowWidth - panel.width(), mainPanelLeft + buttonLeft),
        mainPanelTop + bottomBarTop - panel.height() + 16 };
}

QList<TToolbarStyleItem> ListBottombarPictures(const QString& folder, const QString& current)
{
    QList<TToolbarStyleItem> items;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // The name is lower-cased for the test, so "Blue.PNG" is listed too.
        if (!name.toLower().endsWith(QLatin1String(".png")))
            continue;
        TToolbarStyleItem item;
        item.fileName = name;
        // "wood.dark.png" gets the caption "wood", so it is checked when current is "wood.png".
        item.caption = name.left(name.indexOf(QLatin1Char('.')));
        item.checked = (item.caption + QStringLiteral(".png")) == current;
        items.append(item);
    }
    // The final order is by QString comparison of the file names, which is case-sensitive.
    std::stable_sort(items.begin(), items.end(),
        [](const TToolbarStyleItem& a, const TToolbarStyleItem& b) { return a.fileName < b.fileName; });
    return items;
}
