#pragma once
// Small value types of the chart: the time interval, chart time helpers (milliseconds since 2000
// local time, rounded to hours and days), the interior colour list and the colour conversion to Qt.
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

// Chart time: signed milliseconds since 2000-01-01 00:00:00 local wall time.
using TChartTime = std::int64_t;

namespace charttime {

constexpr TChartTime kMsPerHour = 3600000;
constexpr TChartTime kMsPerDay = 86400000;

// Start of the hour / day that holds t.
TChartTime HourStart(TChartTime t);
TChartTime DayStart(TChartTime t);
// The last millisecond of t's day (23:59:59.999).
TChartTime DayEnd(TChartTime t);
// Start of the next hour; within the last hour of a day, that day's 23:59:59.999.
TChartTime NextHour(TChartTime t);
// Whole days since 2000 of t (for "is this another calendar day").
std::int64_t DayNumber(TChartTime t);
// FormatDateTime of the program's mask language at t.
QString Format(const QString& mask, TChartTime t);

// What part of t a mask's text depends on: only the calendar day (no time elements), only the
// time of day (no date elements, and no "m" that could be a month), or the whole moment.
enum class MaskDependence { Day, TimeOfDay, Moment };
MaskDependence DependenceOf(const QString& mask);

// Texts of one mask for many times (the labels of one frame): formatted once per day or per time
// of day when the mask depends on no more, else every time.
class TLabelTexts {
public:
    explicit TLabelTexts(QString mask);
    QString Text(TChartTime t);

private:
    QString m_mask;
    MaskDependence m_dependence;
    std::vector<std::pair<TChartTime, QString>> m_cache;  // by day number or time of day
};

}  // namespace charttime

// A time span whose bounds are each "set" or not. An unset bound reads as -1.
class TExChartInterval {
public:
    TExChartInterval() = default;
    TExChartInterval(TChartTime begin, TChartTime end) { SetBegin(begin); SetEnd(end); }

    TChartTime Begin() const { return m_beginSet ? m_begin : -1; }
    TChartTime End() const { return m_endSet ? m_end : -1; }
    bool BeginSet() const { return m_beginSet; }
    bool EndSet() const { return m_endSet; }
    void SetBegin(TChartTime t) { m_begin = t; m_beginSet = true; }
    void SetEnd(TChartTime t) { m_end = t; m_endSet = true; }
    void Set(TChartTime begin, TChartTime end) { SetBegin(begin); SetEnd(end); }
    void Unset() { m_beginSet = m_endSet = false; }
    TChartTime Length() const { return End() - Begin(); }
    bool Contains(TChartTime t) const { return Begin() <= t && t <= End(); }

private:
    TChartTime m_begin = 0;
    TChartTime m_end = 0;
    bool m_beginSet = false;
    bool m_endSet = false;
};

// Colours are kept as 0x00BBGGRR (red in the low byte) and turned into QColor only when drawing.
using TColorRef = std::uint32_t;
inline QColor ToQColor(TColorRef c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline TColorRef FromQColor(const QColor& c) { return TColorRef(c.red()) | (TColorRef(c.green()) << 8) | (TColorRef(c.blue()) << 16); }

struct TExChartInteriorColor {
    QString Name;
    TColorRef Value = 0;
    TColorRef Value2 = 0;  // the second value; equals Value unless given
};

// A named colour list, looked up by index or by name without regard to case.
class TExChartInteriorColorList {
public:
    int Add(const QString& name, TColorRef value);
    int Add(const QString& name, TColorRef value, TColorRef value2);
    int Count() const { return int(m_items.size()); }
    // The item at `index`, or nullptr outside the range.
    TExChartInteriorColor* Item(int index);
    const TExChartInteriorColor* Item(int index) const;
    TExChartInteriorColor* Find(const QString& name);
    const TExChartInteriorColor* Find(const QString& name) const;
    int IndexOf(const QString& name) const;
    // The value at `index`, or `fallback` outside the range.
    TColorRef Value(int index, TColorRef fallback = 0) const;
    // Sets the value (and the second value) of the named item; false when there is none.
    bool SetValue(const QString& name, TColorRef value);

private:
    std::vector<TExChartInteriorColor> m_items;
};

// The chart's own colours, by index.
class TkxChartInteriorColors : public TExChartInteriorColorList {
public:
    enum : int { MainBack = 0, MainText = 1, MainAxis = 2, MainGrid = 3, SensorSelect = 4 };
    TkxChartInteriorColors();
};
