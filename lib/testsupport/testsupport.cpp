#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iconv.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

QString MakeTestFolder(const QString& name)
{
    const QString path = TestHomeFolder() + QStringLiteral("/work/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString TestOutputFolder()
{
    QString dir = qEnvironmentVariable("TAVIO_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TAVIO_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray Gbk(const char* utf8)
{
    // Independent of the code under test on purpose: glibc's converter straight.
    iconv_t cd = iconv_open("CP936", "UTF-8");
    QByteArray in(utf8);
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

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
} // namespace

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
