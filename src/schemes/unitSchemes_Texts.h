#pragma once
// The texts a gauge-family task produces for the windows: the grid line (two forms), the full
// description by groups (the editor's side panel), the box summary of the scheme diagram, and the
// rows of the check dialog. Lines are separated by "\n"; in the description a line starting "\b"
// is a heading, "\t" indents and "\t\t• " starts a bullet.
#include "unitCore_GUID.h"
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"

#include <QString>

#include <cstdint>
#include <vector>

class TEDeviceZORVSheme;

namespace zorvtask {

// The period written with its unit ("30 секунд"); "0" when it cannot be written.
QString PeriodText(const TEDeviceZORVQueryParams& params);

// A calendar moment (seconds since 2000-01-01 00:00 local) as "dd/mm/yyyy hh:nn".
QString CalendarText(std::int32_t seconds);

// Form 1: the measured channels' short names in the order T, P, HR, PWR joined by ", ", a written
// channel marked "*"; "---" when nothing is measured.
QString GridLine(const TEDeviceZORVQueryRecord& record);
// Form 2: "#<number> : " + the channels in the order PWR, T, P, HR + " (<period>)".
QString GridLine2(const TEDeviceZORVQueryRecord& record, int number);

// The description of the first `groups` groups (querygroup::kStart .. kBreak; larger: all).
QString Description(const TEDeviceZORVQueryRecord& record, int number, int groups);

// The diagram box's summary.
QString BoxSummary(const TEDeviceZORVQueryRecord& record, int number);

// One row of the check dialog: the task number, its grid line ("NIL" for a missing task) and what
// the scheme check says of it (empty when nothing is wrong; errors before warnings, one per line).
struct TCheckRow {
    int number = 0;
    QString params;
    QString result;
    int severity = 0;  // TQueryValidation severity
};
std::vector<TCheckRow> CheckRows(const TEDeviceZORVSheme& sheme);

// The editor's range checks of the values typed into its edits.
enum class TEditField { kTemperature, kPressure, kTaskNumber };
struct TEditRange {
    double min = 0;
    double max = 0;
};
TEditRange EditRange(TEditField field);
bool InEditRange(TEditField field, double value);

// A channel a task can record: its bits of the given mask, its sensor kind and its caption (the
// registered kind's own when there is one), translated.
struct TTaskChannel {
    std::uint32_t bits = 0;
    TEGUID kind;
    QString caption;
};
// The channels of `mask` in the order battery, temperature, pressure (both pressure bits),
// conductivity.
std::vector<TTaskChannel> TaskChannels(std::uint32_t mask);

}  // namespace zorvtask
