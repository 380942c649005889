#pragma once
// The time axis' choices that keep it readable at any span: ticks and labels on round times
// (whole multiples of round durations, counted from 2000-01-01 00:00 local time, so hours fall on
// the hour and days on midnight), the time mask without milliseconds when no label needs them,
// and labels kept whole inside the axis band.
#include "unitExChart_Types.h"

#include <optional>

namespace chartaxis {

// The smallest round multiple of `step` whose ticks lie at least `minPixels` apart at
// `pixelsPerMs`: `step` itself when it is wide enough, else, for a step that divides a day or is
// whole days, a round duration it divides (1, 2, 5, 10, 15, 20, 30 s and min, 1, 2, 3, 6, 12 h,
// 1, 2, 7, 14 days), else the last of these (or `step`) doubled until wide enough. A step of 0 or less, or a scale of 0 or less, gives `step`.
TChartTime RoundStride(TChartTime step, double pixelsPerMs, double minPixels);

// The first multiple of `stride` at or after `t` (t itself for a stride of 0 or less).
TChartTime FirstOnStride(TChartTime t, TChartTime stride);

// The time mask for labels at multiples of `labelStride` (or at `firstLabel` alone): without its
// milliseconds (the run of "z" and the "." or "," before it) when every label falls on a whole
// second; as given otherwise.
QString LabelMask(const QString& mask, TChartTime labelStride, TChartTime firstLabel);
QString WithoutMilliseconds(const QString& mask);

// Where a label of `length` pixels centred at `centre` starts so that it lies whole inside
// [low, high): shifted in at either end; nothing when it cannot fit at all.
std::optional<int> PlaceLabel(int centre, int length, int low, int high);

}  // namespace chartaxis
