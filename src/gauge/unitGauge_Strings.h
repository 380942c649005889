#pragma once
// The gauge driver's numbered texts in the built-in string table.
#include <QString>

namespace gaugestring {
// Operation titles.
constexpr int kRunTitle = 47001;
constexpr int kStopTitle = 47002;
constexpr int kReadShemeTitle = 47003;
constexpr int kWriteShemeTitle = 47004;
constexpr int kReadObjectTitle = 47005;
constexpr int kWriteDataTitle = 47006;
constexpr int kDirectoryTitle = 47007;
constexpr int kMeasureTitle = 47008;
// Failure messages.
constexpr int kRunFailed = 47021;
constexpr int kStopFailed = 47022;
constexpr int kReadShemeFailed = 47023;
constexpr int kWriteShemeFailed = 47024;
constexpr int kReadObjectFailed = 47025;
constexpr int kWriteDataFailed = 47026;
constexpr int kReadOwnerFailed = 47027;
constexpr int kNoLocations = 47028;
constexpr int kErrorCode = 47029;
constexpr int kErrorDescription = 47030;
constexpr int kUnknown = 47031;
constexpr int kLinkFailure = 47032;
constexpr int kGaugeBusy = 47033;
constexpr int kGaugeRefused = 47034;
// Code descriptions.
constexpr int kRunAlready = 47041;
constexpr int kShemeDamaged = 47042;
constexpr int kShemeEmpty = 47043;
constexpr int kNoStartTime = 47044;
constexpr int kNoStopTime = 47045;
constexpr int kRunNotStarted = 47046;
constexpr int kShemeEmptyWrite = 47047;
constexpr int kTaskDamaged = 47048;
// Step texts.
constexpr int kStepStatusQuery = 47061;
constexpr int kStepStatusCheck = 47062;
constexpr int kStepSaving = 47063;
constexpr int kStepWaitSave = 47064;
constexpr int kStepToWork = 47065;
constexpr int kStepWaitMode = 47066;
constexpr int kStepEndWork = 47067;
constexpr int kStepReadTask = 47068;
constexpr int kStepWriteTask = 47069;
// Operator questions and the download.
constexpr int kAskStart = 47081;
constexpr int kAskStop = 47082;
constexpr int kAskTitle = 47083;
constexpr int kAskAbort = 47084;
constexpr int kMeasureSize = 47085;
constexpr int kMeasureReceived = 47086;
}  // namespace gaugestring

// Adds the texts above to the built-in string table. Harmless to call twice.
void RegisterStrings_Gauge();
// The text of a number above (registers the table on first use).
QString GaugeText(int number);
