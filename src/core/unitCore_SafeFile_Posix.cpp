// The checked writer's system calls on POSIX: fsync and rename(2), which replaces the target in
// one step.
#include "unitCore_SafeFile_Platform.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace safefile::platform {

void SyncToDisk(QFile& file)
{
    const int fd = file.handle();
    if (fd >= 0) ::fsync(fd);
}

bool RenameOver(const QString& from, const QString& to, QString* why)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (why) *why = qt_error_string(errno);
    return false;
}

}  // namespace safefile::platform
