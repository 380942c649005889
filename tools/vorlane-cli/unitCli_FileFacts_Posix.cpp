/*
 * Looks up paths with stat and lstat and replaces files with rename, encoding names by
 * QFile::encodeName first; Examine and SameFile follow symbolic links, so a link counts as what it
 * points to.
 */
#include "unitCli_FileFacts.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace cliout {

PathFacts Examine(const QString& path)
{
    PathFacts f;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        f.exists = true;
        f.isDir = S_ISDIR(st.st_mode);
        f.isRegular = S_ISREG(st.st_mode);
        return f;
    }
    // ENOENT leaves error at 0, since a missing file is an ordinary answer; ENOTDIR or EACCES, for
    // example, is kept.
    if (errno != ENOENT) {
        f.error = errno;
        return f;
    }
    struct stat lst {};
    // stat looked through the link; lstat sees the name itself, so success here means the target
    // is missing.
    f.danglingLink = ::lstat(name.constData(), &lst) == 0;
    return f;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int RenameOver(const QString& from, const QString& to)
{
    // rename(2) replaces the target in one step.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

bool FailedForFullDisk(QFileDevice::FileError error, const QString&) { return error == QFileDevice::ResourceError; }

}  // namespace cliout
