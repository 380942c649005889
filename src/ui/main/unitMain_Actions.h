#pragma once
// The main window's actions as one table: name, image index, text (a string number or a text that
// passes through the translation) and the enabled-state rule.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

enum class TMainActionRule : std::uint8_t {
    kAlways,      // enabled
    kNever,       // always disabled
    kDictItems,   // the dictionary has items
    kDictDevice,  // the dictionary has items and the focused node is a device
    kGauges,      // at least one gauge widget is shown
};

struct TMainActionRow {
    const char* name;
    int image;             // -1: none
    int stringNumber;      // > 0: the text is this string
    const char* text;      // else this text (UTF-8), translated
    TMainActionRule rule;
};

std::span<const TMainActionRow> MainActionRows();

// The system's date and time settings tool, when the desktop has a known one (empty program: none).
struct TClockTool {
    QString program;
    QStringList arguments;
};
TClockTool FindClockTool();
