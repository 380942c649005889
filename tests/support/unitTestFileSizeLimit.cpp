#include "unitTestFileSizeLimit.h"

#ifdef Q_OS_WIN

namespace testsupport {
struct FileSizeLimit::Saved {};
bool FileSizeLimit::Available() { return false; }
FileSizeLimit::FileSizeLimit(qint64) {}
FileSizeLimit::~FileSizeLimit() = default;
}  // namespace testsupport

#else

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

struct FileSizeLimit::Saved {
    rlimit limit {};
    void (*handler)(int) = nullptr;
};

bool FileSizeLimit::Available() { return true; }

FileSizeLimit::FileSizeLimit(qint64 bytes) : m_saved(new Saved)
{
    getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    m_saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = m_saved->limit;
    lim.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    std::signal(SIGXFSZ, m_saved->handler);
    delete m_saved;
}

}  // namespace testsupport

#endif
