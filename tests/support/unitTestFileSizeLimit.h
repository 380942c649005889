#pragma once
// Limits the size of the files this process may write, so that writes fail as on a full disk.
// It is the POSIX file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so the write returns EFBIG);
// Windows has no per-process limit of the kind, so there a test skips with the reason given here.
#include <QtGlobal>

#include <gtest/gtest.h>

namespace testsupport {

class FileSizeLimit {
public:
    static bool Available();
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct Saved;
    Saved* m_saved = nullptr;
};

}  // namespace testsupport

// The first line of a test that needs the limit.
#define VORLANE_NEEDS_FILE_SIZE_LIMIT()                                                                \
    if (!testsupport::FileSizeLimit::Available())                                                      \
    GTEST_SKIP() << "Windows has no per-process file-size limit (RLIMIT_FSIZE) to stand in for a full disk"
