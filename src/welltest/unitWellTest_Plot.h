#pragma once
// The log-log plot of a well-test analysis: Δp and its derivative against Δt (or Agarwal's Δtₑ),
// the unit-slope and radial-flow guides, decade ticks and labels on both axes, the answer as its
// title. Drawn with QPainter, so a window, a PNG and a report page get the same picture.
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

// Colours of the plot's curves, so a reader (or a test) tells them apart.
inline constexpr unsigned kDeltaPColor = 0x1F5FBF;       // 0xRRGGBB: blue
inline constexpr unsigned kDerivativeColor = 0xD03020;   // red

}  // namespace welltest
