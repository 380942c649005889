#pragma once
// A chart sensor: one line of the chart with its own value range and scale.
//
// Points are kept in three compact arrays (time, value, tag), never one object per point, so a
// sensor of ten million points costs about 20 bytes a point. A level-of-detail index (the minimum
// and maximum of every block of 64 points, of every 64 blocks, and so on) is built once after the
// points were loaded; drawing asks it for the minimum and maximum of the points that fall into one
// pixel column, so the cost of a frame depends on the drawing's width, not on the point count.
#include "unitExChart_Types.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A rectangle in the chart's own convention: Right and Bottom are the first pixel outside.
struct TChartRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(const QPoint& p) const { return p.x() >= Left && p.x() < Right && p.y() >= Top && p.y() < Bottom; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    bool operator==(const TChartRect&) const = default;
    static TChartRect Normalized(int x1, int y1, int x2, int y2);
    TChartRect Intersected(const TChartRect& o) const;
};

// Sensor flag bits.
namespace sensorflag {
constexpr std::uint32_t Visible = 1u << 0;
constexpr std::uint32_t ShowPoint = 1u << 1;
constexpr std::uint32_t ShowUOM = 1u << 2;
constexpr std::uint32_t ShowName = 1u << 3;
constexpr std::uint32_t Calibrated = 1u << 16;
constexpr std::uint32_t CursorValid = 1u << 28;
constexpr std::uint32_t Selected = 1u << 30;
}  // namespace sensorflag

// "No value": what interpolation answers where it cannot give one.
constexpr double kChartNoValue = -16777215.0;

// value x Factor, divided by Divisor when Divisor is not 0.
struct TExChartSensorConvert {
    double Factor = 1.0;
    double Divisor = 1.0;
    double Apply(double v) const { return Divisor != 0.0 ? v * Factor / Divisor : v * Factor; }
    // The value whose Apply gives `v` (v itself when Factor is 0).
    double Invert(double v) const;
};

namespace limitmode {
constexpr std::uint32_t FixedLow = 0x2;   // Low is held at UserMin
constexpr std::uint32_t FixedHigh = 0x4;  // High is held at UserMax
}  // namespace limitmode

struct TExChartSensorLimits {
    TChartTime TimeMin = 0;
    TChartTime TimeMax = 0;
    double ValueMin = 0.0;
    double ValueMax = 0.0;
    double UserMin = 0.0;
    double UserMax = 0.0;
    std::uint32_t UserMode = 0;
    double Low = 0.0;
    double High = 0.0;

    bool LowFixed() const { return (UserMode & limitmode::FixedLow) != 0; }
    bool HighFixed() const { return (UserMode & limitmode::FixedHigh) != 0; }
};

// The key under which the chart configuration keeps a sensor's settings.
struct TExChartSensorKey {
    std::uint32_t MasterUID = 0;
    std::uint32_t SensorUID = 0;
    std::uint32_t LocaleUID = 0;
    bool operator==(const TExChartSensorKey&) const = default;
};

// One point as handed out by index.
struct TExChartPoint {
    std::int32_t Tag = 0;
    TChartTime Time = 0;
    double Value = 0.0;
};

class TExChartSensor {
public:
    TExChartSensor();

    // Points ---------------------------------------------------------------------------------
    // Appends a point and widens the time and value limits; Low and High follow the value range.
    // Points are expected in time order; one that comes earlier than the last is accepted and the
    // points are put in order when the index is built.
    void AddPoint(double value, TChartTime time, std::int32_t tag = 0);
    // Room for n points (a loader that knows its count avoids regrowing the arrays).
    void Reserve(qsizetype n);
    void ClearPoints();
    qsizetype PointCount() const { return qsizetype(m_times.size()); }
    // The point at `index` (clamped to the valid range; a default point when there is none).
    TExChartPoint Point(qsizetype index) const;
    const std::vector<TChartTime>& Times() const { ensureIndex(); return m_times; }
    const std::vector<double>& Values() const { ensureIndex(); return m_values; }

    // Level-of-detail index --------------------------------------------------------------------
    // Builds the index now (it is otherwise built on first use after the points changed).
    void BuildIndex() const { ensureIndex(); }
    // Minimum and maximum value of points [lo, hi); false for an empty range.
    bool RangeMinMax(qsizetype lo, qsizetype hi, double* minValue, double* maxValue) const;
    // The first index whose time is >= t (PointCount when none).
    qsizetype LowerBound(TChartTime t) const;
    // Bytes held by points and index (memory figures).
    qsizetype MemoryBytes() const;

    // Value at time t on the straight line between the neighbouring points; kChartNoValue when
    // there are fewer than two points or the two neighbours share a time.
    double Interpolate(TChartTime t) const;

    // Flags ------------------------------------------------------------------------------------
    std::uint32_t Flags = sensorflag::Visible | sensorflag::ShowUOM | sensorflag::ShowName;
    bool Has(std::uint32_t flag) const { return (Flags & flag) != 0; }
    void SetFlag(std::uint32_t flag, bool on) { Flags = on ? (Flags | flag) : (Flags & ~flag); }
    bool Visible() const { return Has(sensorflag::Visible); }
    void SetVisible(bool on) { SetFlag(sensorflag::Visible, on); }
    bool Selected() const { return Has(sensorflag::Selected); }

    // Colours (0x00BBGGRR): the line and the point squares.
    void SetColor(TColorRef c) { Color = c; }
    TColorRef Color = 0xFF00FF;
    TColorRef PointColor = 0xFF00FF;

    int SectionID = 1;
    int IndexInSection = 0;       // 1-based among the visible sensors of its section
    TChartRect Rect;              // the section band it is drawn in
    TChartRect LabelRect;         // its scale / label column
    int DrawWidth = 0;
    int DrawHeight = 0;
    QString Caption = QStringLiteral("Sensor Caption");
    QString UOM = QStringLiteral("Sensor UOM");
    TExChartSensorKey Key;
    TExChartSensorConvert ScaleConvert;
    TExChartSensorConvert DrawConvert;
    TExChartSensorLimits Limits;
    double CursorValue = kChartNoValue;

    // Value range ------------------------------------------------------------------------------
    // Low = UserMin when fixed, else the value minimum; High likewise.
    void ResetLimits();
    // Widens a range narrower than chartscale::MinimumSpan for `labelSteps` steps between the
    // scale's labels: around its middle when both limits are free, on the free side when one is
    // fixed. A range with both limits fixed, or reversed, stays as it is.
    void WidenToMinimumSpan(int labelSteps);
    // Moves Low and High by (High - Low) x p / 100, only when neither is fixed and High != Low.
    void ShiftValues(double p);
    // Widens (p > 0) or narrows (p < 0) the range by range x p / 100 on each side, keeping the
    // value under `point` where it was. `direction` is the chart's (0 horizontal, 1 vertical).
    void ZoomValuesAt(const QPoint& point, double p, int direction = 0);
    // Moves both limits by the value of `pixels` pixels across the time direction.
    void PanValues(int pixels, int direction = 0);
    // Zooms the range to the rectangle's extent (horizontal charts only).
    void ZoomValuesToRect(const TChartRect& rect);

    // The drawing area: Rect less 5 px on both sides across the time direction.
    TChartRect DrawRect(int direction) const;
    // The value drawn at a pixel across the time direction (inverse of the line's mapping).
    double ValueAtPixel(int pixel, int direction) const;

private:
    void ensureIndex() const;
    void invalidate() { m_indexed = false; }

    // Mutable: the index is built lazily on first use (and the points sorted when they came out of
    // order), which does not change what the sensor holds.
    mutable std::vector<TChartTime> m_times;
    mutable std::vector<double> m_values;
    mutable std::vector<std::int32_t> m_tags;
    // m_levels[k] holds min,max pairs of blocks of 64^(k+1) points.
    mutable std::vector<std::vector<double>> m_levels;
    mutable bool m_indexed = true;
    mutable bool m_sorted = true;
};

// The automatic value range's lower bound on its span, so that noise far below the scale's last
// digit does not fill the height: the larger of two of the scale mask's last digit (0.01 in the
// scale's units, through `convert`) per step between labels, and a thousandth of the values'
// magnitude. `labelSteps` below 1 counts as 1.
namespace chartscale {
constexpr double kMaskUnit = 0.01;         // the last digit of "#,##0.00"
constexpr double kUnitsPerStep = 2.0;      // so that rounding never merges neighbouring labels
constexpr double kRelativeSpan = 0.001;
double MinimumSpan(double low, double high, int labelSteps, const TExChartSensorConvert& convert);
}  // namespace chartscale

// Owning list of chart sensors.
class TExChartSensorList {
public:
    TExChartSensor* Add(std::unique_ptr<TExChartSensor> sensor);
    TExChartSensor* AddNew();
    int Count() const { return int(m_items.size()); }
    TExChartSensor* Item(int index) const;
    int IndexOf(const TExChartSensor* sensor) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TExChartSensor>> m_items;
};
