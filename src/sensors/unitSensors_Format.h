#pragma once
// Number formatting in the program's two mask languages:
// - printf-like format strings with one numeric argument ("%d", "%5.2f", "%x", "%.3e", "%n"),
//   used by the value transforms of sensor values;
// - picture masks for floating-point numbers ("#.##0", "#,##0.00", "0.0"), used by summary texts.
// The decimal separator is "." and the thousands separator "," in every language.
#include <QString>

#include <cstdint>

namespace sensorsformat {

// One integer argument. %d %u print it in decimal (precision = minimum digits), %x in upper-case
// hexadecimal, %f %e %g %n %m as a floating-point number, %s as its decimal text. Text outside
// the directive is copied; "%%" is a percent sign. An empty format gives the plain decimal text.
QString FormatInteger(const QString& format, std::int64_t value);
QString FormatUnsigned(const QString& format, std::uint64_t value);

// One floating-point argument: %f (fixed, precision 2 by default), %e (scientific, precision 15),
// %g (shortest of 15 significant digits), %n (fixed with thousands separators), %m like %n;
// %d %u %x take the value truncated toward zero. An empty format gives the shortest text of 15
// significant digits.
QString FormatFloating(const QString& format, double value);

// A picture mask: "0" a digit always shown, "#" a digit shown when significant, "." the decimal
// point, "," (in the integer part) grouping by thousands. The value is rounded to as many
// decimals as the mask has placeholders after the point; decimals up to the last "0" are always
// shown. "#.##0" of 23.5 is "23.500"; "#.##0" of 0.5 is ".500"; "0.0" of -0.04 is "0.0".
QString FormatFloat(const QString& mask, double value);

// A format of either language: a string with a "%" directive goes through FormatFloating, any
// other non-empty string is a picture mask (FormatFloat); empty gives FormatFloating's plain text.
QString FormatNumber(const QString& format, double value);

}  // namespace sensorsformat
