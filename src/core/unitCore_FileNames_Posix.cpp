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

}  // namespace filenames
