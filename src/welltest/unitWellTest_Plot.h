#pragma once
// The plots of a well-test analysis, drawn with QPainter, so a window, a PNG and a report page get
// the same picture:
// - log-log: Δp and its derivative against Δt (or Agarwal's Δtₑ), the unit-slope and radial-flow
//   guides, decade ticks and labels on both axes, the answer as its title;
// - semi-log: the pressure (linear axis) against the Horner time (tp + Δt)/Δt (with tp; log axis
//   falling to the right, to 1 where the line gives p*) or against Δt (MDH), with the straight
//   line fitted over the radial span;
// - the page of both with the answers above them (the report's page, the CLI's --page-png).
#include "unitWellTest_Analysis.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace welltest {

// The decades [first, last] (powers of ten) that hold every positive value of [lo, hi].
struct TDecades {
    int first = 0, last = 1;
};
TDecades DecadesOf(double lo, double hi);
// The label of 10^k: "0.01", "1", "1000" for |k| ≤ 4, else "1e-5", "1e6".
QString DecadeLabel(int k);

// Draws into `area` of `painter` (whatever its device: image, printer, widget).
void DrawLogLog(QPainter& painter, const QRectF& area, const TResult& result, const QString& pressureUnit);
// The same picture as an image of that size (white ground).
QImage LogLogImage(const TResult& result, const QString& pressureUnit, int width = 900, int height = 650);

// The semi-log plot into `area`, and as an image.
void DrawSemiLog(QPainter& painter, const QRectF& area, const TResult& result, const QString& pressureUnit);
QImage SemiLogImage(const TResult& result, const QString& pressureUnit, int width = 900, int height = 650);

// Both plots side by side under `heading` (bold, may be empty) and the answers (AnswerLines).
void DrawAnalysisPage(QPainter& painter, const QRectF& area, const TResult& result, const QString& pressureUnit,
                      const QString& heading);
QImage AnalysisPageImage(const TResult& result, const QString& pressureUnit, const QString& heading, int width = 1600,
                         int height = 900);

// The pressure axis of the semi-log plot: ticks every `step` from `first` to `last`, `decimals`
// in their labels, covering [lo, hi] with about `count` steps.
struct TLinearTicks {
    double first = 0, last = 1, step = 1;
    int decimals = 0;
};
TLinearTicks LinearTicksOf(double lo, double hi, int count = 6);

// Colours of the plot's curves, so a reader (or a test) tells them apart.
inline constexpr unsigned kDeltaPColor = 0x1F5FBF;       // 0xRRGGBB: blue
inline constexpr unsigned kDerivativeColor = 0xD03020;   // red
inline constexpr unsigned kPressureColor = 0x1F5FBF;     // the semi-log plot's data: blue
inline constexpr unsigned kLineColor = 0x7A3CA0;         // its straight line: purple

}  // namespace welltest
