#pragma once
// Why a file could not be saved, in the terms an operator can act on: the disk is full (or the file
// may grow no more), the folder may not be written (no permission), or the file system is
// read-only. Taken from the failed file's error where the system named it, else from the state of
// the folder it was going to (the nearest one that exists).
#include <QFileDevice>
#include <QString>

namespace savefailure {

enum class TKind {
    Unknown,       // none of the three (or nothing tells)
    DiskFull,      // no room left: the volume, a quota or the size a file may have
    NoPermission,  // the folder or the file may not be written by this user
    ReadOnly,      // the file system is mounted (or marked) read-only
};

// `error` / `errorString` as the file device (or TSafeFile) kept them; NoError when the folder
// itself could not be made.
TKind Classify(const QString& folder, QFileDevice::FileError error, const QString& errorString);

// What the system's own message for a failed write or open says, when it says one of the three
// (one form per platform: the POSIX and the Windows error texts differ).
TKind FromSystemText(QFileDevice::FileError error, const QString& errorString);

}  // namespace savefailure
