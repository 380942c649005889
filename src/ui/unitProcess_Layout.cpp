/*
 * Does the integer arithmetic for a progress panel without touching a widget. The extent from
 * ProcessIconsExtent is meant as input to ComputeProcessLayout, while the bar fill and the circle
 * points are worked out separately. No function keeps state, so equal inputs give equal results.
 */
#include "unitProcess_Layout.h"

#include <algorithm>
#include <cmath>

QSize ProcessIconsExtent(const QSize& staticIcon, const QSize& animatedIcon, const QPoint& animatedOffset,
                         int animatedRadius)
{
    int w = staticIcon.width();
    int h = staticIcon.height();
    if (!animatedIcon.isEmpty()) {
        // The circling icon swings `r` past its offset, so a 16x16 icon at (20, 20) with radius 4
        // needs 40x40 even if the static icon is 32x32.
        const int r = std::max(0, animatedRadius);
        w = std::max(w, animatedOffset.x() + animatedIcon.width() + r);
        h = std::max(h, animatedOffset.y() + animatedIcon.height() + r);
    }
    // A default QSize is -1 x -1, so the result is raised to zero before it enters the layout
    // sums.
    return QSize(std::max(0, w), std::max(0, h));
}

TProcessLayout ComputeProcessLayout(const QSize& textSize, bool hasStaticIcon, const QSize& iconsExtent,
                                    bool abortButton)
{
    TProcessLayout l;
    const int m = TProcessLayout::kMargin;
    int width = textSize.width() + 16;
    int height = textSize.height() + 40;
    if (hasStaticIcon) {
        width += iconsExtent.width() + 8;
        height += std::max(0, iconsExtent.height() - textSize.height());
    }
    if (abortButton) height += 32;
    width = std::max(width, TProcessLayout::kMinWidth);
    height = std::max(height, TProcessLayout::kMinHeight);
    l.size = QSize(width, height);

    // The text column starts after margin, icons and an 8 pixel gap. Unless the minimum width
    // applies, the remaining width is exactly the text's own.
    const int textLeft = hasStaticIcon ? m + iconsExtent.width() + 8 : m;
    if (hasStaticIcon) l.icons = QRect(QPoint(m, m), iconsExtent);
    const int bodyHeight = std::max(textSize.height(), hasStaticIcon ? iconsExtent.height() : 0);
    l.text = QRect(textLeft, m, width - textLeft - m, bodyHeight);
    // With a 30 high body this is 8 + 30 + 6 + 4 = 48, so the bar ends at 60. The abort button
    // then starts at 102 - 8 - 24 = 70, leaving 10 between them.
    const int barTop = m + bodyHeight + (40 - 2 * m - TProcessLayout::kBarHeight) / 2 + m / 2;
    l.bar = QRect(m, barTop, width - 2 * m, TProcessLayout::kBarHeight);
    if (abortButton)
        l.abort = QRect((width - TProcessLayout::kAbortWidth) / 2, height - m - TProcessLayout::kAbortHeight,
                        TProcessLayout::kAbortWidth, TProcessLayout::kAbortHeight);
    return l;
}

int ProcessBarFill(int minimum, int maximum, int position, int barWidth)
{
    if (maximum <= minimum || barWidth <= 1) return 0;
    // Converting before subtracting keeps a wide int range from overflowing.
    const double part = (double(position) - minimum) / (double(maximum) - minimum);
    const long fill = std::lround(std::clamp(part, 0.0, 1.0) * barWidth);
    // At width 101, a quarter gives 25 and a full range gives 100, not 101.
    return int(std::min<long>(fill, barWidth - 1));
}

QList<QPoint> ProcessCirclePoints(int x, int y, int radius, int stepDegrees)
{
    QList<QPoint> points;
    if (stepDegrees <= 0) {
        points.append(QPoint(x, y));
        return points;
    }
    // Angle 0 is left to 360, which is reached only if the step divides it: 90 gives four points,
    // 100 stops at 300, and a step over 360 gives none.
    for (int a = stepDegrees; a <= 360; a += stepDegrees) {
        const double rad = a * M_PI / 180.0;
        const QPoint p(x + int(std::lround(radius * std::cos(rad))), y + int(std::lround(radius * std::sin(rad))));
        // Rounding makes neighbouring angles coincide on small circles; radius 0 leaves a single
        // point.
        if (!points.contains(p)) points.append(p);
    }
    return points;
}
