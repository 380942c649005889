// The Windows form: Qt's file engine reports a plain write or open error carrying the system's text
// for the error code, so that text (as qt_error_string() gives it in the same process) is what tells.
#include "unitCore_SaveFailure.h"

#include <windows.h>

namespace savefailure {

TKind FromSystemText(QFileDevice::FileError error, const QString& said)
{
    if (error == QFileDevice::ResourceError) return TKind::DiskFull;
    if (error == QFileDevice::NoError || said.isEmpty()) return TKind::Unknown;
    const auto is = [&](DWORD code) { return said == qt_error_string(int(code)); };
    if (is(ERROR_DISK_FULL) || is(ERROR_HANDLE_DISK_FULL) || is(ERROR_FILE_TOO_LARGE)) return TKind::DiskFull;
    if (is(ERROR_WRITE_PROTECT)) return TKind::ReadOnly;
    if (is(ERROR_ACCESS_DENIED)) return TKind::NoPermission;
    return TKind::Unknown;
}

}  // namespace savefailure
