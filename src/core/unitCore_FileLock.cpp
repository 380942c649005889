#include "unitCore_FileLock.h"

#include <QFileInfo>

QString TFileUpdateLock::LockPath(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

TFileUpdateLock::TFileUpdateLock(const QString& path, int waitMs) : m_lock(LockPath(path))
{
    // A save takes milliseconds; a lock older than this is a holder that hangs.
    m_lock.setStaleLockTime(30000);
    m_locked = m_lock.tryLock(waitMs);
}

TFileUpdateLock::~TFileUpdateLock()
{
    if (m_locked) m_lock.unlock();
}
