#pragma once
// FormatDateTime: the program's date-time mask language, with its fixed formats.
//
// The program fixes its formats at start-up whatever the system locale says: date separator "/",
// time separator ":", short date "dd/mm/yy", long date "dd/mm/yyyy", short time "hh:nn", long time
// "hh:nn:ss". Mask elements (letters in either case):
//   d dd            day without / with a leading zero     ddd dddd   short / long day name
//   ddddd dddddd    the short / long date format
//   m mm            month (minutes right after an h or hh element)
//   mmm mmmm        short / long month name
//   yy yyyy         two / four digit year (y counts 1-2 as yy, 3+ as yyyy)
//   h hh  n nn  s ss     hour, minute, second without / with a leading zero
//   z zzz           milliseconds without / with three digits
//   t tt            the short / long time format
//   c               short date, and the long time when the time is not midnight
//   am/pm a/p ampm  12-hour clock markers (make h count 1..12)
//   /  :            the fixed date and time separators
//   "text" 'text'   quoted text, copied as is
// Any other character is copied. Day and month names are the Russian ones the program shows.
#include "unitCore_DeviceTime.h"

#include <QString>

namespace dateformat {

inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';
inline constexpr const char* kShortDate = "dd/mm/yy";
inline constexpr const char* kLongDate = "dd/mm/yyyy";
inline constexpr const char* kShortTime = "hh:nn";
inline constexpr const char* kLongTime = "hh:nn:ss";

// Start-up step 1: fixes the formats (the formatter never reads the system locale).
void FixFormats();

}  // namespace dateformat

QString FormatDateTime(const QString& mask, const TWallTime& t);

// Long date and long time separated by a blank ("dd/mm/yyyy hh:nn:ss").
QString DateTimeToStr(const TWallTime& t);

// Groups the digits of `value` by three with `separator`: 8388608 -> "8`388`608" with '`'.
QString GroupDigits(long long value, QChar separator);
// The same for an unsigned value.
QString GroupDigitsU(unsigned long long value, QChar separator);
