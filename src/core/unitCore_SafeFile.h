#pragma once
// The one way a stored file is replaced: the new bytes go to a temporary file beside it, every
// write and the final flush are checked, and only then is the temporary file renamed over the old
// one. On any failure the old file stays as it was and the reason is kept (the QFileDevice error
// and its text), so the caller can say "disk full while saving ..." instead of "saved".
//
// QSaveFile is not used: its commit() flushes the write buffer itself and, on Qt 6.4, does not
// treat a failed flush as a failed write (a full disk puts an empty or cut file in place of the old
// one and reports success), and it names its temporary file "<name>.XXXXXX", which a listing that
// looks for "<name>" in file names takes for a second file when a kill leaves it behind.
//
// The temporary file is ".<name>.vlnew-XXXXXX" (six letters or digits): hidden on POSIX, and no
// listing of the program takes a name with a leading dot or a suffix after its extension. A save
// killed between writing and renaming leaves one behind; the next save in that folder (a folder at
// most every ten minutes), the start-up sweep and the measurement listing remove such leftovers
// once they are older than kStaleAfterSeconds, so a save still being written by another process is
// never taken from under it. Files of any other name are never touched.
#include <QFile>
#include <QFileDevice>
#include <QString>

class QFileInfo;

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

    // The temporary file while the save is open; empty before Open().
    QString TemporaryPath() const { return m_temporary; }

private:
    bool fail();
    void keepError();
    void discard();

    QString m_path;       // the file to replace as given
    QString m_target;     // the file the rename replaces (a symbolic link's target)
    QString m_temporary;  // where the new bytes go
    QFile m_file;
    QFileDevice::FileError m_error = QFileDevice::NoError;
    QString m_errorString;
    bool m_done = false;
};

namespace safefile {

// Age after which a temporary file of the writer counts as the leftover of a killed save.
constexpr qint64 kStaleAfterSeconds = 60 * 60;

// Replaces `path` by `bytes` whole, or leaves it as it was and returns false (the reason in
// `error` / `errorString` when given).
bool Save(const QString& path, const QByteArray& bytes, QFileDevice::FileError* error = nullptr,
          QString* errorString = nullptr);

// Whether a file name (without folder) is the writer's temporary-file pattern
// ".<name>.vlnew-XXXXXX".
bool IsTemporaryName(const QString& fileName);
// Removes `file` when it is a temporary file of the writer last written kStaleAfterSeconds ago or
// earlier; true when it was removed.
bool RemoveIfStale(const QFileInfo& file);
// The same for every file of `folder` (its subfolders are not entered); the number removed.
int RemoveStaleTemporaries(const QString& folder);

}  // namespace safefile
