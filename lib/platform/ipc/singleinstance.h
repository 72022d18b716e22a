#pragma once

#include "ansistring.h"

#include <QString>

#include <memory>

class QLockFile;

// The single-instance lock: a lock file named after the program in the per-user endpoint folder,
// tried with zero wait and held for the program's lifetime. The lock of a program that crashed
// (its process is gone) is taken over at once; a live holder keeps it however long it runs.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(int k);
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock (also when it already did).
    bool tryLock();
    bool isLocked() const;
    void unlock();
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

enum class InstanceStart {
    First, // the lock is ours: create the main window and listen
    HandedOff, // another instance runs and acknowledged the text: end without a window
    Failed, // another instance holds the lock but did not take the text
    // another instance holds the lock, and the text is over kHandOffTextMax bytes, or is a path
    // that GBK cannot write (a name that is no UTF-8, a character GBK lacks)
    TextTooLong,
    NoHandOff, // no private folder for the lock (HandOffFolderProblem says why): nothing was tried
};

// Steps 1 and 2 of every single-instance start: try the lock; when another instance holds it,
// hand it the text with the given code, waiting up to waitMs for it to start listening (it may be
// starting itself at this moment).
InstanceStart StartSingleInstance(
    int k, SingleInstanceLock& lock, quint8 code, const AnsiString& text, int waitMs = 5000);
// The same for a path, handed over in GBK.
InstanceStart StartSingleInstance(
    int k, SingleInstanceLock& lock, quint8 code, const QString& path, int waitMs = 5000);
// What a start whose path could not be handed to the running program k (TextTooLong) tells its
// user, who is waiting for the file to open: that the path is too long, or that its name is the
// trouble.
QString PathNotHandedOverText(int k, const QString& path);
