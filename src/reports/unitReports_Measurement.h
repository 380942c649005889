#pragma once
// What a report says about a stored measurement, read from its file: the measurement's name and
// its owner and object bindings (the chart set gives the gauge's model, serial and start).
#include "unitReports_Print.h"

#include <cstdint>

namespace reportbinding {
// A dictionary item as a report writes it: its number (6 digits, with the letter of the high
// byte when `showLetter`: "_" for none, "?" beyond the alphabet), then ", " and the caption when
// the caption is not blank. Empty for an unbound item (ID 0 and no caption).
QString FormatItem(std::int32_t id, const QString& caption, bool showLetter);
}  // namespace reportbinding

// Fills Name and the five bindings of `out` from the measurement file's info; false when the file
// cannot be read (the fields stay as they were).
bool ReadReportMeasurementInfo(const QString& fileName, TReportMeasurement* out);
