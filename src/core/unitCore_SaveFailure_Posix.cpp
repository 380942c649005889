// The POSIX form: Qt's file engine names a full volume as a resource error; the other causes come
// as the system's text for errno, the same text qt_error_string() gives here.
#include "unitCore_SaveFailure.h"

#include <cerrno>

namespace savefailure {

TKind FromSystemText(QFileDevice::FileError error, const QString& said)
{
    if (error == QFileDevice::ResourceError) return TKind::DiskFull;
    if (error == QFileDevice::NoError || said.isEmpty()) return TKind::Unknown;
    const auto is = [&](int code) { return said == qt_error_string(code); };
    // EFBIG: the size a file may have (a file-size limit) is reached.
    if (is(ENOSPC) || is(EFBIG)) return TKind::DiskFull;
#ifdef EDQUOT
    if (is(EDQUOT)) return TKind::DiskFull;
#endif
    if (is(EROFS)) return TKind::ReadOnly;
    if (is(EACCES) || is(EPERM)) return TKind::NoPermission;
    return TKind::Unknown;
}

}  // namespace savefailure
