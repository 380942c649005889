#include "unitExChart_Axis.h"

#include <algorithm>
#include <limits>

namespace {

constexpr TChartTime kSecond = 1000;
constexpr TChartTime kMinute = 60 * kSecond;

// Durations a reader takes for round, in ms: fractions of a second, seconds, minutes, hours, days.
constexpr TChartTime kRound[] = {
    1, 2, 5, 10, 20, 50, 100, 200, 500,
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 20 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 20 * kMinute, 30 * kMinute,
    charttime::kMsPerHour, 2 * charttime::kMsPerHour, 3 * charttime::kMsPerHour, 6 * charttime::kMsPerHour,
    12 * charttime::kMsPerHour,
    charttime::kMsPerDay, 2 * charttime::kMsPerDay, 7 * charttime::kMsPerDay, 14 * charttime::kMsPerDay,
};

TChartTime floorTo(TChartTime t, TChartTime step)
{
    TChartTime q = t / step;
    if (t % step != 0 && t < 0) --q;
    return q * step;
}

bool isMillisecondLetter(QChar ch) { return ch == QLatin1Char('z') || ch == QLatin1Char('Z'); }

}  // namespace

namespace chartaxis {

TChartTime RoundStride(TChartTime step, double pixelsPerMs, double minPixels)
{
    if (step <= 0 || !(pixelsPerMs > 0.0)) return step;
    auto wide = [&](TChartTime d) { return double(d) * pixelsPerMs >= minPixels; };
    if (wide(step)) return step;
    TChartTime stride = step;
    // A step that divides a day (or is whole days) goes on to round durations; any other step has
    // no round multiples worth the name.
    if (charttime::kMsPerDay % step == 0 || step % charttime::kMsPerDay == 0) {
        for (TChartTime d : kRound) {
            if (d <= step || d % step != 0) continue;
            stride = d;
            if (wide(d)) return d;
        }
    }
    // Past the round durations (or from a step without them): keep doubling.
    while (!wide(stride) && stride <= std::numeric_limits<TChartTime>::max() / 4) stride *= 2;
    return stride;
}

TChartTime FirstOnStride(TChartTime t, TChartTime stride)
{
    if (stride <= 0) return t;
    const TChartTime below = floorTo(t, stride);
    return below < t ? below + stride : below;
}

QString WithoutMilliseconds(const QString& mask)
{
    QString out;
    out.reserve(mask.size());
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar ch = mask[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            // Quoted text is literal, "z" included.
            const qsizetype close = mask.indexOf(ch, i + 1);
            if (close < 0) return mask;  // unclosed: leave the mask alone
            out += mask.mid(i, close - i + 1);
            i = close;
            continue;
        }
        if (isMillisecondLetter(ch)) {
            while (i + 1 < mask.size() && isMillisecondLetter(mask[i + 1])) ++i;
            // The decimal separator goes with its digits.
            if (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(','))) out.chop(1);
            continue;
        }
        out += ch;
    }
    return out.isEmpty() ? mask : out;
}

QString LabelMask(const QString& mask, TChartTime labelStride, TChartTime firstLabel)
{
    const bool wholeSeconds = firstLabel % kSecond == 0 && (labelStride <= 0 || labelStride % kSecond == 0);
    return wholeSeconds ? WithoutMilliseconds(mask) : mask;
}

std::optional<int> PlaceLabel(int centre, int length, int low, int high)
{
    if (length > high - low) return std::nullopt;
    return std::clamp(centre - length / 2, low, high - length);
}

}  // namespace chartaxis
