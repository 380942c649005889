#pragma once
// A recorded pressure and temperature history replayed as what a virtual gauge's sensors see: a CSV
// file of rows "seconds from the scenario's start, pressure in MPa[, temperature in °C]". Between
// rows the values are interpolated on a straight line; before the first row and after the last the
// end rows hold. The gauge's own calibration and raw codes do the rest, as for any scenario.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vsim {

struct History {
    std::vector<double> seconds;   // strictly increasing
    std::vector<double> mpa;
    std::vector<double> celsius;   // empty when the file has no temperature column
    // Pressure and temperature at `second` from the start; no temperature without its column.
    double mpaAt(double second) const;
    std::optional<double> celsiusAt(double second) const;
};

// Reads a history file: comma, semicolon, tab or blank between fields, "." for decimals; blank
// lines and lines starting with '#' are skipped, and so is a first line that is not numbers (a
// header). Null with the reason ("line 12: the time does not increase") on any other line that
// does not parse, on times that do not increase, and on a file without rows.
std::shared_ptr<const History> loadHistory(const QString& path, QString* error);

}  // namespace vsim
