// Folder entries on POSIX: readdir(3) gives the names' bytes, which Qt's listing has decoded.
#include "unitCore_FileNames.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace filenames {

QList<TUndecodable> Undecodable(const QString& folder)
{
    QList<TUndecodable> out;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (QFile::encodeName(QFile::decodeName(name)) == name) continue;
        TUndecodable item;
        item.name = name;
        struct stat st {};
        const QByteArray full = path + '/' + name;
        if (::stat(full.constData(), &st) == 0) item.folder = S_ISDIR(st.st_mode);
        out.append(item);
    }
    ::closedir(dir);
    return out;
}

QList<TEntry> List(const QString& folder)
{
    QList<TEntry> out;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        TEntry item;
        const QString decoded = QFile::decodeName(name);
        if (QFile::encodeName(decoded) == name) item.name = decoded;
        else item.raw = name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            // The file system did not tell the kind, or it is a link: the entry itself is asked,
            // and a link to a folder counts as a folder that is a link.
            struct stat st {};
            const QByteArray full = path + '/' + name;
            if (::lstat(full.constData(), &st) == 0) {
                item.symLink = S_ISLNK(st.st_mode);
                if (item.symLink && ::stat(full.constData(), &st) != 0) st.st_mode = 0;
                item.folder = S_ISDIR(st.st_mode);
            }
        } else {
            item.folder = type == DT_DIR;
        }
        out.append(std::move(item));
    }
    ::closedir(dir);
    return out;
}

}  // namespace filenames
