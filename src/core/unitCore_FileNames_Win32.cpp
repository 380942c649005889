// Folder entries on Windows: names are UTF-16 and Qt decodes every one of them.
#include "unitCore_FileNames.h"

#include <QDirIterator>

namespace filenames {

QList<TUndecodable> Undecodable(const QString&) { return {}; }

QList<TEntry> List(const QString& folder)
{
    QList<TEntry> out;
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        TEntry item;
        item.name = info.fileName();
        item.folder = info.isDir();
        item.symLink = info.isSymLink();
        out.append(std::move(item));
    }
    return out;
}

}  // namespace filenames
