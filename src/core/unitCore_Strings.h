#pragma once
#include <QString>

// The core's numbered texts (kind captions, button captions, exit confirmation, ...).
// Registered with the built-in string table by RegisterStrings_Core(), which the locale service
// calls when it is created (and any tool or test may call; registering twice is harmless).
void RegisterStrings_Core();
// A numbered text in the current language (the built-in Russian one without a locale service).
QString CoreString(int number);

namespace corestrings {
constexpr int kWarning = 100;
constexpr int kError = 101;
constexpr int kInformation = 102;
constexpr int kConfirmation = 103;
constexpr int kUnknown = 104;
constexpr int kYes = 150;
constexpr int kNo = 151;
constexpr int kOk = 152;
constexpr int kCancel = 153;
constexpr int kAbort = 154;
constexpr int kRetry = 155;
constexpr int kIgnore = 156;
constexpr int kAll = 157;
constexpr int kNoToAll = 158;
constexpr int kYesToAll = 159;
constexpr int kHelp = 160;
constexpr int kBack = 161;
constexpr int kNext = 162;
constexpr int kClose = 163;
constexpr int kFinish = 164;
constexpr int kSave = 165;
constexpr int kAbout = 167;
constexpr int kLanguage = 168;
constexpr int kConfirmExit = 1001;
constexpr int kExit = 1002;
constexpr int kConfirmDelete = 1005;
constexpr int kNotImplemented = 1009;
constexpr int kNoData = 1010;
}  // namespace corestrings
