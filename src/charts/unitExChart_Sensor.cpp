/*
 * Holds a sensor's points in three parallel arrays and derives from them the value range that is
 * shown, zoomed and panned. Points may arrive in any time order. The first read that needs order
 * or extremes goes through ensureIndex, which sorts the arrays and builds a pyramid of block
 * minima and maxima, so even const reads may rearrange the data. The pixel methods depend on the
 * rectangle and drawing sizes having been set beforehand.
 */
#include "unitExChart_Sensor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One entry covers 64 points on level 0, 4096 on level 1, and so on.
constexpr qsizetype kBlock = 64;  // points per index block, blocks per block of the next level

}  // namespace

TChartRect TChartRect::Normalized(int x1, int y1, int x2, int y2)
{
    return TChartRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TChartRect TChartRect::Intersected(const TChartRect& o) const
{
    TChartRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    // Rectangles that don't meet would give a negative width. Spans 0..10 and 20..30 yield left
    // 20, right 10, which becomes an empty 20..20.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}

double TExChartSensorConvert::Invert(double v) const
{
    // A zero factor can't be undone, so the value passes through unchanged. A zero divisor means
    // no division: factor 2 with divisor 10 turns 50 into 250, with divisor 0 into 25.
    if (Factor == 0.0) return v;
    return Divisor != 0.0 ? v * Divisor / Factor : v / Factor;
}

TExChartSensor::TExChartSensor() { PointColor = Color; }

void TExChartSensor::AddPoint(double value, TChartTime time, std::int32_t tag)
{
    if (m_times.empty()) {
        // The first point must set both ends itself, or the zeros left by ClearPoints would count
        // as data.
        Limits.TimeMin = Limits.TimeMax = time;
        Limits.ValueMin = Limits.ValueMax = value;
    } else {
        // Equal times keep the order intact; only a step backwards forces a sort on the next read.
        if (time < m_times.back()) m_sorted = false;
        Limits.TimeMin = std::min(Limits.TimeMin, time);
        Limits.TimeMax = std::max(Limits.TimeMax, time);
        Limits.ValueMin = std::min(Limits.ValueMin, value);
        Limits.ValueMax = std::max(Limits.ValueMax, value);
    }
    // Each new point puts the shown range back to the full data range, so ResetLimits has to run
    // after loading for the user's fixed limits to apply.
    Limits.Low = Limits.ValueMin;
    Limits.High = Limits.ValueMax;
    m_times.push_back(time);
    m_values.push_back(value);
    m_tags.push_back(tag);
    invalidate();
}

void TExChartSensor::Reserve(qsizetype n)
{
    if (n <= 0) return;
    m_times.reserve(size_t(n));
    m_values.reserve(size_t(n));
    m_tags.reserve(size_t(n));
}

void TExChartSensor::ClearPoints()
{
    // Give the memory back: a chart may hold millions of points.
    std::vector<TChartTime>().swap(m_times);
    std::vector<double>().swap(m_values);
    std::vector<std::int32_t>().swap(m_tags);
    m_levels.clear();
    // No points means nothing to sort or index, and the next AddPoint starts from a sorted state.
    m_indexed = true;
    m_sorted = true;
    Limits.TimeMin = Limits.TimeMax = 0;
    Limits.ValueMin = Limits.ValueMax = 0.0;
}

TExChartPoint TExChartSensor::Point(qsizetype index) const
{
    // The index counts in time order, not in order of arrival, hence the sort first. An index out
    // of range gives the nearest end point.
    ensureIndex();
    if (m_times.empty()) return {};
    index = std::clamp<qsizetype>(index, 0, PointCount() - 1);
    return {m_tags[size_t(index)], m_times[size_t(index)], m_values[size_t(index)]};
}

void TExChartSensor::ensureIndex() const
{
    if (m_indexed) return;
    if (!m_sorted) {
        std::vector<size_t> order(m_times.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // Sorting positions instead of points lets one order rearrange all three arrays: times 30,
        // 10, 20 give 1, 2, 0. The stable sort keeps points with equal times in order of arrival.
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return m_times[a] < m_times[b]; });
        std::vector<TChartTime> t(order.size());
        std::vector<double> v(order.size());
        std::vector<std::int32_t> g(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            t[i] = m_times[order[i]];
            v[i] = m_values[order[i]];
            g[i] = m_tags[order[i]];
        }
        m_times.swap(t);
        m_values.swap(v);
        m_tags.swap(g);
        m_sorted = true;
    }
    // The points are complete now: give back what the arrays grew beyond them.
    if (m_times.capacity() > m_times.size() + m_times.size() / 32) {
        // The arrays are filled in step, so the slack of the times decides for all three. Slack up
        // to 1/32 is left alone, as shrinking may copy everything.
        m_times.shrink_to_fit();
        m_values.shrink_to_fit();
        m_tags.shrink_to_fit();
    }
    m_levels.clear();
    // Level 0 from the points, each further level from the one below, until one block is left.
    const std::vector<double>* below = nullptr;
    qsizetype count = PointCount();
    while (count > kBlock) {
        // Rounded up so that a partial last block counts: 10000 points make 157 blocks, then 3,
        // where building stops. With 64 points or fewer there are no levels.
        const qsizetype blocks = (count + kBlock - 1) / kBlock;
        std::vector<double> level(size_t(blocks * 2));
        for (qsizetype b = 0; b < blocks; ++b) {
            const qsizetype lo = b * kBlock;
            const qsizetype hi = std::min(count, lo + kBlock);
            double mn, mx;
            if (!below) {
                mn = mx = m_values[size_t(lo)];
                for (qsizetype i = lo + 1; i < hi; ++i) {
                    const double v = m_values[size_t(i)];
                    if (v < mn) mn = v;
                    if (v > mx) mx = v;
                }
            } else {
                // Levels store pairs, the minimum at the even place and the maximum after it.
                mn = (*below)[size_t(lo * 2)];
                mx = (*below)[size_t(lo * 2 + 1)];
                for (qsizetype i = lo + 1; i < hi; ++i) {
                    mn = std::min(mn, (*below)[size_t(i * 2)]);
                    mx = std::max(mx, (*below)[size_t(i * 2 + 1)]);
                }
            }
            level[size_t(b * 2)] = mn;
            level[size_t(b * 2 + 1)] = mx;
        }
        m_levels.push_back(std::move(level));
        // Taken again after each push, because growth of m_levels may move the vectors it holds.
        below = &m_levels.back();
        count = blocks;
    }
    m_indexed = true;
}

// Finds the extremes of points [lo, hi) by climbing the pyramid, reading single elements only at
// the ragged ends. An empty range returns false and leaves the outputs untouched.
bool TExChartSensor::RangeMinMax(qsizetype lo, qsizetype hi, double* minValue, double* maxValue) const
{
    ensureIndex();
    lo = std::max<qsizetype>(lo, 0);
    hi = std::min(hi, PointCount());
    if (lo >= hi) return false;
    double mn = m_values[size_t(lo)];
    double mx = mn;
    // Elements [lo, hi) of `level` (-1: the points themselves).
    auto scan = [&](int level, qsizetype a, qsizetype b) {
        if (level < 0) {
            for (qsizetype i = a; i < b; ++i) {
                const double v = m_values[size_t(i)];
                if (v < mn) mn = v;
                if (v > mx) mx = v;
            }
        } else {
            const std::vector<double>& l = m_levels[size_t(level)];
            for (qsizetype i = a; i < b; ++i) {
                mn = std::min(mn, l[size_t(i * 2)]);
                mx = std::max(mx, l[size_t(i * 2 + 1)]);
            }
        }
    };
    int level = -1;
    while (true) {
        const bool top = level + 1 >= int(m_levels.size());
        // At least 128 elements are needed to climb, which guarantees one whole block between the
        // ragged ends and so keeps a below b.
        if (top || hi - lo < 2 * kBlock) {
            scan(level, lo, hi);
            break;
        }
        // Start rounds up and end rounds down to whole blocks. For points 100..999, a is 2 and b
        // is 15: 100..127 and 960..999 are scanned directly, and blocks 2..14 are read one level
        // up, 81 reads instead of 900.
        const qsizetype a = (lo + kBlock - 1) / kBlock;
        const qsizetype b = hi / kBlock;
        scan(level, lo, a * kBlock);
        scan(level, b * kBlock, hi);
        lo = a;
        hi = b;
        ++level;
    }
    *minValue = mn;
    *maxValue = mx;
    return true;
}

qsizetype TExChartSensor::LowerBound(TChartTime t) const
{
    ensureIndex();
    // The first point not earlier than t, or the point count if all are earlier.
    return qsizetype(std::lower_bound(m_times.begin(), m_times.end(), t) - m_times.begin());
}

qsizetype TExChartSensor::MemoryBytes() const
{
    // Counts capacity, not size, since that is what is actually allocated.
    qsizetype bytes = qsizetype(m_times.capacity() * sizeof(TChartTime) + m_values.capacity() * sizeof(double) +
                                m_tags.capacity() * sizeof(std::int32_t));
    for (const auto& l : m_levels) bytes += qsizetype(l.capacity() * sizeof(double));
    return bytes;
}

double TExChartSensor::Interpolate(TChartTime t) const
{
    ensureIndex();
    const qsizetype n = PointCount();
    // Fewer than two points give no line to read a value from.
    if (n < 2) return kChartNoValue;
    // The last point before t, kept so that it and its successor exist.
    qsizetype lo = LowerBound(t) - 1;
    // Times outside the data use the first or last segment, extended. With points (10, 1) and (20,
    // 3), time 25 gives 1 + 2 * 15 / 10 = 4.
    lo = std::clamp<qsizetype>(lo, 0, n - 2);
    const TChartTime t0 = m_times[size_t(lo)];
    const TChartTime t1 = m_times[size_t(lo + 1)];
    // Two points at one time have no slope, and the division below would be by zero.
    if (t0 == t1) return kChartNoValue;
    const double v0 = m_values[size_t(lo)];
    const double v1 = m_values[size_t(lo + 1)];
    return v0 + (v1 - v0) * double(t - t0) / double(t1 - t0);
}

void TExChartSensor::ResetLimits()
{
    // Drops zooming and panning: each end returns to the user's fixed value if there is one,
    // otherwise to the data.
    Limits.Low = Limits.LowFixed() ? Limits.UserMin : Limits.ValueMin;
    Limits.High = Limits.HighFixed() ? Limits.UserMax : Limits.ValueMax;
}

void TExChartSensor::WidenToMinimumSpan(int labelSteps)
{
    TExChartSensorLimits& l = Limits;
    // Written as a negation so that NaN limits also leave here.
    if ((l.LowFixed() && l.HighFixed()) || !(l.High >= l.Low)) return;
    const double span = chartscale::MinimumSpan(l.Low, l.High, labelSteps, ScaleConvert);
    if (!(l.High - l.Low < span)) return;
    // A fixed end stays put and the free one takes all the widening; with both free, the range
    // grows evenly about its middle.
    if (l.LowFixed()) {
        l.High = l.Low + span;
    } else if (l.HighFixed()) {
        l.Low = l.High - span;
    } else {
        // Halving before adding avoids overflow with very large limits.
        const double middle = l.Low / 2 + l.High / 2;
        l.Low = middle - span / 2;
        l.High = middle + span / 2;
    }
}

void TExChartSensor::ShiftValues(double p)
{
    // Both ends move together, so a single fixed end rules the shift out. At p = 10, a range of
    // 0..50 becomes 5..55.
    if (Limits.LowFixed() || Limits.HighFixed() || Limits.High == Limits.Low) return;
    const double d = (Limits.High - Limits.Low) * p / 100.0;
    Limits.Low += d;
    Limits.High += d;
}

TChartRect TExChartSensor::DrawRect(int direction) const
{
    TChartRect r = Rect;
    if (direction == 0) {
        // Direction 0 runs values vertically, any other horizontally; the margin of 5 pixels lies
        // at both ends of the value axis.
        r.Top += 5;
        r.Bottom -= 5;
    } else {
        r.Left += 5;
        r.Right -= 5;
    }
    return r;
}

double TExChartSensor::ValueAtPixel(int pixel, int direction) const
{
    const TChartRect r = DrawRect(direction);
    const int size = direction == 0 ? DrawHeight : DrawWidth;
    const double range = Limits.High - Limits.Low;
    if (size <= 0 || range == 0.0) return Limits.Low;
    const double scale = size / range;
    // Pixel rows grow downwards, so vertical values are measured up from the bottom. With 0..100
    // over 200 pixels, 50 pixels up is 25, which DrawConvert then turns back into the sensor's own
    // units.
    const double drawn = direction == 0 ? double(r.Bottom - pixel) / scale : double(pixel - r.Left) / scale;
    return Limits.Low + DrawConvert.Invert(drawn);
}

void TExChartSensor::ZoomValuesAt(const QPoint& point, double p, int direction)
{
    const int size = direction == 0 ? DrawHeight : DrawWidth;
    const double range = Limits.High - Limits.Low;
    if (size <= 0 || !(range > 0.0) || p == 0.0) return;
    if (!DrawRect(direction).Contains(point)) return;
    const int pixel = direction == 0 ? point.y() : point.x();
    // Must be read before the limits change, as it is the value to hold in place.
    const double before = ValueAtPixel(pixel, direction);
    const double d = range * p / 100.0;
    // A positive p widens and a negative one narrows, by p percent at each free end: 0..100 with p
    // = 10 becomes -10..110.
    if (!Limits.LowFixed()) Limits.Low -= d;
    if (!Limits.HighFixed()) Limits.High += d;
    // Keep the value under the mouse where it was; a fixed limit cannot move, so then the range
    // only grows or shrinks on its free side.
    if (!Limits.LowFixed() && !Limits.HighFixed()) {
        const double shift = before - ValueAtPixel(pixel, direction);
        Limits.Low += shift;
        Limits.High += shift;
    }
}

void TExChartSensor::PanValues(int pixels, int direction)
{
    const int size = direction == 0 ? DrawHeight : DrawWidth;
    if (size <= 0) return;
    // Value per pixel times the distance; the span stays the same.
    const double d = (Limits.High - Limits.Low) / size * pixels;
    Limits.Low += d;
    Limits.High += d;
}

void TExChartSensor::ZoomValuesToRect(const TChartRect& rect)
{
    if (DrawHeight <= 0) return;
    const int bottom = DrawRect(0).Bottom;
    const double k = (Limits.High - Limits.Low) / DrawHeight;
    // Both new ends are measured from the old low, so it is kept before either is overwritten. For
    // 0..100 over 200 pixels, a rectangle from 40 to 100 pixels above the bottom gives 20..50.
    const double low = Limits.Low;
    Limits.High = low + k * (bottom - rect.Top);
    Limits.Low = low + k * (bottom - rect.Bottom);
    // A rectangle without height would leave a range of zero, which has no scale, so 0..1 is used.
    if (Limits.High == Limits.Low) {
        Limits.Low = 0.0;
        Limits.High = 1.0;
    }
}

double chartscale::MinimumSpan(double low, double high, int labelSteps, const TExChartSensorConvert& convert)
{
    // The mask's unit in the sensor's own values (the scale shows them through `convert`).
    const double unit = std::fabs(convert.Invert(kMaskUnit));
    const double byMask = std::max(1, labelSteps) * kUnitsPerStep * unit;
    // Keeps the span in proportion to the limits, so that it doesn't vanish beside large values.
    const double byMagnitude = kRelativeSpan * std::max(std::fabs(low), std::fabs(high));
    const double span = std::max(byMask, byMagnitude);
    // Zero tells WidenToMinimumSpan to change nothing.
    return std::isfinite(span) ? span : 0.0;
}

TExChartSensor* TExChartSensorList::Add(std::unique_ptr<TExChartSensor> sensor)
{
    // The list takes ownership; the returned pointer stays valid while the list grows.
    m_items.push_back(std::move(sensor));
    return m_items.back().get();
}

TExChartSensor* TExChartSensorList::AddNew() { return Add(std::make_unique<TExChartSensor>()); }

TExChartSensor* TExChartSensorList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TExChartSensorList::IndexOf(const TExChartSensor* sensor) const
{
    // Compares addresses, not contents; -1 means the sensor isn't in the list.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == sensor) return i;
    return -1;
}
