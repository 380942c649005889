#pragma once
// Helpers shared by the tests: a scratch folder per test and small file utilities.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QProcessEnvironment;

namespace testsupport {

// A fresh empty folder for one test, under the process's private temporary root.
QString scratchDir(const QString& name);

QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);

// Another name for an existing file (a hard link); false when the file system refuses.
bool hardLink(const QString& existing, const QString& name);
// The file's identity on its volume (inode, or the file index on Windows); 0 when it cannot be read.
// A file replaced by a new one under the same name gets a new identity.
quint64 fileIdentity(const QString& path);
// Whether this process runs with rights that ignore file modes (root on Linux).
bool ignoresFileModes();
// The system's device that takes every write and holds nothing ("/dev/null", "NUL").
QString nullDevice();

// The local application-data folder the test main pointed into this process's private folder
// (XDG_DATA_HOME on Linux, VORLANE_USER_FOLDERS/AppData/Local on Windows), with "/" separators;
// empty when the variable is not set.
QString privateLocalAppData();

// The user's folders of a process pointed below `home`: HOME and the XDG folders (Linux),
// VORLANE_USER_FOLDERS (Windows' stand-in for its known folders) and VORLANE_ROOT (home/root).
// A test that starts a program with folders of its own applies them to the child's environment.
class PrivateUserFolders {
public:
    explicit PrivateUserFolders(const QString& home, const QString& root = {});
    const QList<QPair<QString, QString>>& variables() const { return m_vars; }
    void ApplyToProcess() const;                    // also creates the runtime folder (mode 0700)
    void ApplyTo(QProcessEnvironment& env) const;   // the same variables, for a child process

private:
    QString m_home;
    QList<QPair<QString, QString>> m_vars;
};

}  // namespace testsupport
