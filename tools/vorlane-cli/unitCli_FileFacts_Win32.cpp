#include "unitCli_FileFacts.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

#include <windows.h>

namespace cliout {

namespace {

std::wstring Native(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

// The volume and file index of a path, through a handle that follows links.
bool Identity(const QString& path, BY_HANDLE_FILE_INFORMATION* info)
{
    const HANDLE h = CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

// NUL, CON, COM1 and pipes answer the attribute query like files; their handle tells them apart.
bool IsDiskFile(const QString& path)
{
    const HANDLE h = CreateFileW(Native(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;  // cannot tell: let the write itself answer
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk;
}

}  // namespace

PathFacts Examine(const QString& path)
{
    PathFacts f;
    const DWORD attrs = GetFileAttributesW(Native(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        BY_HANDLE_FILE_INFORMATION info {};
        const bool link = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link && !Identity(path, &info)) {
            f.danglingLink = true;  // the link itself is there, what it points to is not
            return f;
        }
        f.exists = true;
        f.isDir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
        f.isRegular = !f.isDir && (attrs & FILE_ATTRIBUTE_DEVICE) == 0 && IsDiskFile(path);
        return f;
    }
    const int error = ErrnoOf(GetLastError());
    if (error != ENOENT) f.error = error;
    return f;
}

bool SameFile(const QString& a, const QString& b)
{
    BY_HANDLE_FILE_INFORMATION ia {}, ib {};
    if (!Identity(a, &ia) || !Identity(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

int RenameOver(const QString& from, const QString& to)
{
    // rename() refuses an existing target on Windows; MoveFileEx replaces it in one step.
    if (MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ErrnoOf(GetLastError());
}

bool FailedForFullDisk(QFileDevice::FileError error, const QString& said)
{
    // The engine's text is qt_error_string() of the write's GetLastError(): the same text in the
    // same process and language as the disk-full codes give here.
    if (error == QFileDevice::ResourceError) return true;
    return !said.isEmpty() && (said == qt_error_string(ERROR_DISK_FULL) || said == qt_error_string(ERROR_HANDLE_DISK_FULL));
}

}  // namespace cliout
