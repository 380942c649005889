#include "unitCore_SafeFile.h"

#include "unitCore_SafeFile_Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

namespace {

const QLatin1String kMarker(".vlnew-");
constexpr int kRandomLength = 6;
constexpr int kNameAttempts = 64;

QString randomPart()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomLength; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return out;
}

// A folder that many saves go to (a download's month folder) is swept at most this often: a sweep
// reads the whole folder, and a leftover that is not stale yet waits for a later one anyway.
constexpr qint64 kSweepEveryMs = 10 * 60 * 1000;

// Whether the save just committed in `folder` should sweep it (not swept within kSweepEveryMs).
bool sweepDue(const QString& folder)
{
    static QMutex lock;
    static QHash<QString, qint64> last;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker locker(&lock);
    auto it = last.find(folder);
    if (it != last.end() && now - it.value() >= 0 && now - it.value() < kSweepEveryMs) return false;
    last.insert(folder, now);
    return true;
}

bool isAlphanumeric(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

}  // namespace

TSafeFile::TSafeFile(const QString& path) : m_path(path) {}

TSafeFile::~TSafeFile()
{
    if (!m_done) Cancel();
}

void TSafeFile::keepError()
{
    if (m_error != QFileDevice::NoError || m_file.error() == QFileDevice::NoError) return;
    m_error = m_file.error();
    m_errorString = m_file.errorString();
}

bool TSafeFile::fail()
{
    keepError();
    if (m_error == QFileDevice::NoError) {
        // A short write the device did not name (the QIODevice buffer took part of it).
        m_error = QFileDevice::WriteError;
        m_errorString = m_file.errorString();
    }
    Cancel();
    return false;
}

QFileDevice::FileError TSafeFile::Error() const
{
    return m_error != QFileDevice::NoError || m_done ? m_error : m_file.error();
}

QString TSafeFile::ErrorString() const
{
    return m_error != QFileDevice::NoError || m_done ? m_errorString : m_file.errorString();
}

bool TSafeFile::Open()
{
    // A symbolic link stays a link: the file it points to is the one replaced.
    const QFileInfo given(m_path);
    m_target = given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath();
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath();
    const QString prefix = QLatin1Char('.') + target.fileName() + kMarker;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_temporary = folder + QLatin1Char('/') + prefix + randomPart();
        m_file.setFileName(m_temporary);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The new file gets the old one's permissions, as an edit in place would keep them.
            if (target.exists()) m_file.setPermissions(QFile::permissions(m_target));
            return true;
        }
        if (!QFileInfo::exists(m_temporary)) break;  // not a name clash: the folder refuses
    }
    m_error = m_file.error() != QFileDevice::NoError ? m_file.error() : QFileDevice::OpenError;
    m_errorString = m_file.errorString();
    m_temporary.clear();
    m_done = true;
    return false;
}

bool TSafeFile::Write(const QByteArray& bytes)
{
    if (m_done || !m_file.isOpen()) return false;
    if (m_file.write(bytes) != bytes.size()) return fail();
    return true;
}

bool TSafeFile::Flush()
{
    if (m_done || !m_file.isOpen()) return false;
    // A writer that saw a failed write and carried on leaves the error here.
    if (m_file.error() != QFileDevice::NoError) return fail();
    // The buffered tail is written here, where its failure is seen.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) return fail();
    return true;
}

bool TSafeFile::Commit()
{
    if (!Flush()) return false;
    safefile::platform::SyncToDisk(m_file);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) return fail();
    m_done = true;
    QString why;
    if (!safefile::platform::RenameOver(m_temporary, m_target, &why)) {
        m_error = QFileDevice::RenameError;
        m_errorString = why;
        discard();
        return false;
    }
    // The next save in a folder clears what a killed one left there.
    const QString folder = QFileInfo(m_target).absolutePath();
    if (sweepDue(folder)) safefile::RemoveStaleTemporaries(folder);
    return true;
}

void TSafeFile::discard()
{
    if (m_file.isOpen()) m_file.close();
    if (!m_temporary.isEmpty()) QFile::remove(m_temporary);
}

void TSafeFile::Cancel()
{
    if (m_done) return;
    m_done = true;
    keepError();
    discard();
}

namespace safefile {

bool Save(const QString& path, const QByteArray& bytes, QFileDevice::FileError* error, QString* errorString)
{
    TSafeFile file(path);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (error) *error = file.Error();
    if (errorString) *errorString = file.ErrorString();
    return ok;
}

bool IsTemporaryName(const QString& fileName)
{
    // "." + at least one character of the saved file's name + ".vlnew-" + six letters or digits.
    const qsizetype minimum = 1 + 1 + kMarker.size() + kRandomLength;
    if (fileName.size() < minimum || !fileName.startsWith(QLatin1Char('.'))) return false;
    const qsizetype marker = fileName.size() - kRandomLength - kMarker.size();
    if (QStringView(fileName).mid(marker, kMarker.size()) != kMarker) return false;
    for (qsizetype i = fileName.size() - kRandomLength; i < fileName.size(); ++i)
        if (!isAlphanumeric(fileName.at(i))) return false;
    return true;
}

bool RemoveIfStale(const QFileInfo& file)
{
    if (!IsTemporaryName(file.fileName())) return false;
    if (!file.isFile() || file.isSymLink()) return false;
    const QDateTime written = file.lastModified();
    if (!written.isValid() || written.secsTo(QDateTime::currentDateTime()) < kStaleAfterSeconds) return false;
    return QFile::remove(file.absoluteFilePath());
}

int RemoveStaleTemporaries(const QString& folder)
{
    if (folder.isEmpty()) return 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".*") + kMarker + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    int removed = 0;
    for (const QFileInfo& entry : entries)
        if (RemoveIfStale(entry)) ++removed;
    return removed;
}

}  // namespace safefile
