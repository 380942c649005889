#pragma once
// Everything a virtual gauge remembers: identity, knobs, clock, battery, scheme, locations, work
// state and memory. Plain data, so the state store can save and load it whole.
#include "unitSim_Environment.h"
#include "unitSim_Model.h"
#include "unitSim_Scheme.h"

#include <QByteArray>
#include <QVector>

#include <array>
#include <cstdint>

namespace vsim {

// One measurement image in gauge memory.
struct GaugeImage {
    std::uint32_t address = 0;
    std::uint32_t onTime = 0;
    std::uint32_t sequence = 0;
    std::uint32_t dataStart = 0;
    std::uint16_t task = 0;       // 1-based task number
    std::uint16_t segment = 0;
    QByteArray bytes;             // the image as flash holds it (little-endian)
    bool recording = false;
    bool continuation = false;    // continues the previous segment
    bool memoryFull = false;
    bool pinned = false;          // opened for read-out; not deleted by a ring task (not saved)
};

enum class WorkMode { Stopped, Waiting, Working };

// Knobs that make a gauge misbehave in one documented way.
struct GaugeKnobs {
    bool locationsSupported = true;   // false: 2304..2313 answer exception 02
    bool shortStatusReply = false;    // a non-zero command status comes without padding
    bool finalizeType4Length = false; // write the exact Type 4 length when an image is finalized
    bool instantBusy = false;         // busy and mode-change times are zero (tests)
    bool rawPhysical = false;         // raw T codes follow the NTC law, not the served table
    bool vectorCalibration = false;   // the pressure sensor is served with the "vector" profile
    double driftPpm = 0;              // clock drift
    // Loader faults (tests; not saved): the chunk size the loader asks for (-1 = the model's), and
    // one loader command whose echo never comes right (0 = none; 4, 6, 7, 8, 9, 10).
    std::int64_t loaderChunkBytes = -1;
    std::uint16_t loaderFailCommand = 0;
};

struct GaugeState {
    GaugeModel model = GaugeModel::ZW1;

    // Identity.
    std::uint8_t address = 1;
    std::uint32_t typeCode = 0;
    std::uint32_t serial = 0;
    std::array<std::uint16_t, 4> board{2, 1, 0, 3};
    std::array<std::uint16_t, 4> software{1, 4, 2, 117};
    std::uint32_t softwareDate = 0;
    std::uint32_t productionDate = 0;
    std::uint16_t metrologyRevision = 1;

    GaugeKnobs knobs;

    // Clock: RTC milliseconds = bench milliseconds + offset (+ drift since the last set).
    std::int64_t clockOffsetMs = 0;
    std::int64_t clockSetAtMs = 0;   // bench time of the last set (drift base)
    bool clockSet = false;
    std::int64_t initialClockOffsetMs = 0;

    // Battery: charge left, 1 = new.
    double charge = 1.0;
    std::int64_t batteryAtMs = 0;    // bench time the charge was last brought up to date

    // Scheme and locations: the working copy (served, used by "WO") and the committed copy ("SA").
    QVector<TaskWords> tasks;
    QVector<TaskWords> committedTasks;
    std::array<std::uint32_t, 5> locations{};
    std::array<std::uint32_t, 5> committedLocations{};
    std::uint32_t committedSerial = 0;

    // Work.
    WorkMode mode = WorkMode::Stopped;
    int taskIndex = 0;               // current task, 0-based
    std::int64_t waitStartMs = 0;    // bench time the current wait began
    std::int64_t runStartMs = 0;     // bench time of cycle 0
    std::uint32_t cycle = 0;         // next cycle number
    bool timeRecordDue = false;      // the clock jumped: a time record goes before the next cycle
    std::int64_t syncRtcMs = 0;      // the time of the image's last time record ...
    std::uint32_t syncCycle = 0;     // ... and the cycle it was written before
    std::uint16_t flags4097 = 0;     // 1 memory full, 2 battery low, 8 "WO" refused
    std::uint16_t refusal = 0;       // why the last "WO" was refused (1 = invalid scheme)
    std::uint16_t bootCount = 1;
    std::uint16_t sampleSequence = 0;
    std::uint32_t sensorStep = 0;    // start by sensor: the next check step since waitStartMs

    // Busy timers (bench ms) and a pending mode change.
    std::int64_t storeBusyUntil = 0;
    std::int64_t modeBusyUntil = 0;
    enum class Pending { None, Engage, Disengage } pending = Pending::None;

    // Scenario.
    EnvironmentModel environment;

    // Memory.
    QVector<GaugeImage> images;
    std::int64_t recordedUntilMs = 0;  // bench time up to which the memory holds what was recorded
    std::uint32_t nextAddress = 0;
    std::uint32_t nextSequence = 1;

    // Fault: status bits that stay on until a bench time (not saved).
    std::uint16_t stickyBits = 0;
    std::int64_t stickyUntilMs = 0;

    // Read-out session (not saved).
    bool directoryOpen = false;
    int directoryIndex = -1;
    std::int64_t openImageAddress = -1;

    // Defaults of a new gauge of the model, the n-th of the bench (serial 21000001 + n).
    static GaugeState makeDefault(GaugeModel model, int n);
};

}  // namespace vsim
