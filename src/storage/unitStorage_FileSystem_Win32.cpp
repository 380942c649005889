// The Windows form.
#include "unitStorage_FileSystem.h"

#include <QDir>
#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace storage {

bool IsDeviceName(const QString& name)
{
    if (name.isEmpty() || QFileInfo::exists(name)) return false;
    // The system still answers for a device's name (as a plain file), where Qt finds nothing.
    return GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(name).utf16())) !=
           INVALID_FILE_ATTRIBUTES;
}

bool MappingLocksFile() { return true; }

}  // namespace storage
