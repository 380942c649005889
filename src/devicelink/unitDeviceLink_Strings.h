#pragma once
// The device link's own texts (session states, protocol phases, connection kinds, repeater modes),
// numbered in the range 31000-31099 of the program's string table.
#include <QString>

namespace devicelinkstr {
constexpr int StateBase = 31000;     // + state 0..16
constexpr int PhaseBase = 31020;     // + phase 0..7
constexpr int KindBase = 31030;      // + connection kind 0..3
constexpr int KindUnknown = 31034;   // "Неизвестно"
constexpr int RepeaterBase = 31040;  // + repeater mode 0..1 (captions)
}  // namespace devicelinkstr

// The built-in text of `number` from this area's table (empty when it has none). Works without
// registration, so the link's texts never depend on the start-up order.
QString DeviceLinkText(int number);

// Adds this area's table to the program's built-in string table (start-up list, tools, tests).
void RegisterStrings_DeviceLink();
