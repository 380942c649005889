/*
 * Turns a chart's markers into labelled flags in a bar along the plot's edge, then paints them and
 * the hint of the hovered one. Layout must run before Draw and Hover: it gathers the chart's
 * measures, lets LayoutMarkerFlags group the markers by pixel and find a row for each label, and
 * keeps the flags and the bar for the other two. Hover tests a point against those kept boxes and
 * stores the point, so that the next Layout can find the hovered flag again. The flags hold plain
 * pointers to markers owned elsewhere, so the markers must live until the next Layout replaces the
 * flags.
 */
#include "unitExChart_Markers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

// Colours are read back by the enum's indices, so the order of these entries must stay that of the
// enum.
TExChartMarkerListColors::TExChartMarkerListColors()
{
    Add(QStringLiteral("MarkerPointer"), 0x000000);
    Add(QStringLiteral("MarkerFrame"), 0x000000);
    Add(QStringLiteral("MarkerBack"), 0xA4FFFF);
    Add(QStringLiteral("MarkerText"), 0x000000);
    Add(QStringLiteral("MarkerSelect"), 0x00FFFF);
}

namespace {

// A box in the bar's own coordinates: along the time direction and across it, measured from the
// bar's outer edge (top on horizontal charts, right on vertical ones).
struct TSpan {
    // Half-open: a1 is the first pixel after the span. Spans are stored with the label width plus
    // 8, while the painted box takes the width plus 4, which leaves a gap of 4 pixels to the next
    // box.
    int a0, a1;
};

// Spans that only touch do not overlap: 10..30 leaves room for 30..50, but not for 29..49.
bool overlaps(const std::vector<TSpan>& row, int a0, int a1)
{
    for (const TSpan& s : row)
        if (a0 < s.a1 && s.a0 < a1) return true;
    return false;
}

}  // namespace

// Works through the flags from the lowest pixel to the highest, the order of the map's keys; the
// row search relies on this. An empty plot, an unset window end or no marker inside the window
// gives an empty rectangle and no flags.
TChartRect LayoutMarkerFlags(const TMarkerFlagInput& in, const std::vector<const TMarkerData*>& markers,
                             std::vector<TExChartMarker>& flags)
{
    flags.clear();
    if (in.Plot.IsEmpty() || !in.Window.BeginSet() || !in.Window.EndSet()) return {};
    // 2. One flag per pixel; markers outside the window get none.
    std::map<int, std::vector<const TMarkerData*>> byPos;
    for (const TMarkerData* m : markers) {
        if (!m || m->Begin < in.Window.Begin() || m->Begin > in.Window.End()) continue;
        // At 0.001 pixels per ms, a marker 90000 ms after the window's begin stands 90 pixels past
        // AxisStart. Markers that round to the same pixel share one flag.
        const int x = in.AxisStart + int(std::lround(double(m->Begin - in.Window.Begin()) * in.PixelsPerMs));
        byPos[x].push_back(m);
    }
    if (byPos.empty()) return {};

    const bool vertical = in.Direction == 1;
    const int alongStart = vertical ? in.Plot.Top : in.Plot.Left;
    const int alongEnd = vertical ? in.Plot.Bottom : in.Plot.Right;
    const int acrossMax = std::max(1, (vertical ? in.Plot.Width() : in.Plot.Height()) * in.SizePercent / 100);
    const int rowHeight = in.TextHeight + 8;

    // 3, 4. Labels, then rows.
    std::vector<int> rowEnd;
    // Runs parallel to rowEnd, so both must grow together. rowEnd knows only how far a row is
    // filled; the spans are needed for labels pushed back from the plot's end.
    std::vector<std::vector<TSpan>> rowBoxes;
    for (auto& [x, group] : byPos) {
        TExChartMarker f;
        f.Pos = x;
        f.Markers = group;
        QStringList names;
        for (const TMarkerData* m : group) names << markertext::ShortName(m->Name);
        f.Label = names.join(QStringLiteral(" \u2022 "));
        f.LabelWidth = in.TextWidth ? in.TextWidth(f.Label) : int(f.Label.size()) * 6;
        const int w = f.LabelWidth;
        int row = 0;
        while (row < int(rowEnd.size()) && rowEnd[size_t(row)] >= x) ++row;
        if (row == int(rowEnd.size())) {
            rowEnd.push_back(alongStart);
            rowBoxes.emplace_back();
        }
        // The label normally ends just before its line, but starts later when the row is filled up
        // to there. With x = 200 and w = 50 it starts at 144, or at 170 if the row's end is 170.
        int box = std::max(rowEnd[size_t(row)], x - w - 6);
        if (box + w > alongEnd - 8) {
            // Too close to the plot's end, the label moves back and may now meet boxes already
            // placed, so the row is searched again by real spans. With alongEnd = 500, w = 60, x =
            // 480 and a row filled to 450, the start moves from 450 to 432, and that row is
            // refused if its last box ends at 450.
            box = std::max(alongEnd - 8 - w, x - w - 6);
            row = 0;
            while (row < int(rowBoxes.size()) && overlaps(rowBoxes[size_t(row)], box, box + w + 8)) ++row;
            if (row == int(rowBoxes.size())) {
                rowEnd.push_back(alongStart);
                rowBoxes.emplace_back();
            }
        }
        rowBoxes[size_t(row)].push_back({box, box + w + 8});
        // A pushed-back box can lie before the row's last one, so the end may only grow.
        rowEnd[size_t(row)] = std::max(rowEnd[size_t(row)], box + w + 8);
        f.Row = row;
        f.BoxStart = box;
        flags.push_back(std::move(f));
    }

    // 5. The bar shrinks to its rows.
    const int across = std::min(acrossMax, rowHeight * int(rowEnd.size()));
    TChartRect bar = in.Plot;
    if (vertical) bar.Left = in.Plot.Right - across;
    else bar.Bottom = in.Plot.Top + across;
    for (TExChartMarker& f : flags) {
        // Each row keeps 2 pixels free on either side of its box: with a text height of 12 a row
        // takes 20 pixels, and row 1 has its box at 22..38. On vertical charts the rows count from
        // the right edge leftwards.
        const int c0 = f.Row * rowHeight + 2, c1 = c0 + in.TextHeight + 4;
        if (vertical) f.Box = TChartRect{bar.Right - c1, f.BoxStart, bar.Right - c0, f.BoxStart + f.LabelWidth + 4};
        else f.Box = TChartRect{f.BoxStart, bar.Top + c0, f.BoxStart + f.LabelWidth + 4, bar.Top + c1};
    }
    return bar;
}

TChartRect TExChartMarkerList::Layout(TExChart& chart, const TChartRect& plot)
{
    m_flags.clear();
    // Cleared before the early return, so a hidden or empty list leaves nothing to draw or hover.
    m_bar = {};
    if (!Visible || m_markers.empty()) return {};
    const QFontMetrics fm(chart.Font());
    TMarkerFlagInput in;
    in.Direction = chart.Direction();
    in.Plot = plot;
    in.Window = chart.Window;
    in.PixelsPerMs = chart.PixelsPerMs;
    in.AxisStart = chart.TimeToPixel(chart.Window.Begin());
    in.TextHeight = chart.TextHeight > 0 ? chart.TextHeight : fm.height();
    in.SizePercent = Size;
    in.TextWidth = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    m_bar = LayoutMarkerFlags(in, m_markers, m_flags);
    if (m_hovered >= int(m_flags.size())) m_hovered = -1;
    // The hovered flag is found again at the same point after a new layout.
    if (m_hovered >= 0) {
        // The old index may now belong to another flag, since a new scale or window regroups the
        // markers; only the point is reliable.
        m_hovered = -1;
        for (int i = 0; i < int(m_flags.size()); ++i)
            if (m_flags[size_t(i)].Box.Contains(m_hoverPoint)) m_hovered = i;
    }
    for (int i = 0; i < int(m_flags.size()); ++i) m_flags[size_t(i)].Hovered = i == m_hovered;
    return m_bar;
}

QStringList TExChartMarkerList::HintLines(const TExChartMarker& flag)
{
    QStringList lines;
    // A flag without markers starts as false, which keeps front() below from being called on an
    // empty list.
    bool oneDay = !flag.Markers.empty();
    for (const TMarkerData* m : flag.Markers)
        if (charttime::DayNumber(m->Begin) != charttime::DayNumber(flag.Markers.front()->Begin)) oneDay = false;
    lines << (oneDay ? charttime::Format(QStringLiteral("dd/mm/yyyy"), flag.Markers.front()->Begin) : QString());
    for (const TMarkerData* m : flag.Markers) {
        const QString when = charttime::Format(oneDay ? QStringLiteral("hh:nn:ss") : QStringLiteral("dd/mm/yyyy hh:nn:ss"), m->Begin);
        lines << when + QStringLiteral("  ") + m->Name.trimmed();
    }
    return lines;
}

void TExChartMarkerList::Draw(TExChart& chart, QPainter& p)
{
    if (m_flags.empty()) return;
    const bool vertical = chart.Direction() == 1;
    const TChartRect& plot = chart.PlotRect;
    p.save();
    p.setFont(chart.Font());
    // Lines first, so the boxes cover their starts.
    for (const TExChartMarker& f : m_flags) {
        bool current = false;
        for (const TMarkerData* m : f.Markers) current = current || m == m_current;
        QPen pen;
        if (f.Hovered || current) pen = QPen(ToQColor(Colors.Value(TExChartMarkerListColors::MarkerPointer)), 1);
        else {
            // In opaque mode the gaps between the dashes are painted in MainBack. The mode is set
            // back after each line, or the label texts would get a filled background too.
            p.setBackground(ToQColor(chart.Colors.Value(TkxChartInteriorColors::MainBack)));
            p.setBackgroundMode(Qt::OpaqueMode);
            pen = QPen(ToQColor(chart.Colors.Value(TkxChartInteriorColors::MainGrid)), 1);
            pen.setDashPattern({1.0, 1.0});
            // The default square cap would lengthen each one-pixel dash and close the gaps.
            pen.setCapStyle(Qt::FlatCap);
        }
        p.setPen(pen);
        if (vertical) p.drawLine(f.Box.Left, f.Pos, plot.Left + 2, f.Pos);
        else p.drawLine(f.Pos, f.Box.Bottom, f.Pos, plot.Bottom - 2);
        p.setBackgroundMode(Qt::TransparentMode);
    }
    for (const TExChartMarker& f : m_flags) {
        // The hint is painted from the same corner and takes this box's place.
        if (f.Hovered) continue;
        const QRect box = f.Box.ToQRect();
        p.setPen(ToQColor(Colors.Value(TExChartMarkerListColors::MarkerFrame)));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the
        // reduction by 1; the fill then stays inside the frame.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.fillRect(box.adjusted(1, 1, -1, -1), ToQColor(Colors.Value(TExChartMarkerListColors::MarkerBack)));
        p.setPen(ToQColor(Colors.Value(TExChartMarkerListColors::MarkerText)));
        if (vertical) {
            p.save();
            // After the turn the text runs upwards from the box's lower left corner, so the box's
            // height becomes the text's length and its width the text's height.
            p.translate(box.left() + 2, box.bottom() - 2);
            p.rotate(-90);
            p.drawText(QRect(0, 0, box.height() - 4, box.width() - 4), Qt::AlignLeft | Qt::AlignVCenter, f.Label);
            p.restore();
        } else {
            p.drawText(box.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter, f.Label);
        }
    }
    // The hint of the hovered flag, beside it.
    if (m_hovered >= 0 && m_hovered < int(m_flags.size())) {
        const TExChartMarker& f = m_flags[size_t(m_hovered)];
        const QStringList lines = HintLines(f);
        const QFontMetrics fm(chart.Font());
        int w = 0;
        for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
        const int icon = fm.height();
        const int h = fm.height() * int(lines.size()) + 8;
        // The text starts at icon + 10, so 6 pixels remain to the right of the longest line.
        w += icon + 16;
        QRect r(f.Box.Left, f.Box.Top, w, h);
        if (r.right() >= chart.Width()) r.moveRight(chart.Width() - 2);
        if (r.bottom() >= chart.Height()) r.moveBottom(chart.Height() - 2);
        p.fillRect(r, ToQColor(Colors.Value(TExChartMarkerListColors::MarkerSelect)));
        p.setPen(ToQColor(Colors.Value(TExChartMarkerListColors::MarkerFrame)));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The information picture: a small circled "i".
        const QRect ir(r.left() + 4, r.top() + 4, icon - 2, icon - 2);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(0x42, 0x85, 0xF4));
        p.setPen(Qt::NoPen);
        p.drawEllipse(ir);
        p.setPen(Qt::white);
        p.drawText(ir, Qt::AlignCenter, QStringLiteral("i"));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ToQColor(Colors.Value(TExChartMarkerListColors::MarkerText)));
        int y = r.top() + 4;
        for (const QString& l : lines) {
            p.drawText(QRect(r.left() + icon + 10, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += fm.height();
        }
    }
    p.restore();
}

// Only marks the flag and repaints nothing itself. A point outside the bar clears the hover.
void TExChartMarkerList::Hover(TExChart& chart, const QPoint& point)
{
    m_hoverPoint = point;
    m_hovered = -1;
    if (m_bar.Contains(point))
        for (int i = 0; i < int(m_flags.size()); ++i)
            if (m_flags[size_t(i)].Box.Contains(point)) m_hovered = i;
    for (int i = 0; i < int(m_flags.size()); ++i) m_flags[size_t(i)].Hovered = i == m_hovered;
}
