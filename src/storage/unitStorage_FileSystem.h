#pragma once
// What the container's file reading must know of the system's file system.
#include <QString>

namespace storage {

// Whether `name` is a device the system finds under that name although it is no file: Windows
// answers NUL, CON or COM1 in every folder, and Qt reports them missing. Always false on POSIX,
// where a device is a file of /dev that Qt sees.
bool IsDeviceName(const QString& name);

// Whether a mapped view keeps its file from being replaced or deleted (Windows): a long-lived
// mapping would then make saving the same file again fail.
bool MappingLocksFile();

}  // namespace storage
