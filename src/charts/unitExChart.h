#pragma once
// The program's time chart. It draws, into a 32-bit image its owner supplies, one time axis and
// any number of sections holding sensor lines and the marker bar; it knows the full time range of
// its data and a visible window, maps times to pixels, and offers the navigation the chart window
// binds to its buttons, the mouse and the wheel. Thumbnails and report pictures are the same chart
// drawn into another image of a fixed size.
//
// Coordinates: rectangles are TChartRect (Right and Bottom are the first pixel outside). Direction 0
// runs time left to right with values upwards; direction 1 runs time top to bottom with values to
// the right, with everything else exchanged accordingly.
#include "unitExChart_Section.h"
#include "unitExChart_Sensor.h"
#include "unitExChart_Types.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TExChart;

// The drawing state of the chart.
class TExChartCustom {
public:
    TExChartCustom();
    virtual ~TExChartCustom() = default;
    TExChartCustom(const TExChartCustom&) = delete;
    TExChartCustom& operator=(const TExChartCustom&) = delete;

    // The target image (not owned). Attaching takes the image's size as the drawing size and sets
    // the chart font in the MainText colour.
    void Attach(QImage* bitmap);
    QImage* Bitmap() const { return m_bitmap; }

    int Direction() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction == 1 ? 1 : 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetWidth(int w) { m_width = w; }
    void SetHeight(int h) { m_height = h; }
    bool ShowScales() const { return m_showScales; }
    void SetShowScales(bool on) { m_showScales = on; }
    bool Opaque() const { return m_opaque; }
    void SetOpaque(bool on) { m_opaque = on; }

    TExChartInterval DataRange;
    TExChartInterval Window;
    TkxChartInteriorColors Colors;
    TChartRect PlotRect;
    double PixelsPerMs = 0.1;
    double MsPerPixel = 0.1;
    int TextHeight = 0;

    // The chart's main font (size 8 in the original, here in pixels so every image gets the same
    // letters) and the scale font (size 7).
    const QFont& Font() const { return m_font; }
    const QFont& ScaleFont() const { return m_scaleFont; }

protected:
    QImage* m_bitmap = nullptr;
    int m_direction = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_showScales = true;
    bool m_opaque = true;
    QFont m_font;
    QFont m_scaleFont;
};

struct TExChartAxisTicks {
    TChartTime Step = 0;  // ms between ticks
    int Size = 10;        // tick length, px
    bool Visible = true;
    TColorRef Color = 0;
};

// What the time axis drew last (positions of ticks and labels), for the window and for checks.
struct TExChartAxisMark {
    TChartTime Time = 0;
    int Pos = 0;          // pixel along the time direction
    int Kind = 0;         // 0 main tick, 1 sub-tick, 2 time label, 3 date label
    QString Text;
};

class TExChartAxisTime {
public:
    TExChartAxisTime();
    TChartRect AxisRect;
    TExChartAxisTicks MainTicks;
    TExChartAxisTicks SubTicks;
    bool ShowDate = true;
    bool ShowTime = true;
    bool AlignTime = true;
    QString MaskDate = QStringLiteral("dd/mm/yy");
    QString MaskTime = QStringLiteral("hh:nn:ss.zzz");
    TChartTime CursorTime = 0;
    bool CursorInside = false;
    std::vector<TExChartAxisMark> Marks;  // filled by each drawing
};

class TExChartCrossHair {
public:
    int X = -1;
    int Y = -1;
    bool Shown = false;
    TColorRef Color = 0x000000;
    TChartRect Area;  // the plot less the scale column
    // The window draws and erases the cross-hair through this.
    std::function<void(const TExChartCrossHair&, bool show)> OnDraw;
    // Draws the two lines at (X, Y) within Area.
    void Draw(QPainter& painter, int direction) const;
};

// The marker bar (markers of a measurement). The chart owns it; the marker area supplies it.
class IExChartMarkerLayer {
public:
    virtual ~IExChartMarkerLayer() = default;
    // Places the bar at the top of `plot` (the left on vertical charts); returns its rectangle,
    // empty when there is no bar. The plot then starts 8 px after it.
    virtual TChartRect Layout(TExChart& chart, const TChartRect& plot) = 0;
    virtual void Draw(TExChart& chart, QPainter& painter) = 0;
    // Hover state for the mouse at `point`.
    virtual void Hover(TExChart& chart, const QPoint& point) = 0;
};

namespace charthit {
constexpr int None = 0;
constexpr int Axis = 1;
constexpr int MarkerBar = 2;
constexpr int AxisSpan = 3;
constexpr int Section = 4;
constexpr int SensorLabel = 5;
}  // namespace charthit

class TExChart : public TExChartCustom {
public:
    TExChart();
    ~TExChart() override;

    TExChartSectionList Sections;
    TExChartSensorList Sensors;
    TExChartAxisTime AxisTime;
    TExChartCrossHair CrossHair;
    void SetMarkerLayer(std::unique_ptr<IExChartMarkerLayer> layer);
    IExChartMarkerLayer* MarkerLayer() const { return m_markers.get(); }
    TChartRect MarkerBar;

    // How sensor lines are drawn: from the per-column reduction (the normal way) or point by point
    // (kept for comparisons; it draws the same pixels, only slower).
    enum class LineMode { Reduced, PerPoint };
    LineMode Lines = LineMode::Reduced;
    // How the dotted grid lines the time axis draws across the sections are made: written
    // straight into the image's rows (the normal way, for 32-bit images) or with a dotted pen
    // (kept for comparisons and for other image formats; the same pixels, many times slower when
    // the lines are a few pixels apart).
    enum class GridMode { Direct, Pen };
    GridMode Grid = GridMode::Direct;

    // Drawing ----------------------------------------------------------------------------------
    void Render();
    // Draws the same chart at a fixed size into a new image (thumbnails, report pictures) and
    // leaves the chart attached to its own image and size again.
    QImage RenderPicture(int width, int height);
    void Layout();
    int ScaleColumnWidth() const { return m_scaleColumn; }

    // Data range and view -----------------------------------------------------------------------
    void RecalcDataRange();
    void ResetView();
    // A sensor's automatic value range: its ResetLimits, widened to at least the minimum span of
    // its section's scale (chartscale::MinimumSpan).
    void ResetSensorLimits(TExChartSensor& sensor) const;
    void ScrollHome();
    void ScrollEnd();
    void ScrollPercent(int p);
    void Center(TChartTime t);
    void Zoom(double p);
    void ZoomAt(const QPoint& point, double p);
    void Pan(const QPoint& from, const QPoint& to);
    void ZoomToRect(const QPoint& corner1, const QPoint& corner2);

    // Mouse ------------------------------------------------------------------------------------
    // Sets AxisTime.CursorTime/CursorInside; false when the point is outside the axis span or
    // the window is empty.
    bool PointToTime(const QPoint& point);
    void MouseMove(const QPoint& point);
    int HitTest(const QPoint& point) const;
    // step -5 for a wheel turn up, +5 for a turn down; true when anything changed.
    bool Wheel(Qt::KeyboardModifiers modifiers, const QPoint& point, int step);
    void SelectHovered();
    TExChartSection* HoveredSection() const { return m_hoveredSection; }
    TExChartSensor* HoveredSensor() const { return m_hoveredSensor; }
    // The visible sensor whose label rectangle holds the point (scales shown), or nullptr.
    TExChartSensor* SensorAtLabel(const QPoint& point) const;
    TExChartSection* SectionAt(const QPoint& point) const;

    // Mapping ------------------------------------------------------------------------------------
    // Pixel along the time direction of time t (x on horizontal, y on vertical charts).
    int TimeToPixel(TChartTime t) const;
    // The length of the time axis in pixels.
    int AxisLength() const;

private:
    void layoutSections();
    void drawAxis(QPainter& p);
    void drawAxisLabels(QPainter& p, TChartTime tickStride);
    void drawSections(QPainter& p);
    void drawScales(QPainter& p);
    void drawSensorLines(QPainter& p);
    void drawSensor(QPainter& p, const TExChartSensor& s);
    void drawSensorPerPoint(QPainter& p, const TExChartSensor& s);
    void drawGridAcross(QPainter& p, int pos, bool skipAxisStart);
    void flushGridAcross(QPainter& p);
    bool writeGridAcross(QPainter& p);
    int along(const QPoint& point) const { return m_direction == 0 ? point.x() : point.y(); }
    int axisStart() const { return m_direction == 0 ? AxisTime.AxisRect.Left : AxisTime.AxisRect.Top; }
    int axisEnd() const { return m_direction == 0 ? AxisTime.AxisRect.Right : AxisTime.AxisRect.Bottom; }
    void updateScale();

    std::unique_ptr<IExChartMarkerLayer> m_markers;
    int m_scaleColumn = 0;
    std::vector<int> m_gridAcross;  // grid positions the axis asked for, drawn in one batch
    TExChartSection* m_hoveredSection = nullptr;
    TExChartSensor* m_hoveredSensor = nullptr;
};

namespace chartformat {
// "#,##0.00" with "," between thousands and "." before decimals; a ".00" ending is dropped.
QString ScaleNumber(double value);
// The same with `decimals` digits after the point (2 to 9); an all-zero decimal part is dropped.
QString ScaleNumber(double value, int decimals);
// Decimals a scale's labels need: the mask's two, or more when the step between labels is below
// one unit of the last of them (two would then round neighbouring labels to one text).
int ScaleDecimals(double labelStep);
// The texts of a value scale's steps + 1 labels from `low` to `high`, through `convert`.
QStringList ScaleLabels(double low, double high, int steps, const TExChartSensorConvert& convert);
}  // namespace chartformat
