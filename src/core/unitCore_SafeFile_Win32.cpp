// The checked writer's system calls on Windows: FlushFileBuffers and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING, the one-step replacement Windows offers (write-through, so the rename
// itself is on the disk when the call returns).
#include "unitCore_SafeFile_Platform.h"

#include <QDir>

#include <io.h>
#include <windows.h>

namespace safefile::platform {

void SyncToDisk(QFile& file)
{
    const int fd = file.handle();
    if (fd < 0) return;
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != intptr_t(-1)) ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
}

bool RenameOver(const QString& from, const QString& to, QString* why)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()), reinterpret_cast<const wchar_t*>(target.utf16()),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (why) *why = qt_error_string(int(::GetLastError()));
    return false;
}

}  // namespace safefile::platform
