#pragma once
// The program's built-in (Russian) string table: message texts by number.
//
// Each area keeps its numbered strings in one table of its own (unit<Area>_Strings.cpp) and adds it
// with RegisterBuiltinStrings() from its registration function, which the start-up list (and any
// test or tool that needs the texts) calls explicitly. The locale service reads texts through
// BuiltinString() when the current language has none of its own.
#include <QString>

#include <span>

struct TStringEntry {
    int number;
    const char* text;  // UTF-8
};

// Adds (or replaces) the entries; registering the same table twice is harmless.
void RegisterBuiltinStrings(std::span<const TStringEntry> entries);

// The built-in text of `number`, or an empty string when no table has it.
QString BuiltinString(int number);
bool HasBuiltinString(int number);
