#pragma once
// Serialises a read-change-write of one stored file between processes (the program and
// vorlane-cli both write the configuration and the location files): a lock file ".<name>.lock"
// beside the file (QLockFile; a holder that died is taken over). The lock is held from before the
// file is read until its new content is renamed into place, so no writer's change falls between
// another's read and write. When the lock cannot be had in time (a read-only folder, a holder that
// hangs) the caller writes without it, as it would have before; the save itself still says
// whether it failed.
#include <QLockFile>
#include <QString>

class TFileUpdateLock {
public:
    static constexpr int kWaitMs = 5000;

    explicit TFileUpdateLock(const QString& path, int waitMs = kWaitMs);
    ~TFileUpdateLock();
    TFileUpdateLock(const TFileUpdateLock&) = delete;
    TFileUpdateLock& operator=(const TFileUpdateLock&) = delete;

    bool Locked() const { return m_locked; }
    // The lock file of `path`.
    static QString LockPath(const QString& path);

private:
    QLockFile m_lock;
    bool m_locked = false;
};
