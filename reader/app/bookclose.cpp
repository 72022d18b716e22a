/*
 * Decides, from the file's size and the AutoCompact and PromptCompact settings, whether a closed
 * book is compacted, asking through CompactUi when DecideCompaction says Ask and showing the
 * notice around CompactBookFile.
 */
#include "bookclose.h"

#include "bookdatabase.h"
#include "readerrules.h"
#include "settings.h"

#include "nativepath.h"

QString CompactPromptText()
{
    return QStringLiteral(
        "Tavio将对这本书进行压缩整理。\r\n\r\n整理需要花一点时间，您要现在进行压缩整理吗？\r\n\r\n"
        "选择“是”，整理马上进行；选择“否”，程序将正常退出。");
}

QString CompactNoticeText()
{
    return QStringLiteral("正在关闭，稍候...");
}

bool CompactReaderBook(const QString& path, CompactUi& ui)
{
    // A path that is no file is left alone, without asking.
    if (!NativeIsFile(path))
        return false;
    const CompactChoice choice
        = DecideCompaction(NativeFileSize(path), TavioSet.AutoCompact, TavioSet.PromptCompact);
    switch (choice) {
    case CompactChoice::LeaveAlone:
        return false;
    case CompactChoice::CompactSilently:
        return CompactBookFile(path);
    case CompactChoice::Ask: {
        bool dontAskAgain = false;
        const bool yes = ui.AskCompact(dontAskAgain);
        // The answer updates and saves both settings even when it declines compaction.
        const TCompactAnswer answer = ApplyCompactAnswer(yes, dontAskAgain, TavioSet.AutoCompact);
        TavioSet.PromptCompact = answer.promptCompact;
        TavioSet.AutoCompact = answer.autoCompact;
        SaveSettings(kGroupReader | kGroupMorzel | kGroupCommon);
        if (!answer.compact)
            return false;
        break;
    }
    // Like a yes, this falls through to the compaction behind the notice.
    case CompactChoice::CompactWithNotice:
        break;
    }
    ui.ShowNotice();
    const bool done = CompactBookFile(path);
    ui.CloseNotice();
    return done;
}
