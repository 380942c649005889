#pragma once
// Saving a received package into the Update directory. A package is only stored, never run or
// opened. The name the server gives is reduced to its last component (split on "/" and "\"); a
// name that is empty, ".", "..", holds control or reserved characters, or names a device falls back
// to "update-<id>.bin". Bytes go to a temporary file in the Update directory; only a complete
// package is renamed to its name, and a name that is taken gets a suffix ("name-1.ext"), so an
// existing file is never overwritten.
#include "unitUpdate_Protocol.h"

#include <QString>

#include <cstdint>
#include <memory>

class QTemporaryFile;

// The file name a package is stored under (no directory part), from the server's name.
QString UpdateSafeFileName(const QString& serverName, std::uint32_t id);

// Whether a package of `size` bytes may be received into `directory`: TooLarge above `maxSize`,
// NoSpace when the disk holding the directory has less room; OK otherwise.
TUpdateStatus CheckUpdatePackageSize(std::uint64_t size, std::uint64_t maxSize, const QString& directory);

class TUpdatePackageWriter {
public:
    TUpdatePackageWriter();
    ~TUpdatePackageWriter();  // drops the temporary file unless committed
    TUpdatePackageWriter(const TUpdatePackageWriter&) = delete;
    TUpdatePackageWriter& operator=(const TUpdatePackageWriter&) = delete;

    // Creates the directory when missing and opens a temporary file in it.
    bool Open(const QString& directory);
    bool Write(const char* data, qint64 size);
    qint64 Written() const { return m_written; }
    // Closes the temporary file and renames it to `fileName` in the directory (with a suffix when
    // the name is taken). The saved path, or an empty string on failure (the temporary file goes).
    QString Commit(const QString& fileName);
    // Drops the temporary file.
    void Discard();

private:
    QString m_directory;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_written = 0;
};
