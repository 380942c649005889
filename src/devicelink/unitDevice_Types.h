#pragma once
// Plain data types shared by every layer of the device link: session states and protocol phases with
// their texts, error records, the link timing record, traffic statistics, the per-link session,
// connection kinds and the repeater's modes.
//
// The session is shared by a link's worker thread and its owner: the fields either side may touch
// outside a report (state, phase, request, phase notify set, protocol, last pass tick) are atomics;
// error records and statistics are written by the worker and read by the owner inside its report
// handlers, while the worker waits (the statistic counters are atomics too, so a status display may
// read them at any time).
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class TProtocol;

// Monotonic milliseconds (never wraps, never jumps with the wall clock).
std::uint64_t TickMs();

// ---- Session state and protocol phase ----------------------------------------------------------
enum TDeviceState : std::uint8_t {
    dsNone = 0,
    dsPause = 1,
    dsIdle = 2,             // "Ожидание работы"
    dsInitialize = 3,       // "Инициализация"
    dsCheckParams = 4,      // "Проверка параметров"
    dsSearchHardware = 5,   // "Поиск оборудования"
    dsConnecting = 6,       // "Подключение"
    dsConnected = 7,        // "Подключились"
    dsProtocol = 8,         // "Протокол"
    dsDisconnecting = 9,    // "Отключение"
    dsDisconnected = 10,    // "Отключено"
    dsECommon = 11,
    dsESoftware = 12,
    dsEHardware = 13,
    dsEConnect = 14,
    dsNULL = 15,
    dsTerminate = 16,
};

enum TProtocolPhaseKind : std::uint8_t {
    psPause = 0,         // "Пауза"
    psWaitRequest = 1,   // "Ожидание запроса"
    psPrepare = 2,       // "Подготовка запроса"
    psExecute = 3,       // "Выполнение"
    psParse = 4,         // "Разбор ответа"
    psDone = 5,          // "Закончено"
    psError = 6,         // "Ошибка"
    psNULL = 7,
};

enum TRequestKind : std::uint8_t { rkNone = 0, rkExecute = 1, rkCancel = 2 };

// Display texts; values out of the tables give an empty text.
QString DeviceStateText(int state);
QString ProtocolPhaseText(int phase);

// ---- Error record -----------------------------------------------------------------------------
// Codes the link records.
constexpr std::int32_t kLinkErrorFailed = 1;     // time-out or failed step
constexpr std::int32_t kLinkErrorException = 2;  // exception text or device exception reply

struct TDeviceError {
    bool active = false;
    bool limitReached = false;
    std::uint32_t count = 0;
    std::uint32_t limit = 0;
    std::int32_t code = 0;
    QString message;

    void Reset();  // everything but limit
    void Record(std::int32_t errorCode, const QString& text);
};

// ---- Timing record ----------------------------------------------------------------------------
struct TDeviceTimeOuts {
    enum Word {
        wByteTime = 1,        // ms per 1000 bytes on the line
        wCountSentBytes = 4,  // low byte non-zero: the read time-out also covers the sent frame
        wReplyRetries = 5,    // failed exchanges in a row the device model tolerates
        wWriteReadPause = 6,  // ms between writing a frame and starting to read
        wReadTimeOut = 7,     // base read time-out, ms
    };
    std::array<std::uint16_t, 10> words{};

    TDeviceTimeOuts() { ResetDefaults(); }
    void ResetDefaults();  // 1000, 1, 1, then zeros

    std::uint16_t ByteTime() const { return words[wByteTime]; }
    bool CountSentBytes() const { return (words[wCountSentBytes] & 0xFF) != 0; }
    std::uint16_t ReplyRetries() const { return words[wReplyRetries]; }
    std::uint16_t WriteReadPause() const { return words[wWriteReadPause]; }
    std::uint16_t ReadTimeOut() const { return words[wReadTimeOut]; }

    bool operator==(const TDeviceTimeOuts&) const = default;
};

// ---- Traffic statistics -----------------------------------------------------------------------
using TCPS = double;  // a rate: per second

class TChannelStatistic {
public:
    TChannelStatistic() { Reset(); }
    void Reset();
    void AddTransfer(std::uint32_t bytes);
    void AddError();

    std::uint64_t Bytes() const { return m_bytes.load(std::memory_order_relaxed); }
    std::uint64_t Packets() const { return m_packets.load(std::memory_order_relaxed); }
    std::uint64_t Errors() const { return m_errors.load(std::memory_order_relaxed); }
    TCPS BytesPerSecond() const { return m_bytesPerSecond.load(std::memory_order_relaxed); }
    TCPS PacketsPerSecond() const { return m_packetsPerSecond.load(std::memory_order_relaxed); }
    std::uint64_t LastRateTick() const { return m_lastRateTick.load(std::memory_order_relaxed); }

    // For tests: the tick the next rate computation measures from.
    void SetLastRateTick(std::uint64_t tick) { m_lastRateTick.store(tick, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<std::uint64_t> m_packets{0};
    std::atomic<std::uint64_t> m_errors{0};
    std::atomic<std::uint64_t> m_bytesAtLastRate{0};
    std::atomic<std::uint64_t> m_packetsAtLastRate{0};
    std::atomic<std::uint64_t> m_lastRateTick{0};
    std::atomic<TCPS> m_bytesPerSecond{0};
    std::atomic<TCPS> m_packetsPerSecond{0};
};

struct TDeviceStatistic {
    TChannelStatistic write;
    TChannelStatistic read;
    void Reset()
    {
        write.Reset();
        read.Reset();
    }
};

// ---- Session ------------------------------------------------------------------------------------
struct TDeviceSession {
    std::atomic<std::int32_t> notifyResult{0};
    std::atomic<TProtocol*> protocol{nullptr};
    std::atomic<std::uint8_t> state{dsNone};
    std::atomic<std::uint8_t> phase{psPause};
    std::atomic<std::uint8_t> phaseNotifySet{0};  // bit p = report entry of phase p
    TDeviceError linkError;
    TDeviceError protocolError;
    TDeviceStatistic statistic;
    std::atomic<std::uint64_t> lastPassTick{0};
    std::atomic<std::uint8_t> request{rkNone};

    // Zeroes notify result, last pass tick, state, phase, request and the phase notify set, and resets
    // both error records and the statistic. The protocol reference stays.
    void Reset();
};

// ---- Connection kinds -------------------------------------------------------------------------
enum TConnectionKind : std::uint8_t {
    ckNone = 0,            // "Не настроено"
    ckManchester5 = 1,     // "Конвертер манчестер 5 KHz"
    ckOneWire = 2,         // "Конвертер 1-проводный"
    ckUSB = 3,             // "USB"
};
constexpr std::uint8_t kLinkClassUSB = 3;

// Display text of a connection kind; any other value gives "Неизвестно".
QString ConnectionKindText(int kind);

// ---- Repeater modes ---------------------------------------------------------------------------
struct TSockectParamsRepeater {
    std::uint8_t mode = 0;
    QString modeName;
    QString modeCaption;
    std::uint8_t linkClass = 0;
    std::uint8_t connectionKind = 0;
};
