#pragma once
// What the run-to-work wizard decides, without widgets: the opening checks of a gauge, the quick
// scheme's task built from the operator's choices, the page that follows, the calendar moments'
// sanity, the information text (expected memory and battery reserve) and the log's result lines.
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_GUID.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QObject;
class TSensor;

namespace runtowork {

// Opening check codes.
constexpr int kNotADevice = -1;
constexpr int kNotAGauge = -2;
constexpr int kNoIdentity = -3;
constexpr int kNoFactoryParams = -4;
constexpr int kNoPWR = -11;
constexpr int kNoRTC = -12;
constexpr int kNoPresent = -301;
constexpr int kNoPercentRemaining = -302;
constexpr int kNoNominal = -303;
constexpr int kNoMinimum = -304;
constexpr int kNoCounter = -311;
constexpr int kNoDateTime = -312;
// The gauge is already in work mode (or waits for its start): starting it again would overwrite
// the scheme it is running.
constexpr int kInWork = -21;

// 0 when `object` is a gauge of the family the wizard can start, else the first failed check.
int CheckDevice(QObject* object);

// Pages.
enum Page { kWelcome = 0, kChoice = 1, kQuick = 2, kOptions = 3, kWork = 4 };
// Scheme choice options (1-based, as on the page).
enum Option { kKeepCurrent = 1, kFromLibrary = 2, kQuickScheme = 3 };

// The quick scheme's controls.
struct TQuickChoice {
    std::uint32_t channels = 0;  // OR of the checked rows' bits
    std::int32_t period = 0;
    std::int32_t periodUnit = 0;  // time unit code (list index + 1)
    enum Start { kAtOnce, kDelay, kAtTime } start = kAtOnce;
    std::int32_t delay = 0;
    std::int32_t delayUnit = 0;
    TWallTime startAt;
    enum Stop { kNever, kAfter, kAtStopTime } stop = kNever;
    std::int32_t after = 0;
    std::int32_t afterUnit = 0;
    TWallTime stopAt;
};
// The single task of a quick scheme (every parameter not set here is 0).
TEDeviceZORVQueryRecord QuickTask(const TQuickChoice& choice);

// One row of the quick scheme's channel list: PWR, T, P (both pressure bits), HR, those in `mask`.
struct TChannelRow {
    std::uint32_t bits = 0;
    TEGUID kind;
    QString caption;
};
std::vector<TChannelRow> ChannelRows(std::uint32_t mask);

bool StartsByCalendar(const TEDeviceZORVQueryRecord& task);
bool StopsByCalendar(const TEDeviceZORVQueryRecord& task);

// The page "Далее >" leads to from `page` (-1: none). `task` is task 1 (none: no scheme).
int NextPage(int page, int option, const TEDeviceZORVQueryRecord* task);

// What is wrong with task 1's calendar moments at `now` (device seconds): a stop not after the
// start, a moment already past. A moment of 0 is still to be asked and is not judged.
QStringList MomentProblems(const TEDeviceZORVQueryRecord& task, std::uint32_t now);

// The information text of pages 1..4.
struct TInfo {
    int severity = 0;  // TQueryValidation severity; -1 also without a task
    QString text;
};
struct TGaugeFacts {
    std::uint32_t freeBytes = 0;
    const TSensor* pwr = nullptr;
    std::uint32_t now = 0;
};
TInfo Info(const TEDeviceZORVQueryRecord* task, int taskCount, const TGaugeFacts& gauge);
// The expected memory reserve of task 1 for the free bytes, in whole days ("12 дней").
QString MemoryReserveText(const TEDeviceZORVQueryRecord& task, std::uint32_t freeBytes);
// "Остаток батареи: 80% ( 3.60 В )".
QString BatteryText(const TSensor* pwr);

// A step's result line: "Успешно", or "Ошибка : <code>" and the failure text on the next line.
QString ResultText(int code, const QString& failure = {});

}  // namespace runtowork
