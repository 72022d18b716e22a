#include "singleinstance.h"

#include "handoff.h"
#include "nativepath.h"
#include "programtable.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>

SingleInstanceLock::SingleInstanceLock(int k)
    : SingleInstanceLock(ProgramName(k))
{
}

SingleInstanceLock::SingleInstanceLock(const QString& name)
{
    const QString endpoint = HandOffEndpoint(name);
    if (endpoint.isEmpty())
        return;
    m_path = endpoint + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: only a holder whose process is gone loses the lock.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryLock()
{
    if (!m_lock)
        return false;
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

bool SingleInstanceLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

void SingleInstanceLock::unlock()
{
    if (m_lock)
        m_lock->unlock();
}

InstanceStart StartSingleInstance(
    int k, SingleInstanceLock& lock, quint8 code, const AnsiString& text, int waitMs)
{
    if (lock.lockFilePath().isEmpty())
        return InstanceStart::NoHandOff;
    if (lock.tryLock())
        return InstanceStart::First;
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const HandOffResult result = SendCopyDataTo(k, code, text);
        if (result == HandOffResult::Sent)
            return InstanceStart::HandedOff;
        if (result == HandOffResult::TextTooLong)
            return InstanceStart::TextTooLong;
        if (result != HandOffResult::NotRunning || deadline.hasExpired())
            return InstanceStart::Failed;
        // The holder may have just died: then the lock is ours after all.
        if (lock.tryLock())
            return InstanceStart::First;
        QThread::msleep(50);
    }
}

InstanceStart StartSingleInstance(
    int k, SingleInstanceLock& lock, quint8 code, const QString& path, int waitMs)
{
    // A name kept in GBK bytes goes as those bytes; the receiver finds which name is on disk,
    // so the text must lead it back to this very file.
    AnsiString text;
    if (AnsiFormOfPath(path, text) && PathFromAnsiForm(text) == path)
        return StartSingleInstance(k, lock, code, text, waitMs);
    // A name that no GBK text spells, or whose text names a twin in UTF-8: only the first
    // instance can take it.
    if (lock.lockFilePath().isEmpty())
        return InstanceStart::NoHandOff;
    return lock.tryLock() ? InstanceStart::First : InstanceStart::TextTooLong;
}

QString PathNotHandedOverText(int k, const QString& path)
{
    AnsiString text;
    if (!AnsiFormOfPath(path, text) || text.size() <= kHandOffTextMax)
        return QStringLiteral("文件的名称不能交给正在运行的%1（名称不是UTF-8编码，或者含有GBK没有的字符）。"
                              "请关闭%1后再打开它：\n%2")
            .arg(ProgramName(k), DisplayPath(path));
    return QStringLiteral("文件的路径太长（最多 %1 字节），没有交给正在运行的%2：\n%3")
        .arg(kHandOffTextMax)
        .arg(ProgramName(k), path);
}
