#pragma once
// The one way a stored file is replaced: the new bytes go to a temporary file beside it, every
// write and the final flush are checked, and only then is the temporary file renamed over the old
// one. On any failure the old file stays as it was and the reason is kept (the QFileDevice error
// and its text), so the caller can say "disk full while saving ..." instead of "saved".
//
// QSaveFile alone is not enough: QSaveFile::commit() flushes the write buffer itself and, on
// Qt 6.4, does not treat a failed flush as a failed write, so a full disk puts an empty or cut
// file in place of the old one and reports success.
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

class TSafeFile {
public:
    explicit TSafeFile(const QString& path);
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    bool Open();
    // Where a streaming writer writes; its failures are caught by Commit().
    QIODevice& Device() { return m_file; }
    bool Write(const QByteArray& bytes);
    // Writes out what is buffered and checks it; false (and cancelled) on failure. Commit() does it
    // too; a caller calls it first when it has more to do before the rename.
    bool Flush();
    // Flushes and checks, then renames over the old file. False (old file kept) on any failure,
    // including a failed write reported earlier by the writer or by Write().
    bool Commit();
    // Gives up: the temporary file goes, the old file stays.
    void Cancel();

    // The first failure seen, also one a streaming writer met and returned on (NoError while
    // none); kept past the cancel, which would overwrite it.
    QFileDevice::FileError Error() const;
    QString ErrorString() const;

private:
    bool fail();
    void keepError();

    QSaveFile m_file;
    QFileDevice::FileError m_error = QFileDevice::NoError;
    QString m_errorString;
    bool m_done = false;
};

namespace safefile {

// Replaces `path` by `bytes` whole, or leaves it as it was and returns false (the reason in
// `error` / `errorString` when given).
bool Save(const QString& path, const QByteArray& bytes, QFileDevice::FileError* error = nullptr,
          QString* errorString = nullptr);

}  // namespace safefile
