#pragma once
// PtyServer: one virtual gauge's frame engine on a pseudo-terminal, so a standard ModBus RTU master
// (or any serial tool) can talk to it as to a gauge on a serial line. Frames are told apart by
// their function's length, or by a 20 ms pause for functions of open length; what is not a frame
// for this gauge gets no answer, as on a real line. POSIX only.
#include "unitSim_Clock.h"
#include "unitSim_GaugeCore.h"
#include "unitSim_Trace.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vsim {

class PtyServer {
public:
    PtyServer(std::shared_ptr<GaugeCore> gauge, SimClock* clock, Trace* trace = nullptr);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; its path (e.g. /dev/pts/7) is then slavePath().
    bool open(QString* error);
    QString slavePath() const { return m_slavePath; }

    // Serves frames in the calling thread until stop() or until `keepGoing` answers false (asked
    // every 20 ms).
    void serve(const std::function<bool()>& keepGoing = {});
    void stop() { m_stop = true; }
    int framesServed() const { return m_frames; }

    // The length of the request frame that starts `buffer`, 0 while unknown, -1 when the function
    // has no fixed length (it ends at a pause).
    static int requestLength(const QByteArray& buffer);

private:
    void handle(const QByteArray& frame);

    std::shared_ptr<GaugeCore> m_gauge;
    SimClock* m_clock;
    Trace* m_trace;
    int m_master = -1;
    int m_slaveKeep = -1;
    QString m_slavePath;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_frames{0};
};

}  // namespace vsim
