/*
 * Works out the chart's geometry, converts between times and pixels, and turns scrolling, zooming,
 * mouse and wheel input into changes of the visible window and the sensors' value ranges. Layout
 * splits the drawing size into time axis, scale column, marker bar and sections; hit tests and
 * time conversions then read the rectangles it stored. Navigation changes Window, and where the
 * window's length changes by zooming it also refreshes the two scale factors, but it doesn't lay
 * the chart out again. RecalcDataRange has to run before ResetView and the scrolling to either
 * end, since they take their times from DataRange. The number formatting at the end serves the
 * labels of the value scales.
 */
#include "unitExChart.h"

#include "unitCore_DeviceTime.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The chart's fonts: the Windows program used Arial 8 and 7 points on a 96 dpi screen; here the
// same sizes in pixels, with the fonts every Debian desktop has after Arial.
QFont chartFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixelSize);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, and moves of equal size in opposite
// directions round alike.
std::int64_t roundToInt64(double v) { return std::llround(v); }

}  // namespace

// ---------------------------------------------------------------------------------------------
TExChartCustom::TExChartCustom() : m_font(chartFont(11)), m_scaleFont(chartFont(9))
{
    // "Wj" joins a tall capital with a descender, so the box covers a full text row. Font metrics
    // need a running QGuiApplication, so a chart can't be built before one exists.
    TextHeight = QFontMetrics(m_font).boundingRect(QStringLiteral("Wj")).height();
}

// The pointer is kept as it is, so the image must outlive its attachment. Null detaches the image
// but leaves the last width and height, which Layout goes on using.
void TExChartCustom::Attach(QImage* bitmap)
{
    m_bitmap = bitmap;
    if (bitmap) {
        m_width = bitmap->width();
        m_height = bitmap->height();
    }
    m_font = chartFont(11);
    TextHeight = QFontMetrics(m_font).boundingRect(QStringLiteral("Wj")).height();
}

TExChartAxisTime::TExChartAxisTime()
{
    MainTicks.Step = 3600000;
    SubTicks.Step = 900000;
}

void TExChartCrossHair::Draw(QPainter& painter, int direction) const
{
    // Negative coordinates mean there is no position, and Area stays empty until Layout has run.
    if (X < 0 || Y < 0 || Area.IsEmpty()) return;
    painter.setPen(QPen(ToQColor(Color), 1));
    // drawLine paints both end points while Right and Bottom lie just outside the area, hence the
    // - 1. Each line is tested on its own coordinate, so a point beside the area can still give
    // one of the two.
    if (X >= Area.Left && X < Area.Right) painter.drawLine(X, Area.Top, X, Area.Bottom - 1);
    if (Y >= Area.Top && Y < Area.Bottom) painter.drawLine(Area.Left, Y, Area.Right - 1, Y);
    (void)direction;
}

// ---------------------------------------------------------------------------------------------
TExChart::TExChart()
{
    // A one-second window gives the scale a length to divide by before there are any data.
    const TChartTime now = devicetime::toMs(TWallTime::now());
    Window.Set(now, now + 1000);
}

TExChart::~TExChart() = default;

// The previous layer is destroyed here. Null is allowed, as Layout and MouseMove test for it;
// MarkerBar keeps its old rectangle until the next Layout.
void TExChart::SetMarkerLayer(std::unique_ptr<IExChartMarkerLayer> layer) { m_markers = std::move(layer); }

int TExChart::AxisLength() const
{
    return m_direction == 0 ? AxisTime.AxisRect.Width() : AxisTime.AxisRect.Height();
}

int TExChart::TimeToPixel(TChartTime t) const
{
    // The result isn't clamped to the axis. With the axis starting at pixel 40 and 0.5 pixels per
    // ms, a time 100 ms after the window's begin gives 90, and one 20 ms before it gives 30.
    return axisStart() + int(roundToInt64(double(t - Window.Begin()) * PixelsPerMs));
}

void TExChart::updateScale()
{
    const TChartTime len = Window.End() - Window.Begin();
    // An empty window leaves the factors as they were.
    if (len == 0) return;
    // 500 pixels over 1000 ms give 0.5 pixels per ms and 2 ms per pixel. An axis of no length sets
    // the first factor to 0, and the second then keeps its old value instead of dividing by zero.
    PixelsPerMs = double(AxisLength()) / double(len);
    MsPerPixel = PixelsPerMs != 0.0 ? 1.0 / PixelsPerMs : MsPerPixel;
}

// The order of the steps matters: the scale column decides where the axis starts, the axis length
// decides the scale factors, and the marker layer is handed the chart only once those factors fit.
// Sections come last because they fill what the axis and the marker bar leave.
void TExChart::Layout()
{
    const int th = TextHeight;
    // 1. The plot inside the margins.
    if (m_direction == 0) PlotRect = TChartRect{4, 4, m_width - 8, m_height - 4};
    else PlotRect = TChartRect{4, 4, m_width - 4, m_height - 8};

    // 2. The scale column: one label column per visible sensor of the fullest section.
    int most = 0;
    for (int i = 0; i < Sections.Count(); ++i) {
        TExChartSection* sec = Sections.Item(i);
        sec->VisibleCount = 0;
        for (int k = 0; k < Sensors.Count(); ++k) {
            const TExChartSensor* s = Sensors.Item(k);
            if (s->Visible() && s->SectionID == sec->ID) ++sec->VisibleCount;
        }
        most = std::max(most, sec->VisibleCount);
    }
    // The column width per sensor, th + 10, must match the spacing layoutSections uses for the
    // labels. With a text height of 12 and two visible sensors the column is 44 pixels wide.
    m_scaleColumn = m_showScales ? (th + 10) * most : 0;

    // 3. The time axis band at the bottom (left on vertical charts).
    const int tick = std::max(AxisTime.MainTicks.Size, AxisTime.SubTicks.Size);
    if (m_direction == 0) {
        // With 10-pixel ticks, a text height of 12 and both time and date shown, the band is 10 +
        // 16 + 12 = 38 pixels high.
        const int h = tick + (AxisTime.ShowTime ? th + 4 : 4) + (AxisTime.ShowDate ? th : 0);
        AxisTime.AxisRect = TChartRect{PlotRect.Left + m_scaleColumn, PlotRect.Bottom - h, PlotRect.Right, PlotRect.Bottom};
        PlotRect.Bottom = AxisTime.AxisRect.Top - 2;
    } else {
        const QFontMetrics fm(m_font);
        int widest = 0;
        // Only the texts at the two ends of the window are measured, so the width of the band
        // follows the window and can change between layouts.
        for (TChartTime t : {Window.Begin(), Window.End()}) {
            widest = std::max(widest, fm.horizontalAdvance(charttime::Format(AxisTime.MaskDate, t)));
            widest = std::max(widest, fm.horizontalAdvance(charttime::Format(AxisTime.MaskTime, t)));
        }
        const int w = widest + tick + 4;
        AxisTime.AxisRect = TChartRect{PlotRect.Left, PlotRect.Top + m_scaleColumn, PlotRect.Left + w, PlotRect.Bottom};
        PlotRect.Left = AxisTime.AxisRect.Right + 2;
    }

    // 4. Scale factors.
    updateScale();

    // 5. Marker bar, cross-hair area, sections and sensors.
    MarkerBar = TChartRect{};
    // PlotRect itself still includes the scale column; this copy leaves it out, so that the marker
    // bar lines up with the time axis.
    TChartRect inner = PlotRect;
    if (m_direction == 0) inner.Left += m_scaleColumn;
    else inner.Top += m_scaleColumn;
    if (m_markers) {
        MarkerBar = m_markers->Layout(*this, inner);
        if (!MarkerBar.IsEmpty()) {
            if (m_direction == 0) PlotRect.Top = MarkerBar.Bottom + 8;
            else PlotRect.Right = MarkerBar.Left - 8;
        }
    }
    // Taken after the marker bar has shrunk PlotRect, so the cross-hair's lines stop short of the
    // bar.
    CrossHair.Area = PlotRect;
    if (m_direction == 0) CrossHair.Area.Left += m_scaleColumn;
    else CrossHair.Area.Top += m_scaleColumn;
    layoutSections();
}

void TExChart::layoutSections()
{
    const int th = TextHeight;
    // Everything is cleared first, so hidden sensors, and those whose SectionID matches no
    // section, don't keep rectangles from an earlier layout.
    for (int i = 0; i < Sections.Count(); ++i) Sections.Item(i)->Rect = TChartRect{};
    for (int k = 0; k < Sensors.Count(); ++k) {
        TExChartSensor* s = Sensors.Item(k);
        s->Rect = s->LabelRect = TChartRect{};
        s->IndexInSection = 0;
    }
    if (m_direction == 0) {
        const int plotH = PlotRect.Height();
        int bottom = PlotRect.Bottom;
        for (int i = 0; i < Sections.Count(); ++i) {
            TExChartSection* sec = Sections.Item(i);
            // Size is a percentage of the plot height, and sections stack upwards from the bottom
            // with 2 pixels between them. For a plot 400 high ending at 420, a section of size 25
            // takes 320 to 420 and the next one ends at 318.
            const int h = plotH * sec->Size / 100;
            sec->Rect = TChartRect{PlotRect.Left + m_scaleColumn, bottom - h, PlotRect.Right, bottom};
            int index = 0;
            for (int k = 0; k < Sensors.Count(); ++k) {
                TExChartSensor* s = Sensors.Item(k);
                if (!s->Visible() || s->SectionID != sec->ID) continue;
                s->IndexInSection = ++index;
                s->Rect = sec->Rect;
                s->DrawWidth = sec->Rect.Width();
                // The value direction gives up 10 pixels, the same total as the 5 taken from each
                // end of the label rectangle below.
                s->DrawHeight = sec->Rect.Height() - 10;
                // Index 1 is the column nearest the section and higher ones go further left. With
                // the section starting at 100 and a text height of 12, the first label spans 73 to
                // 90 and the second 51 to 68.
                const int x = sec->Rect.Left - index * (th + 10);
                s->LabelRect = TChartRect{x - 5, sec->Rect.Top + 5, x + th, sec->Rect.Bottom - 5};
            }
            bottom -= h + 2;
        }
    } else {
        // The same scheme with the axes exchanged: sections run left to right, values lose the 10
        // pixels in width, and labels stack upwards above the section.
        const int plotW = PlotRect.Width();
        int left = PlotRect.Left;
        for (int i = 0; i < Sections.Count(); ++i) {
            TExChartSection* sec = Sections.Item(i);
            const int w = plotW * sec->Size / 100;
            sec->Rect = TChartRect{left, PlotRect.Top + m_scaleColumn, left + w, PlotRect.Bottom};
            int index = 0;
            for (int k = 0; k < Sensors.Count(); ++k) {
                TExChartSensor* s = Sensors.Item(k);
                if (!s->Visible() || s->SectionID != sec->ID) continue;
                s->IndexInSection = ++index;
                s->Rect = sec->Rect;
                s->DrawWidth = sec->Rect.Width() - 10;
                s->DrawHeight = sec->Rect.Height();
                const int y = sec->Rect.Top - index * (th + 10);
                s->LabelRect = TChartRect{sec->Rect.Left + 5, y - 5, sec->Rect.Right - 5, y + th};
            }
            left += w + 2;
        }
    }
}

QImage TExChart::RenderPicture(int width, int height)
{
    // Sizes below 1 are raised to 1, because a QImage without pixels is null and can't be painted
    // on.
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    QImage* own = m_bitmap;
    // The size is saved apart from the image, since SetWidth and SetHeight can make it differ from
    // the image's own; attaching the old image again would lose that.
    const int w = m_width, h = m_height;
    Attach(&picture);
    Render();
    // m_bitmap must leave the local picture before the return, or it would point to an object that
    // is gone. The Layout below then restores the rectangles for the chart's own size, so that hit
    // tests match it again.
    m_bitmap = own;
    m_width = w;
    m_height = h;
    Layout();
    return picture;
}

// ---------------------------------------------------------------------------------------------
void TExChart::RecalcDataRange()
{
    // Begin starts very high and End at 0, so the first sensor with points replaces both through
    // min and max. If no visible sensor has points, Begin stays above End, which is what ResetView
    // tests.
    DataRange.Set(0x00FFFFFFFFFFFFFFLL, 0);
    for (int k = 0; k < Sensors.Count(); ++k) {
        const TExChartSensor* s = Sensors.Item(k);
        if (!s->Visible() || s->PointCount() == 0) continue;
        DataRange.Set(std::min(DataRange.Begin(), s->Limits.TimeMin), std::max(DataRange.End(), s->Limits.TimeMax));
    }
}

void TExChart::ResetView()
{
    // Without points the range is still its empty sentinel: keep the window as it is.
    if (DataRange.BeginSet() && DataRange.EndSet() && DataRange.Begin() <= DataRange.End()) {
        if (AxisTime.AlignTime)
            Window.Set(charttime::HourStart(DataRange.Begin()), charttime::NextHour(DataRange.End()));
        else
            Window.Set(DataRange.Begin(), DataRange.End());
    }
    for (int k = 0; k < Sensors.Count(); ++k) ResetSensorLimits(*Sensors.Item(k));
    // Without this, SelectHovered could still select the sensor hovered before the reset; the next
    // MouseMove sets it anew.
    m_hoveredSensor = nullptr;
    updateScale();
}

void TExChart::ResetSensorLimits(TExChartSensor& sensor) const
{
    // The reset comes first because widening works on the limits it leaves. A sensor without a
    // matching section is widened with a grid step of 1.
    sensor.ResetLimits();
    const TExChartSection* section = Sections.Find(sensor.SectionID);
    sensor.WidenToMinimumSpan(section ? section->StepGrid : 1);
}

void TExChart::ScrollHome()
{
    // The length is kept, so the zoom and the scale factors stay valid and need no update.
    const TChartTime len = Window.Length();
    Window.Set(DataRange.Begin(), DataRange.Begin() + len);
}

void TExChart::ScrollEnd()
{
    const TChartTime len = Window.Length();
    Window.Set(DataRange.End() - len, DataRange.End());
}

void TExChart::ScrollPercent(int p)
{
    // Negative p moves to earlier times, and nothing holds the window within the data. The
    // division truncates: 5 percent of 1000 ms is 50 ms, but for a window shorter than 20 ms it is
    // 0 and the window stays put.
    const TChartTime d = Window.Length() * p / 100;
    Window.Set(Window.Begin() + d, Window.End() + d);
}

void TExChart::Center(TChartTime t)
{
    const TChartTime half = Window.Length() / 2;
    Window.Set(t - half, t + half);
}

void TExChart::Zoom(double p)
{
    // range x p / 100 on each side, in floating point; p = 0 changes nothing.
    if (p == 0.0) return;
    // Positive p widens and negative p narrows. A window of 1000 ms becomes 1100 ms at p = 5 and
    // 900 ms at p = -5; at p = -60 the ends would cross, which the check below catches.
    const TChartTime d = roundToInt64(double(Window.Length()) * p / 100.0);
    TChartTime b = Window.Begin() - d;
    TChartTime e = Window.End() + d;
    if (e < b) e = b;  // a narrowing beyond the window's own length leaves an empty window
    Window.Set(b, e);
    updateScale();
}

void TExChart::ZoomAt(const QPoint& point, double p)
{
    // CursorInside is read only after PointToTime has succeeded, as it is otherwise left from an
    // earlier point. The time under the point is saved before Zoom moves the window; a point
    // outside the data gets the plain zoom about the middle.
    const bool had = PointToTime(point) && AxisTime.CursorInside;
    const TChartTime before = AxisTime.CursorTime;
    Zoom(p);
    if (!had) return;
    const int span = AxisLength();
    const int offset = along(point) - axisStart();
    const TChartTime len = Window.Length();
    // Solves PointToTime's formula for the begin that keeps the saved time under the same pixel.
    // With a window of 0 to 1000, a span of 99 and offset 25 that time is 250; p = -10 shortens
    // the window to 800, so it begins at 250 - 200 = 50.
    const TChartTime b = before - roundToInt64(double(len) / double(span + 1) * offset);
    Window.Set(b, b + len);
    updateScale();
}

void TExChart::Pan(const QPoint& from, const QPoint& to)
{
    if (TExChartSection* sec = SectionAt(from)) {
        // The section under the starting point alone has its values moved, however far the drag
        // goes. The sign differs by direction because y grows downwards while horizontal charts
        // run their values upwards.
        const int pixels = m_direction == 0 ? to.y() - from.y() : from.x() - to.x();
        for (int k = 0; k < Sensors.Count(); ++k) {
            TExChartSensor* s = Sensors.Item(k);
            if (s->SectionID == sec->ID && s->Visible()) s->PanValues(pixels, m_direction);
        }
    }
    // The window moves against the drag, so the lines follow the mouse: 50 pixels to the right at
    // 2 ms per pixel shift it 100 ms back.
    const TChartTime d = roundToInt64(double(along(from) - along(to)) * MsPerPixel);
    Window.Set(Window.Begin() + d, Window.End() + d);
}

void TExChart::ZoomToRect(const QPoint& corner1, const QPoint& corner2)
{
    TChartRect r = TChartRect::Normalized(corner1.x(), corner1.y(), corner2.x(), corner2.y());
    TExChartSection* sec = SectionAt(corner1);
    if (sec) {
        // The first corner picks the section and the rectangle is cut to it. If that corner lies
        // in no section, the whole rectangle sets the time range and no values change.
        r = r.Intersected(sec->Rect);
        if (m_direction == 0) {
            for (int k = 0; k < Sensors.Count(); ++k) {
                TExChartSensor* s = Sensors.Item(k);
                if (s->SectionID == sec->ID && s->Visible()) s->ZoomValuesToRect(r);
            }
        }
    }
    const int start = axisStart();
    const int a = m_direction == 0 ? r.Left : r.Top;
    const int b = m_direction == 0 ? r.Right : r.Bottom;
    // Both new ends are measured from the old begin with the old factor, so updateScale has to
    // come last. At 2 ms per pixel with the axis starting at 40, pixels 90 to 140 select 100 to
    // 200 ms after the old begin.
    const TChartTime begin = Window.Begin();
    Window.Set(begin + roundToInt64((a - start) * MsPerPixel), begin + roundToInt64((b - start) * MsPerPixel));
    updateScale();
}

// ---------------------------------------------------------------------------------------------
bool TExChart::PointToTime(const QPoint& point)
{
    const int pos = along(point);
    // On failure CursorTime and CursorInside keep their earlier values, so callers must check the
    // result before they use them.
    if (pos < axisStart() || pos > axisEnd() || Window.Length() == 0) return false;
    const int span = AxisLength();
    const int offset = pos - axisStart();
    // Offsets run from 0 to span inclusive, hence the span + 1. For a window of 1000 ms and a span
    // of 99, offset 50 is 500 ms and the last offset 990 ms after the begin.
    AxisTime.CursorTime = Window.Begin() + roundToInt64(double(Window.Length()) / double(span + 1) * offset);
    // The test is against the data and not the window, so empty space before or after the data
    // counts as outside.
    AxisTime.CursorInside = DataRange.Contains(AxisTime.CursorTime);
    return true;
}

TExChartSection* TExChart::SectionAt(const QPoint& point) const
{
    for (int i = 0; i < Sections.Count(); ++i)
        if (Sections.Item(i)->Rect.Contains(point)) return Sections.Item(i);
    return nullptr;
}

TExChartSensor* TExChart::SensorAtLabel(const QPoint& point) const
{
    // layoutSections fills the label rectangles even when the scales are off, so without this test
    // points beside a section would still hit them.
    if (!m_showScales) return nullptr;
    for (int k = 0; k < Sensors.Count(); ++k) {
        TExChartSensor* s = Sensors.Item(k);
        if (s->Visible() && s->LabelRect.Contains(point)) return s;
    }
    return nullptr;
}

void TExChart::MouseMove(const QPoint& point)
{
    // Comes before the marker layer's Hover, which is handed the chart and so finds the cursor
    // time already updated.
    const bool onAxis = PointToTime(point);
    if (m_markers) m_markers->Hover(*this, point);
    const bool inside = onAxis && AxisTime.CursorInside && AxisTime.CursorTime != 0;
    for (int k = 0; k < Sensors.Count(); ++k) {
        TExChartSensor* s = Sensors.Item(k);
        if (!s->Visible()) continue;
        s->CursorValue = inside ? s->Interpolate(AxisTime.CursorTime) : kChartNoValue;
        // The flag is derived from the value just set, so both change together; hidden sensors are
        // skipped and keep their old ones.
        s->SetFlag(sensorflag::CursorValid, s->CursorValue != kChartNoValue);
    }
    m_hoveredSection = SectionAt(point);
    m_hoveredSensor = SensorAtLabel(point);
}

int TExChart::HitTest(const QPoint& point) const
{
    // The axis band and the marker bar are tested first because their points also lie within the
    // axis span. Sections share that span too, so a point in one reports AxisSpan, and Wheel asks
    // SectionAt for the section itself.
    if (AxisTime.AxisRect.Contains(point)) return charthit::Axis;
    if (MarkerBar.Contains(point)) return charthit::MarkerBar;
    const int pos = along(point);
    if (pos >= axisStart() && pos < axisEnd()) return charthit::AxisSpan;
    if (SectionAt(point)) return charthit::Section;
    if (SensorAtLabel(point)) return charthit::SensorLabel;
    return charthit::None;
}

bool TExChart::Wheel(Qt::KeyboardModifiers modifiers, const QPoint& point, int step)
{
    // Drops other bits such as the keypad modifier, which would make the exact comparisons below
    // fail.
    modifiers &= (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool none = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;

    // Over a label the wheel acts on that one sensor: plain shifts its values, Shift zooms them.
    // Other combinations return false and change nothing.
    if (TExChartSensor* s = SensorAtLabel(point)) {
        if (none) {
            s->ShiftValues(step);
            return true;
        }
        if (shift) {
            // The label column lies beside the lines: keep the value coordinate of the point and
            // move it into the drawing area.
            const TChartRect r = s->DrawRect(m_direction);
            const QPoint inside = m_direction == 0 ? QPoint(r.Left, point.y()) : QPoint(point.x(), r.Top);
            s->ZoomValuesAt(inside, step, m_direction);
            return true;
        }
        return false;
    }

    const int zone = HitTest(point);
    if (zone == charthit::Axis || zone == charthit::MarkerBar) {
        if (none) {
            ScrollPercent(step);
            return true;
        }
        // Ctrl zooms about the time under the point, while the plain wheel scrolls by step percent
        // of the window.
        if (ctrl) {
            ZoomAt(point, step);
            return true;
        }
        return false;
    }
    if (zone != charthit::AxisSpan) return false;

    const bool inData = PointToTime(point) && AxisTime.CursorInside;
    TExChartSection* sec = SectionAt(point);
    m_hoveredSection = sec;
    // The lambda uses sec without a null test, so it may be called only after the check further
    // down.
    auto zoomSectionValues = [&](TExChartSensor* only) {
        for (int k = 0; k < Sensors.Count(); ++k) {
            TExChartSensor* s = Sensors.Item(k);
            if (!s->Visible() || s->SectionID != sec->ID) continue;
            if (only && s != only) continue;
            s->ZoomValuesAt(point, step, m_direction);
        }
    };
    // Within the plot Ctrl zooms time alone, the plain wheel time and values, and Shift values
    // alone. Ctrl comes before the data check because ZoomAt also handles points outside the data.
    if (ctrl) {
        ZoomAt(point, step);
        return true;
    }
    if (!inData || !sec) return false;
    if (none) {
        ZoomAt(point, step);
        zoomSectionValues(nullptr);
        return true;
    }
    if (shift) {
        TExChartSensor* selected = nullptr;
        for (int k = 0; k < Sensors.Count(); ++k)
            if (Sensors.Item(k)->Selected()) selected = Sensors.Item(k);
        if (selected) {
            // A selected sensor limits the value zoom to itself; over another section the wheel
            // then does nothing.
            if (selected->SectionID != sec->ID) return false;
            zoomSectionValues(selected);
        } else {
            zoomSectionValues(nullptr);
        }
        return true;
    }
    return false;
}

void TExChart::SelectHovered()
{
    // All flags are cleared first, so at most one sensor is selected afterwards, and none if no
    // label was hovered.
    for (int k = 0; k < Sensors.Count(); ++k) Sensors.Item(k)->SetFlag(sensorflag::Selected, false);
    if (m_hoveredSensor) m_hoveredSensor->SetFlag(sensorflag::Selected, true);
}

// ---------------------------------------------------------------------------------------------
namespace chartformat {

namespace {
// More decimals lower the largest value the digits can hold: at nine, numbers from about 1.8e10 up
// take the general format in ScaleNumber.
constexpr int kMaxScaleDecimals = 9;
}  // namespace

QString ScaleNumber(double value) { return ScaleNumber(value, 2); }

QString ScaleNumber(double value, int decimals)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
    decimals = std::clamp(decimals, 2, kMaxScaleDecimals);
    const bool negative = value < 0;
    long double scale = 1.0L;
    for (int i = 0; i < decimals; ++i) scale *= 10.0L;
    // Units of the last decimal, halves away from zero.
    const long double units = std::floor(std::fabs(static_cast<long double>(value)) * scale + 0.5L);
    // The limit lies just below 2 to the power 64, so the casts to unsigned long long can't
    // overflow. Texts from this branch have no thousands separators.
    if (units >= 1.8e19L) return QString::number(value, 'g', 15);  // past what the digits can hold
    // The value is split as whole units: 1234.5 with two decimals is 123450 units, which gives
    // 1234 and 50 and so "1,234.50".
    const unsigned long long whole = static_cast<unsigned long long>(units / scale);
    const unsigned long long frac = static_cast<unsigned long long>(units - static_cast<long double>(whole) * scale);
    QString digits = QString::number(whole);
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three, so
        // "1234567" becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    QString text = grouped;
    // Padding keeps leading zeros: a fraction of 5 with two decimals reads "05", not "5".
    if (frac != 0) text += QLatin1Char('.') + QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    // The sign depends on the rounded digits, so -0.001 with two decimals reads "0" and not "-0".
    if (negative && (whole != 0 || frac != 0)) text.prepend(QLatin1Char('-'));
    return text;
}

int ScaleDecimals(double labelStep)
{
    const double step = std::fabs(labelStep);
    // Written as a negated comparison so that NaN is caught along with zero.
    if (!(step > 0.0) || !std::isfinite(step)) return 2;
    int decimals = 2;
    double units = step * 100.0;
    // A step a rounding error short of one unit still counts as one.
    while (decimals < kMaxScaleDecimals && units < 1.0 - 1e-9) {
        ++decimals;
        units *= 10.0;
    }
    return decimals;
}

QStringList ScaleLabels(double low, double high, int steps, const TExChartSensorConvert& convert)
{
    steps = std::max(1, steps);
    std::vector<double> values;
    // Each value is computed from low by its index, so rounding errors don't add up along the
    // scale. From 0 to 1 in 4 steps, convert receives 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i <= steps; ++i) values.push_back(convert.Apply(low + i * (high - low) / steps));
    QStringList texts;
    // Enough decimals for the step, and more while neighbours still read alike (a step of about
    // one unit whose labels sit on the rounding halves).
    for (int decimals = ScaleDecimals(convert.Apply((high - low) / steps));; ++decimals) {
        texts.clear();
        for (double v : values) texts << ScaleNumber(v, decimals);
        bool distinct = true;
        for (qsizetype i = 1; i < texts.size() && distinct; ++i) distinct = texts[i] != texts[i - 1];
        // A range without height can't produce distinct labels, so it stops at once; the cap on
        // decimals ends the loop in the remaining cases.
        if (distinct || high == low || decimals >= kMaxScaleDecimals) break;
    }
    return texts;
}

}  // namespace chartformat
