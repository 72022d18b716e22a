#include "singleinstance.h"

#include "handoff.h"
#include "peerprocess.h"
#include "programtable.h"

#include "testsupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(SingleInstance, Lock_isHeldUntilUnlockedAndRetakenAfterwards)
{
    SingleInstanceLock first(kProgramShell);
    EXPECT_EQ(first.lockFilePath(), HandOffEndpoint(kProgramShell) + S(".lock"));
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
    PeerProcess holder({ S("instance"), QString::number(kProgramReader), S("0"), S("-") });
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
