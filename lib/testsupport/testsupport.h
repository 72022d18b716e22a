#pragma once

#include <QByteArray>
#include <QString>

// The temporary folder that stands in for HOME in this test process; XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and the documents folder lie inside it.
QString TestHomeFolder();

// A fresh empty folder inside the test's home, removed with it when the process ends.
QString MakeTestFolder(const QString& name);

// Where a test may leave pictures worth a look: build folder/test-output (or $TAVIO_TEST_OUTPUT_DIR).
QString TestOutputFolder();

// Small file helpers for fixtures.
void WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);

// GBK bytes of a UTF-8 literal, for fixtures written in source as Chinese text.
QByteArray Gbk(const char* utf8);

// For as long as it lives, file permissions bind the calling thread even when the tests run as
// root: root's overrides (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave the thread's effective
// capabilities and come back afterwards. The code under test must open the files on this thread,
// and with open() (access() still answers from the permitted set).
class FilePermissionsBind
{
public:
    FilePermissionsBind();
    ~FilePermissionsBind();
    FilePermissionsBind(const FilePermissionsBind&) = delete;
    FilePermissionsBind& operator=(const FilePermissionsBind&) = delete;

    // False when the overrides could not be switched off; the guard then changes nothing.
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_dropped = false;
    unsigned m_saved[2] = { 0, 0 };
};
