#include "ansistring.h"
#include "singleinstance.h"

#include "handoff.h"
#include "nativepath.h"
#include "peerprocess.h"
#include "programtable.h"
#include "safereplace.h"

#include "testsupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(SingleInstance, Lock_isHeldUntilUnlockedAndRetakenAfterwards)
{
    SingleInstanceLock first(kProgramShell);
    EXPECT_EQ(first.lockFilePath(), HandOffEndpoint(kProgramShell) + U(".lock"));
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(first.tryLock()) << "holding it already counts";

    SingleInstanceLock second(kProgramShell);
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.isLocked());

    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(first.lockFilePath()));
    EXPECT_TRUE(second.tryLock());
}

TEST(SingleInstance, Lock_ofAKilledProcessIsTakenOverAtOnce)
{
    PeerProcess holder({ U("instance"), QString::number(kProgramReader), U("0"), U("-") });
    ASSERT_EQ(holder.nextLine(), QByteArray("listening"));

    SingleInstanceLock mine(kProgramReader);
    EXPECT_FALSE(mine.tryLock()) << "a live holder keeps its lock";
    holder.killHard();
    ASSERT_TRUE(QFileInfo::exists(mine.lockFilePath()));
    EXPECT_TRUE(mine.tryLock());
}

TEST(SingleInstance, Start_isFirstWithoutARunningInstance)
{
    SingleInstanceLock lock(kProgramCombiner);
    EXPECT_EQ(StartSingleInstance(kProgramCombiner, lock, 0, AnsiString("x")), InstanceStart::First);
    EXPECT_TRUE(lock.isLocked());
}

TEST(SingleInstance, Start_failsWhenTheHolderNeverAnswers)
{
    // Another holder in this very process that never listens: the hand-off cannot land.
    SingleInstanceLock holder(kProgramTextTool);
    ASSERT_TRUE(holder.tryLock());
    SingleInstanceLock lock(kProgramTextTool);
    EXPECT_EQ(StartSingleInstance(kProgramTextTool, lock, 0, AnsiString("x"), 200), InstanceStart::Failed);
    EXPECT_EQ(StartSingleInstance(kProgramTextTool, lock, 0, AnsiString(300, 'x'), 200),
        InstanceStart::TextTooLong);
    EXPECT_FALSE(lock.isLocked());
}

TEST(SingleInstance, Start_withAGbkNamedPath_handsItsBytesOver)
{
    // 旧书 in GBK, as an archive of Chinese Windows unpacks it: its own bytes go over, and the
    // receiver tells it from a file 旧书 in UTF-8 by what is on disk.
    const QByteArray gbk = NativePath(MakeTestFolder(U("books"))) + "/\xBE\xC9\xCA\xE9.pfq";
    ASSERT_EQ(ReplaceFileContents(PathFromNative(gbk), "book"), PlaceResult::Placed);
    PeerProcess running({ U("instance"), QString::number(kProgramMaker), U("1"), U("-") });
    ASSERT_EQ(running.nextLine(), QByteArray("listening"));
    SingleInstanceLock lock(kProgramMaker);
    EXPECT_EQ(StartSingleInstance(kProgramMaker, lock, 1, PathFromNative(gbk)), InstanceStart::HandedOff);
    EXPECT_EQ(running.nextLine(), QByteArray("copy 1 ") + gbk.toHex());
}

TEST(SingleInstance, Start_withANameNoGbkSpells_handsNothingOverAndTheMessageNamesTheName)
{
    // Bytes that are neither UTF-8 nor GBK: no text of the hand-off can name the file.
    const QString unspelt = PathFromNative(QByteArray("/books/\xFF\xFE\xBE\xC9.pfq"));
    PeerProcess running({ U("instance"), QString::number(kProgramMaker), U("1"), U("-") });
    ASSERT_EQ(running.nextLine(), QByteArray("listening"));
    SingleInstanceLock lock(kProgramMaker);
    EXPECT_EQ(StartSingleInstance(kProgramMaker, lock, 1, unspelt), InstanceStart::TextTooLong);
    EXPECT_EQ(running.nextLine(500), QByteArray()) << "nothing arrived";
    const QString said = PathNotHandedOverText(kProgramMaker, unspelt);
    EXPECT_TRUE(said.contains(U("文件的名称不能交给正在运行的Bindra"))) << said.toStdString();
    EXPECT_TRUE(said.contains(U("/books/"))) << said.toStdString();
    EXPECT_TRUE(PathNotHandedOverText(kProgramMaker, QString(300, u'x')).startsWith(U("文件的路径太长")));

    // With no instance running the path is this one's to open.
    SingleInstanceLock alone(kProgramCombiner);
    EXPECT_EQ(StartSingleInstance(kProgramCombiner, alone, 0, unspelt), InstanceStart::First);
}
