#pragma once
// A scratch folder for the fuzz targets whose loaders read files: one per process, in a
// memory-backed folder when there is one (the files are rewritten for every input), removed at exit.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

namespace fuzzscratch {

inline QString Folder(const char* target)
{
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString dir = base + QStringLiteral("/%1_%2").arg(QString::fromLatin1(target)).arg(getpid());
    static const struct Remover {
        ~Remover() { QDir(dir).removeRecursively(); }
    } remover;
    static const bool made = QDir().mkpath(dir);
    (void)made;
    return dir;
}

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace fuzzscratch
