#pragma once
// The application update's numbered texts in the built-in string table.
#include <QString>

namespace updatestring {
// Reasons of a failed request.
constexpr int kReasonTimeout = 14001;
constexpr int kReasonRefused = 14002;
constexpr int kReasonBadRequest = 14003;
constexpr int kReasonNoData = 14004;
constexpr int kReasonUnknown = 14005;
constexpr int kReasonSendFailed = 14006;
constexpr int kReasonTooLarge = 14007;
constexpr int kReasonNoSpace = 14008;
constexpr int kReasonTooMany = 14009;
constexpr int kReasonAborted = 14010;
// Failure boxes.
constexpr int kConnectServerFailed = 14021;
constexpr int kConnectFailed = 14022;
constexpr int kCountFailed = 14023;
constexpr int kUpdateFailed = 14024;
constexpr int kSaveFailed = 14025;
// The success box.
constexpr int kCaption = 14031;
constexpr int kSavedAs = 14032;
// Progress texts.
constexpr int kStepConnect = 14041;
constexpr int kStepLookup = 14042;
constexpr int kStepConnected = 14043;
constexpr int kStepCount = 14044;
constexpr int kStepDescribe = 14045;
constexpr int kStepOf = 14046;
constexpr int kStepFetch = 14047;
// The window.
constexpr int kActRefresh = 14061;
constexpr int kActFetch = 14062;
constexpr int kActClose = 14063;
constexpr int kGroupList = 14064;
constexpr int kColumnTitle = 14065;
constexpr int kColumnVersion = 14066;
constexpr int kColumnSize = 14067;
}  // namespace updatestring

// Adds the texts above to the built-in string table. Harmless to call twice.
void RegisterStrings_Update();
// The text of a number above, through the locale (registers the table on first use).
QString UpdateText(int number);
