#pragma once
// Firmware update of a multifunctional device through its boot loader (function 60): the state the
// device keeps while the update script (steps 5000-5017) runs, the loader's words, the result codes
// and the operator's answer to "Прервать обновление?".
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace firmware {

// Loader commands (the command field of a function-60 request).
constexpr std::uint16_t kCmdOpen = 0;
constexpr std::uint16_t kCmdStatus = 1;
constexpr std::uint16_t kCmdBegin = 4;
constexpr std::uint16_t kCmdSize = 5;
constexpr std::uint16_t kCmdPosition = 6;
constexpr std::uint16_t kCmdData = 7;
constexpr std::uint16_t kCmdEndData = 8;
constexpr std::uint16_t kCmdCheck = 9;
constexpr std::uint16_t kCmdConfirm = 10;
constexpr std::uint16_t kCmdActivate = 11;
constexpr std::uint16_t kCmdChunkSize = 13;

// The words the loader echoes (and the file's first four bytes).
constexpr std::uint32_t kFIRM = 0x4649524D;
constexpr std::uint32_t kDATA = 0x44415441;
constexpr std::uint32_t kCHCK = 0x4348434B;
constexpr std::uint32_t kUPDT = 0x55504454;

// Loader status bits: ready, and busy (a ready loader that is busy is not ready yet).
constexpr std::uint16_t kStatusReady = 0x1;
constexpr std::uint16_t kStatusVerified = 0x2;
constexpr std::uint16_t kStatusBusy = 0x8;

// The largest file sent: every gauge's address space is 32-bit, and no gauge program comes near
// 16 MiB (the largest gauge memory); a bigger file is some other file.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// After each data chunk the loader gets this rest before it is asked again (it writes its flash).
constexpr int kChunkRestMs = 500;
// A loader that is not ready for this long after a command is taken as hung.
constexpr int kStatusWaitMs = 60000;

// Results of UpdateFirmware.
constexpr int kOk = 0;
constexpr int kFailed = -1;           // not connected, the loader stopped answering, a bad chunk size
constexpr int kNoFile = -2;
constexpr int kUnreadable = -3;
constexpr int kNotFirmware = -4;      // the file does not begin with "FIRM"
constexpr int kTooLarge = -5;         // larger than kMaxFileBytes
constexpr int kNoBegin = -100;        // "FIRM" was never echoed
constexpr int kNoCheck = -101;        // "CHCK" was never echoed (check or its confirmation)
constexpr int kNoData = -102;         // a position, a data chunk or the end of data was never confirmed
constexpr int kAbandoned = -200;      // the operator abandoned the update

// One line for the operator about a result of UpdateFirmware.
QString ResultText(int result);

// What a firmware file's content says before anything is sent: kOk for a gauge program ("FIRM"
// first, at most kMaxFileBytes), kNotFirmware, kTooLarge.
int CheckFile(const QByteArray& file);

// The data chunk that starts at `position`: at most `chunkWords` words, two file bytes a word, the
// first one high; a last single byte fills the high half. `bytes` gets how many file bytes the
// chunk holds (0 at or past the end).
std::vector<std::uint16_t> ChunkWords(const QByteArray& file, std::uint32_t position, std::uint32_t chunkWords,
                                      std::uint32_t* bytes);

// "Прервать обновление?" asked when the progress window's abort button was clicked: true = abandon.
// Without an answer installed the click itself is taken as the operator's decision.
using AskAbort = std::function<bool(const QString& question)>;
void SetAskAbort(AskAbort ask);
bool AskAbortUpdate();

// Shortens the rest after each chunk (tests; a negative value restores kChunkRestMs).
void SetChunkRestMs(int ms);
int ChunkRestMs();

}  // namespace firmware

// What the device keeps while the firmware script runs.
struct TFirmwareUpdate {
    QString fileName;
    QByteArray file;                 // the whole file, header included; held only during the update
    std::uint32_t size = 0;
    std::uint32_t position = 0;      // the send position in bytes
    std::uint32_t chunkWords = 0;    // the chunk size the loader asked for, in words
    std::uint16_t loaderStatus = 0;  // the last status word
    std::uint32_t retries = 0;       // rounds back to the begin or to the check
    std::uint32_t repeats = 0;       // the current command sent again without its echo
    std::uint64_t waitStart = 0;     // TickMs() when the present status wait began; 0 = none
    std::uint64_t restUntil = 0;     // TickMs() before which no request goes out (after a chunk)
    std::uint32_t chunksSent = 0;    // data chunks sent (resends included)
    bool exchanged = false;          // the present step went out (a resting step has no reply)
    bool repeaterTiming = false;     // the read time-out was raised for a repeater link
    bool timingPending = false;      // the link's timing is to be restored at the next report
};
