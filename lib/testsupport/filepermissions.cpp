#include "filepermissions.h"

#include "soundserver.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr unsigned kFileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool ThreadCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return syscall(SYS_capget, &header, data) == 0;
}

bool SetThreadCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return syscall(SYS_capset, &header, data) == 0;
}

// Set in the child that runs one test again without root.
constexpr char kWithoutRootVariable[] = "TAVIO_TEST_WITHOUT_ROOT";

// Hands the test home to nobody and gives up root for the whole process: every thread, the
// capabilities with the user (glibc changes the ids of all threads).
bool GiveUpRoot()
{
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const QByteArray home = QFile::encodeName(TestHomeFolder());
    if (lchown(home.constData(), uid, gid) != 0)
        return false;
    QDirIterator it(TestHomeFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (lchown(QFile::encodeName(it.next()).constData(), uid, gid) != 0)
            return false;
    }
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
        return false;
    // Giving up root makes the process undumpable, which keeps the leak checker from its threads.
    prctl(PR_SET_DUMPABLE, 1);
    if (geteuid() != uid)
        return false;
    // The sound server starts only now, as the same user: one started as root outlived this
    // process, which could no longer signal it, nor its parent-death signal reach it.
    QString soundError;
    const bool sound = StartRequestedSoundServer(TestHomeFolder() + QStringLiteral("/runtime"), &soundError);
    EXPECT_TRUE(sound) << qPrintable(soundError);
    return sound;
}
} // namespace

bool TestProcessGivesUpRoot()
{
    return geteuid() == 0 && qEnvironmentVariableIsSet(kWithoutRootVariable);
}

bool TestRunsWithoutRoot()
{
    if (geteuid() != 0)
        return true;
    if (qEnvironmentVariableIsSet(kWithoutRootVariable)) {
        const bool given = GiveUpRoot();
        EXPECT_TRUE(given) << "could not give up root";
        return given;
    }
    QProcessEnvironment changes;
    changes.insert(QString::fromLatin1(kWithoutRootVariable), QStringLiteral("1"));
    RunThisTestInChild(changes, "without root");
    return false;
}

FilePermissionsBind::FilePermissionsBind()
{
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data))
        return;
    m_saved[0] = data[0].effective;
    m_saved[1] = data[1].effective;
    if (!(data[0].effective & kFileOverrides)) {
        m_ok = true; // nothing overrides the permissions of this thread
        return;
    }
    data[0].effective &= ~kFileOverrides;
    m_dropped = m_ok = SetThreadCapabilities(data);
}

FilePermissionsBind::~FilePermissionsBind()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!ThreadCapabilities(data))
        return;
    data[0].effective = m_saved[0];
    data[1].effective = m_saved[1];
    SetThreadCapabilities(data);
}
