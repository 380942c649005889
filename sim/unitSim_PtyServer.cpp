/*
 * Serves one gauge on a pseudo-terminal. open must succeed before serve, which gathers bytes, cuts
 * them into frames with requestLength and gives each to handle, where the gauge answers and the
 * reply is written back. On systems other than Unix open fails and serve returns at once.
 */
#include "unitSim_PtyServer.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vsim {

PtyServer::PtyServer(std::shared_ptr<GaugeCore> gauge, SimClock* clock, Trace* trace)
    : m_gauge(std::move(gauge)), m_clock(clock), m_trace(trace)
{
}

PtyServer::~PtyServer()
{
#ifdef Q_OS_UNIX
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_master >= 0) ::close(m_master);
#endif
}

int PtyServer::requestLength(const QByteArray& b)
{
    // 0 means that more bytes are needed to tell the length, -1 that the function code does not
    // tell it.
    if (b.size() < 2) return 0;
    switch (std::uint8_t(b[1])) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return 8;
    case 15:
    // Nine bytes surround the data, whose size is in byte 6: a size of 4 makes a frame of 13.
    case 16: return b.size() < 7 ? 0 : 9 + std::uint8_t(b[6]);
    // Bytes 4 and 5 count 16-bit words, high byte first: 3 words make a frame of 14 bytes.
    case 61: return b.size() < 6 ? 0 : 8 + 2 * ((std::uint8_t(b[4]) << 8) | std::uint8_t(b[5]));
    case 62: return 4;
    default: return -1;
    }
}

bool PtyServer::open(QString* error)
{
#ifdef Q_OS_UNIX
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        if (error) *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        if (error) *error = QStringLiteral("cannot name the pseudo-terminal");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // Keep the slave open in raw mode: bytes pass untouched and the master never sees a hang-up
    // between two clients.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveKeep >= 0) {
        termios t{};
        if (::tcgetattr(m_slaveKeep, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_slaveKeep, TCSANOW, &t);
        }
    }
    termios mt{};
    if (::tcgetattr(m_master, &mt) == 0) {
        ::cfmakeraw(&mt);
        ::tcsetattr(m_master, TCSANOW, &mt);
    }
    return true;
#else
    if (error) *error = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
#endif
}

void PtyServer::handle(const QByteArray& frame)
{
    const std::int64_t now = m_clock ? m_clock->nowMs() : SimClock::hostMs();
    if (m_trace) m_trace->add({now, m_slavePath, TraceEntry::Kind::Request, frame, {}});
    const QByteArray reply = m_gauge->handleFrame(frame, now);
    // An empty reply means silence: nothing is traced, written or counted.
    if (reply.isEmpty()) return;
    if (m_trace) m_trace->add({now, m_slavePath, TraceEntry::Kind::Reply, reply, {}});
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    // write may take only part of the reply, so the rest is sent in further calls; an error other
    // than an interrupt drops it.
    while (done < reply.size()) {
        const ssize_t n = ::write(m_master, reply.constData() + done, size_t(reply.size() - done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        done += n;
    }
#endif
    ++m_frames;
}

void PtyServer::serve(const std::function<bool()>& keepGoing)
{
#ifdef Q_OS_UNIX
    QByteArray buffer;
    while (!m_stop && (!keepGoing || keepGoing())) {
        pollfd p{m_master, POLLIN, 0};
        // The 20 ms timeout is the pause that ends a frame, and it lets an idle server notice a
        // stop.
        const int r = ::poll(&p, 1, 20);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A pause ends a frame of open length; anything else left over is line noise.
            if (!buffer.isEmpty()) {
                if (requestLength(buffer) < 0) handle(buffer);
                buffer.clear();
            }
            continue;
        }
        char chunk[512];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0) continue;
        buffer.append(chunk, n);
        // One read can bring several frames, or part of one, which stays in the buffer for the
        // next read.
        for (;;) {
            const int len = requestLength(buffer);
            if (len <= 0 || buffer.size() < len) break;
            handle(buffer.left(len));
            buffer.remove(0, len);
        }
        // Bytes that form no frame and come without a pause would otherwise pile up without end.
        if (buffer.size() > 4096) buffer.clear();
    }
#endif
}

}  // namespace vsim
