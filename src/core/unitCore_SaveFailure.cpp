#include "unitCore_SaveFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace savefailure {

TKind Classify(const QString& folder, QFileDevice::FileError error, const QString& errorString)
{
    if (const TKind said = FromSystemText(error, errorString); said != TKind::Unknown) return said;
    // The folder the file was going to, or the nearest one above it that exists.
    QFileInfo at(QDir::cleanPath(QDir(folder).absolutePath()));
    while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
    if (!at.exists()) return TKind::Unknown;
    const QStorageInfo volume(at.absoluteFilePath());
    if (volume.isValid() && volume.isReadOnly()) return TKind::ReadOnly;
    if (at.isDir() && !at.isWritable()) return TKind::NoPermission;
    if (volume.isValid() && volume.bytesAvailable() == 0) return TKind::DiskFull;
    return TKind::Unknown;
}

}  // namespace savefailure
