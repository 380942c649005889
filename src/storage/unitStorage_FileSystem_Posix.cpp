// The POSIX form: devices are files of /dev, and a rename replaces a mapped file (the mapping keeps
// the old one).
#include "unitStorage_FileSystem.h"

namespace storage {

bool IsDeviceName(const QString&) { return false; }

bool MappingLocksFile() { return false; }

}  // namespace storage
