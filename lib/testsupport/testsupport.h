#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// The temporary folder that stands in for HOME in this test process; XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and the documents folder lie inside it.
QString TestHomeFolder();

// A fresh empty folder inside the test's home, removed with it when the process ends.
QString MakeTestFolder(const QString& name);
// Copies the folder from and everything below it to to; false when a file could not be copied.
bool CopyTestTree(const QString& from, const QString& to);
// Removes path and everything below it, whatever bytes the names hold; links are not followed.
void RemoveTestTree(const QString& path);

// Starts program with arguments of these very bytes. QProcess writes "?" for the bytes of a name
// that are no UTF-8 (GBK, say), so the list goes through /bin/sh, whose printf writes them; the
// shell then becomes the program (same process id).
void StartWithArgumentBytes(QProcess& process, const QString& program, const QList<QByteArray>& arguments);

// Where a test may leave pictures worth a look: build folder/test-output (or $TAVIO_TEST_OUTPUT_DIR).
QString TestOutputFolder();

// Small file helpers for fixtures.
void WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);

// A WAVE file of 16-bit mono PCM at 22,050 Hz: `seconds` of a sine tone of toneHz (0: silence).
QByteArray WaveFile(double seconds, double toneHz = 0);

// GBK bytes of a UTF-8 literal, for fixtures written in source as Chinese text.
QByteArray Gbk(const char* utf8);

// A stand-in program at folder/name: started, it writes its arguments, one a line, to
// folder/name + ".args" (whole, through a rename), so a test sees what a window started.
void WriteRecordingProgram(const QString& folder, const QString& name);
// The arguments the recording program at path was started with, one a line, trimmed; waits with
// the event loop running until it has run or timeoutMs has passed (then empty).
QString WaitForArguments(const QString& program, int timeoutMs = 10000);

// The environment a program of the family runs in as a child of a test: the test's home and
// runtime folders, offscreen, no leak report at its end (a killed child has none to give), the
// web engine's sandbox off.
QProcessEnvironment ChildProgramEnvironment();

// Runs the test under way again in a child process of this test program, its environment changed
// by changes (the child's own temporary home included), and reports the child's failure as this
// test's own; what says what the child was for.
void RunThisTestInChild(const QProcessEnvironment& changes, const char* what);

// A test of what the programs show under a locale other than the desktop's starts with
// `if (!TestRunsUnderLocale("C.UTF-8")) return;`: LANG and LC_ALL are read once, as the process
// starts, so it runs itself again in a child process started under that locale, which runs the
// scenario; the parent runs on no further.
bool TestRunsUnderLocale(const char* locale);

// Sets environment variables for its lifetime (a null value unsets one) and then puts back what
// stood there before, so that no test leaves a setting behind for the tests after it.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved
    {
        QByteArray name;
        bool wasSet = false;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

// Runs the event loop (deferred deletes too) until done() holds or timeoutMs has passed; returns
// whether it held.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// A test failure that names the child a test looked for and did not find.
void ReportMissingChild(const char* name);

// The child of root (at any depth) of class T with that objectName, or with no name the first of
// class T; null, with a test failure, when there is none.
template <class T> T* FindNamed(const QObject* root, const char* name = nullptr)
{
    T* found = name ? root->findChild<T*>(QLatin1String(name)) : root->findChild<T*>();
    if (!found)
        ReportMissingChild(name);
    return found;
}
