/*
 * Turns a server's file name into one fit for the Update directory, checks size and disk space,
 * and writes a package through a temporary file. The writer is used in the order Open(), Write()
 * as often as needed, then Commit() or Discard(). The package gets its final name only in
 * Commit(), and until then dropping the writer removes the partial file.
 */
#include "unitUpdate_Store.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace {

// Device names that Windows reserves in every folder, with or without an extension.
bool isReservedDeviceName(const QString& name)
{
    // Only the part before the first dot counts, so "nul.tar.gz" is caught as NUL.
    const QString base = name.section('.', 0, 0).trimmed().toUpper();
    static const QStringList kNames = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
    if (kNames.contains(base)) return true;
    if (base.size() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) && base.at(3) >= '0' &&
        base.at(3) <= '9')
        return true;
    return false;
}

// Slashes are not listed because the caller has already cut the name after the last one.
bool hasForbiddenCharacter(const QString& name)
{
    for (QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return true;
        if (QStringLiteral(":*?\"<>|").contains(ch)) return true;
    }
    return false;
}

// The name with "-<n>" before its extension: "pkg.zip" -> "pkg-1.zip".
QString withSuffix(const QString& name, int n)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A name without a dot, or with only a leading one, has no extension to keep: ".config"
    // becomes ".config-1".
    if (dot <= 0) return name + "-" + QString::number(n);
    return name.left(dot) + "-" + QString::number(n) + name.mid(dot);
}

// The first try uses the bare name, so suffixes end at "-999", four bytes.
constexpr int kMaxNameTries = 1000;
constexpr int kMaxNameBytes = 200;  // room for a suffix within the usual 255-byte limit

}  // namespace

QString UpdateSafeFileName(const QString& serverName, std::uint32_t id)
{
    QString name = serverName;
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    // A bad name is replaced whole, not repaired: "a:b.zip" with id 7 becomes "update-7.bin".
    // Length is counted in UTF-8 bytes, so 101 Cyrillic letters make 202 and are refused.
    const bool bad = name.isEmpty() || name == "." || name == ".." || name.trimmed().isEmpty() ||
                     name.endsWith('.') || name.endsWith(' ') || hasForbiddenCharacter(name) ||
                     isReservedDeviceName(name) || name.toUtf8().size() > kMaxNameBytes;
    if (bad) return QStringLiteral("update-%1.bin").arg(id);
    return name;
}

TUpdateStatus CheckUpdatePackageSize(std::uint64_t size, std::uint64_t maxSize, const QString& directory)
{
    if (size > maxSize) return TUpdateStatus::TooLarge;
    // The directory must exist before QStorageInfo can find its disk. A disk whose free space is
    // unknown does not refuse the package.
    QDir().mkpath(directory);
    const QStorageInfo disk(directory);
    if (disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 &&
        std::uint64_t(disk.bytesAvailable()) < size)
        return TUpdateStatus::NoSpace;
    return TUpdateStatus::OK;
}

TUpdatePackageWriter::TUpdatePackageWriter() = default;

TUpdatePackageWriter::~TUpdatePackageWriter() { Discard(); }

bool TUpdatePackageWriter::Open(const QString& directory)
{
    Discard();
    m_directory = directory;
    if (!QDir().mkpath(directory)) return false;
    // Placed in the target directory so that the final rename stays on one file system.
    m_file = std::make_unique<QTemporaryFile>(QDir(directory).filePath(".update-XXXXXX.part"));
    m_file->setAutoRemove(true);
    if (!m_file->open()) {
        m_file.reset();
        return false;
    }
    m_written = 0;
    return true;
}

bool TUpdatePackageWriter::Write(const char* data, qint64 size)
{
    if (!m_file || size < 0) return false;
    if (m_file->write(data, size) != size) return false;
    m_written += size;
    return true;
}

QString TUpdatePackageWriter::Commit(const QString& fileName)
{
    if (!m_file) return {};
    // Brings out write errors still hidden in the buffer, such as a full disk, before the file
    // gets its final name.
    if (!m_file->flush()) {
        Discard();
        return {};
    }
    m_file->close();
    const QDir dir(m_directory);
    for (int n = 0; n < kMaxNameTries; ++n) {
        const QString target = dir.filePath(n == 0 ? fileName : withSuffix(fileName, n));
        // exists() follows links and is false for a dangling one, so links are tested separately.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        // QFile::rename never replaces an existing file: a name taken meanwhile is simply skipped.
        if (m_file->rename(target)) {
            // Without this, destroying the QTemporaryFile would delete the package just saved.
            m_file->setAutoRemove(false);
            m_file.reset();
            return target;
        }
    }
    Discard();
    return {};
}

void TUpdatePackageWriter::Discard()
{
    if (m_file) {
        m_file->setAutoRemove(true);
        m_file.reset();  // the temporary file is removed with it
    }
    m_written = 0;
}
