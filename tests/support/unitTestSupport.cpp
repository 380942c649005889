#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_WIN
bool hardLink(const QString& existing, const QString& name)
{
    return CreateHardLinkW(QDir::toNativeSeparators(name).toStdWString().c_str(),
                           QDir::toNativeSeparators(existing).toStdWString().c_str(), nullptr) != 0;
}

quint64 fileIdentity(const QString& path)
{
    const HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok ? (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

bool ignoresFileModes() { return false; }
QString nullDevice() { return QStringLiteral("NUL"); }
#else
bool hardLink(const QString& existing, const QString& name)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) == 0;
}

quint64 fileIdentity(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

bool ignoresFileModes() { return ::geteuid() == 0; }
QString nullDevice() { return QStringLiteral("/dev/null"); }
#endif

QString privateLocalAppData()
{
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("VORLANE_USER_FOLDERS");
    return base.isEmpty() ? QString() : QDir::fromNativeSeparators(base) + QStringLiteral("/AppData/Local");
#else
    return QDir::fromNativeSeparators(qEnvironmentVariable("XDG_DATA_HOME"));
#endif
}

PrivateUserFolders::PrivateUserFolders(const QString& home, const QString& root) : m_home(home)
{
    m_vars = {
        {QStringLiteral("HOME"), home},
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/usr/share")},
        {QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run")},
        {QStringLiteral("VORLANE_USER_FOLDERS"), home},
        {QStringLiteral("VORLANE_ROOT"), root.isEmpty() ? home + QStringLiteral("/root") : root},
    };
}

void PrivateUserFolders::ApplyToProcess() const
{
    for (const auto& [name, value] : m_vars) qputenv(name.toLatin1().constData(), QFile::encodeName(value));
    const QString run = m_home + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void PrivateUserFolders::ApplyTo(QProcessEnvironment& env) const
{
    for (const auto& [name, value] : m_vars) env.insert(name, value);
}

}  // namespace testsupport
