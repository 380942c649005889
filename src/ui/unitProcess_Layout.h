#pragma once
// The progress panel's geometry as plain arithmetic, so it can be checked without a screen: the
// panel's size and the places of its icons, texts, bar and abort button, the filled width of the
// bar, and the points an icon circles through.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

struct TProcessLayout {
    static constexpr int kMinWidth = 270;
    static constexpr int kMinHeight = 90;
    static constexpr int kMargin = 8;
    static constexpr int kBarHeight = 12;
    static constexpr int kAbortHeight = 24;
    static constexpr int kAbortWidth = 100;

    QSize size;
    QRect icons;  // where the static icon (and the animated one, relative to it) is drawn
    QRect text;
    QRect bar;    // always computed; drawn only when the record's maximum is not -1
    QRect abort;  // empty without the abort button
};

// The extent an icon arrangement needs: the static icon, and the animated icon at its offset with
// its circling radius when that reaches further.
QSize ProcessIconsExtent(const QSize& staticIcon, const QSize& animatedIcon, const QPoint& animatedOffset,
                         int animatedRadius);

// width = text width + 16, plus the icons' width and 8 more with a static icon; height = text
// height + 40, grown by what the icons are taller than the text, plus 32 with the abort button;
// then at least 270 x 90.
TProcessLayout ComputeProcessLayout(const QSize& textSize, bool hasStaticIcon, const QSize& iconsExtent,
                                    bool abortButton);

// The filled width of a bar `barWidth` wide: the part of the range from minimum to maximum that
// the position has covered, at most barWidth - 1; an empty range (maximum <= minimum) fills nothing.
int ProcessBarFill(int minimum, int maximum, int position, int barWidth);

// The distinct integer points (x + round(r cos a), y + round(r sin a)) for a = step, 2 step, ...
// up to 360 degrees, in that order. A step of 0 or less gives the centre alone.
QList<QPoint> ProcessCirclePoints(int x, int y, int radius, int stepDegrees);
