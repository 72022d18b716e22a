/*
 * Helpers shared by the tests: removing and copying folder trees, writing fixture files, starting
 * programs with exact argument bytes, setting environment variables for a scope, running the event
 * loop until a condition holds, and running the current test again in a child process.
 * MakeTestFolder depends on TestHomeFolder, so it works only after main has made the temporary
 * home. WriteRecordingProgram and WaitForArguments work as a pair through the ".args" file.
 * TestRunsUnderLocale builds on RunThisTestInChild, which starts this same test program filtered
 * down to the running test.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ftw.h>
#include <iconv.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

void RemoveTestTree(const QString& path)
{
    // By the bytes of each name: Qt's listings leave out names that are no UTF-8.
    const auto remove = [](const char* entry, const struct stat*, int, struct FTW*) {
        // FTW_DEPTH visits a folder's entries before the folder itself, so each folder is already
        // empty when std::remove reaches it, and FTW_PHYS removes a link rather than what it
        // points to. Returning 0 keeps the walk going after a failed removal.
        std::remove(entry);
        return 0;
    };
    ::nftw(QFile::encodeName(path).constData(), remove, 32, FTW_DEPTH | FTW_PHYS);
}

// The script takes each argument in turn, decodes it with printf, appends the result and shifts
// the encoded copy off, so after the loop "$@" holds only decoded arguments. "$0" is program, the
// third item in this list.
void StartWithArgumentBytes(QProcess& process, const QString& program, const QList<QByteArray>& arguments)
{
    // Each argument as a printf format of octal escapes; the "." keeps trailing line ends from $( ).
    QStringList shellArguments { QStringLiteral("-c"),
        QStringLiteral("for a; do v=$(printf \"$a.\"); set -- \"$@\" \"${v%.}\"; shift; done; "
                       "exec \"$0\" \"$@\""),
        program };
    for (const QByteArray& argument : arguments) {
        QString format;
        for (const char c : argument) {
            // Without the cast a byte such as 0xC4 would be a negative char and print as a wrong
            // escape.
            const auto byte = static_cast<unsigned char>(c);
            // Letters, digits and a few marks as they are; nothing printf or an option reads.
            const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
                || (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' || byte == '_';
            // Any other byte becomes a three-digit octal escape: '-' becomes "\055", so an
            // argument cannot read as a printf option, and '%' becomes "\045", so it cannot read
            // as a conversion.
            if (plain)
                format += QLatin1Char(c);
            else
                format += QStringLiteral("\\%1").arg(byte, 3, 8, QLatin1Char('0'));
        }
        shellArguments << format;
    }
    process.start(QStringLiteral("/bin/sh"), shellArguments);
}

bool CopyTestTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The remainder keeps its leading slash: with from "/a" and path "/a/b/c", target is to +
        // "/b/c".
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

QString MakeTestFolder(const QString& name)
{
    const QString path = TestHomeFolder() + QStringLiteral("/work/") + name;
    // Clearing first means a name used again starts empty.
    RemoveTestTree(path);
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
    // A failed ASSERT returns from this function only; the calling test goes on.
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
    // A character takes no more bytes in GBK than in UTF-8 (a three-byte character becomes two),
    // so twice the input is ample.
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // outLeft is the unused tail, so the converted bytes are what remains.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

ScopedEnvironment::ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values)
{
    for (const auto& [name, value] : values) {
        // wasSet tells an unset variable apart from one set to an empty value.
        m_saved.push_back({ QByteArray(name), qEnvironmentVariableIsSet(name), qgetenv(name) });
        // A default QByteArray unsets the variable, while QByteArray("") sets it to an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Restoring in reverse means a name given twice ends with the value saved first, the one that
    // stood before.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->wasSet)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // done is checked before the deadline, so a condition that already holds returns true even
    // with a timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sent explicitly so objects freed with deleteLater go during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void ReportMissingChild(const char* name)
{
    ADD_FAILURE() << "no child " << (name ? name : "of that class");
}

void WriteRecordingProgram(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    WriteTestFile(
        path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString WaitForArguments(const QString& program, int timeoutMs)
{
    const QString args = program + QStringLiteral(".args");
    // A timeout is not reported here: the file is missing and ReadTestFile returns empty.
    RunEventsUntil([&] { return QFileInfo::exists(args); }, timeoutMs);
    return QString::fromUtf8(ReadTestFile(args)).trimmed();
}

QByteArray WaveFile(double seconds, double toneHz)
{
    const int rate = 22050;
    const int samples = int(rate * seconds);
    QByteArray data(qsizetype(samples) * 2, '\0');
    // With seconds 0.5 there are 11025 samples and 22050 bytes; an amplitude of 800 keeps the tone
    // quiet.
    for (int i = 0; toneHz > 0 && i < samples; ++i)
        qToLittleEndian(qint16(800 * std::sin(2 * M_PI * toneHz * i / rate)), data.data() + 2 * i);
    QByteArray wave;
    const auto u32 = [&wave](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wave.append(b, 4);
    };
    const auto u16 = [&wave](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wave.append(b, 2);
    };
    wave.append("RIFF");
    // This is the RIFF size, the file length minus 8: "WAVE" (4) plus the fmt chunk (24) plus the
    // data header (8) gives 36, plus the samples.
    u32(36 + quint32(data.size()));
    wave.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(quint32(data.size()));
    wave.append(data);
    return wave;
}

QProcessEnvironment ChildProgramEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

void RunThisTestInChild(const QProcessEnvironment& changes, const char* what)
{
    // This is null outside a running test, so the function must be called from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=") + QString::fromUtf8(test->test_suite_name())
        + u'.' + QString::fromUtf8(test->name());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : changes.keys())
        environment.insert(name, changes.value(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { filter });
    // MergedChannels puts the child's stderr into the output shown with the failure.
    const bool finished = child.waitForFinished(180000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the test " << what << " failed:\n"
        << output.constData();
    if (!finished)
        child.kill();
}

namespace {
// Set in the child that runs one test again under another locale.
constexpr char kUnderLocaleVariable[] = "TAVIO_TEST_UNDER_LOCALE";
} // namespace

bool TestRunsUnderLocale(const char* locale)
{
    const QString wanted = QString::fromLatin1(locale);
    // In the child the variable matches, so the test body runs there; the parent waits for the
    // child and returns false.
    if (qEnvironmentVariable(kUnderLocaleVariable) == wanted)
        return true;
    QProcessEnvironment changes;
    changes.insert(QString::fromLatin1(kUnderLocaleVariable), wanted);
    changes.insert(QStringLiteral("LANG"), wanted);
    changes.insert(QStringLiteral("LC_ALL"), wanted);
    RunThisTestInChild(changes, (std::string("under ") + locale).c_str());
    return false;
}
