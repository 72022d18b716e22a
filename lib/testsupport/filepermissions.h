#pragma once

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

// Root reads every folder whatever its permissions, and access() (what QFileInfo asks, on any
// thread) says so too. A test whose scenario needs permissions to hold starts with
// `if (!TestRunsWithoutRoot()) return;`: without root it runs on at once; as root it runs itself
// again in a child process that hands its test home to the user "nobody" and gives up root
// before the scenario, and reports the child's failure as its own.
bool TestRunsWithoutRoot();

// True in the child of TestRunsWithoutRoot that is about to give up root.
bool TestProcessGivesUpRoot();
