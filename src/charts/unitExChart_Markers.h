#pragma once
// The marker bar of a chart: a flag for every shown marker whose Begin lies in the chart window,
// labelled with the names of the markers at that pixel, placed in rows so that labels never
// overlap, with a line from the label down to the plot's bottom (the plot's left on vertical
// charts) and a hint listing a hovered flag's markers.
#include "unitExChart.h"
#include "unitMarkers.h"

#include <functional>
#include <vector>

// Marker colours, by index (the chart configuration's colour list carries the same names).
class TExChartMarkerListColors : public TExChartInteriorColorList {
public:
    enum : int { MarkerPointer = 0, MarkerFrame = 1, MarkerBack = 2, MarkerText = 3, MarkerSelect = 4 };
    TExChartMarkerListColors();
};

// One flag of the bar.
struct TExChartMarker {
    int Pos = 0;          // pixel along the time direction
    int Row = 0;
    int BoxStart = 0;     // label box start along the time direction
    QString Label;
    int LabelWidth = 0;
    bool Hovered = false;
    std::vector<const TMarkerData*> Markers;
    TChartRect Box;       // the label box in image coordinates
};

// What the placing of flags needs, independent of painting (tests feed it directly).
struct TMarkerFlagInput {
    int Direction = 0;
    TChartRect Plot;               // the plot less the scale column
    TExChartInterval Window;
    double PixelsPerMs = 0;
    int AxisStart = 0;             // pixel of Window.Begin along the time direction
    int TextHeight = 12;
    int SizePercent = 10;
    std::function<int(const QString&)> TextWidth;
};

// Places the flags of `markers` (all of them are drawn; the caller passes the shown ones) and
// returns the bar rectangle (empty without flags' markers).
TChartRect LayoutMarkerFlags(const TMarkerFlagInput& in, const std::vector<const TMarkerData*>& markers,
                             std::vector<TExChartMarker>& flags);

class TExChartMarkerList : public IExChartMarkerLayer {
public:
    TExChartMarkerListColors Colors;
    bool Visible = true;
    int Size = 10;  // percent of the plot height

    // The markers to show (not owned); the window passes those whose Shown bit is set.
    void SetMarkers(std::vector<const TMarkerData*> markers) { m_markers = std::move(markers); }
    const std::vector<const TMarkerData*>& Markers() const { return m_markers; }
    void SetCurrent(const TMarkerData* marker) { m_current = marker; }
    void ClearCurrent() { m_current = nullptr; }
    const TMarkerData* Current() const { return m_current; }

    const std::vector<TExChartMarker>& Flags() const { return m_flags; }
    int HoveredFlag() const { return m_hovered; }
    // The hint's lines for a flag: a header (the date when all its markers begin on one day,
    // else empty) and one row per marker.
    static QStringList HintLines(const TExChartMarker& flag);

    TChartRect Layout(TExChart& chart, const TChartRect& plot) override;
    void Draw(TExChart& chart, QPainter& painter) override;
    void Hover(TExChart& chart, const QPoint& point) override;

private:
    std::vector<const TMarkerData*> m_markers;
    std::vector<TExChartMarker> m_flags;
    const TMarkerData* m_current = nullptr;
    int m_hovered = -1;
    QPoint m_hoverPoint;
    TChartRect m_bar;
    int m_lineEnd = 0;
};
