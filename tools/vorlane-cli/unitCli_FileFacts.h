#pragma once
// What the commands need to know of a path before they read or replace it, in one form per system:
// POSIX stat/lstat/rename on Linux, the Win32 file calls on Windows (where rename refuses an
// existing target and a file's identity is its volume and file index, not a device and inode).
#include <QFileDevice>
#include <QString>

namespace cliout {

struct PathFacts {
    bool exists = false;
    bool isDir = false;
    bool isRegular = false;      // a plain file (not a device, pipe or socket)
    bool danglingLink = false;   // a symbolic link to nothing (only when !exists)
    int error = 0;               // the system's error number when the path could not be examined
                                 // for a reason other than "not there"; 0 otherwise
};

PathFacts Examine(const QString& path);

// Whether both names reach the same file (hard links, symbolic links, other spellings).
bool SameFile(const QString& a, const QString& b);

// Renames `from` over `to` in one step, replacing an existing `to`. 0, or the system's error number
// as errno spells it.
int RenameOver(const QString& from, const QString& to);

// Whether the failed write or commit of `file` failed because its volume is full. Qt's POSIX engine
// says so as a resource error; its Windows engine reports a plain write error carrying the system's
// text for the error code, so that text is what tells.
bool FailedForFullDisk(QFileDevice::FileError error, const QString& said);

}  // namespace cliout
