/*
 * Gives tests a folder that is emptied on each request, under the root named by
 * VORLANE_TEST_SCRATCH, and whole-file reads and writes in which a file that cannot be opened
 * reads as empty.
 */
#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace testsupport {

QString scratchDir(const QString& name)
{
    const QString root = qEnvironmentVariable("VORLANE_TEST_SCRATCH");
    QDir dir(root + "/" + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace testsupport
