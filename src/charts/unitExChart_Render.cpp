// Drawing of the chart: the time axis, the section frames and grids, the value scales and the
// sensor lines. The vertical chart is the horizontal one with the axes exchanged: "along" means
// along the time direction (x on horizontal charts), "across" the value direction.
#include "unitExChart.h"

#include "unitExChart_Axis.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int clampPixel(double v)
{
    if (!(v > -1e9)) return -1000000000;
    if (v > 1e9) return 1000000000;
    return int(std::llround(v));
}

// A line or a point given along/across, turned into image coordinates.
struct TAxes {
    int direction;
    QPoint pt(int along, int across) const { return direction == 0 ? QPoint(along, across) : QPoint(across, along); }
    QLine line(int a1, int c1, int a2, int c2) const { return QLine(pt(a1, c1), pt(a2, c2)); }
};

QPen dottedPen(TColorRef color)
{
    QPen pen(ToQColor(color), 1);
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

}  // namespace

void TExChart::Render()
{
    if (!m_bitmap || m_bitmap->isNull()) return;
    QPainter p(m_bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(m_font);
    p.setClipRect(0, 0, m_width, m_height);
    if (m_opaque) p.fillRect(0, 0, m_width, m_height, ToQColor(Colors.Value(TkxChartInteriorColors::MainBack)));
    Layout();
    for (int i = 0; i < Sections.Count(); ++i) Sections.Item(i)->Drawn = false;
    drawSections(p);
    drawAxis(p);
    if (m_showScales) drawScales(p);
    drawSensorLines(p);
    if (m_markers) m_markers->Draw(*this, p);
}

void TExChart::drawGridAcross(QPainter& p, int pos, bool skipAxisStart)
{
    (void)p;
    if (skipAxisStart && pos == axisStart()) return;
    m_gridAcross.push_back(pos);
}

// The grid lines the axis asked for, in one batch.
void TExChart::flushGridAcross(QPainter& p)
{
    if (m_gridAcross.empty()) return;
    if (Grid == GridMode::Direct && writeGridAcross(p)) {
        m_gridAcross.clear();
        return;
    }
    const TAxes ax{m_direction};
    std::vector<QLine> lines;
    lines.reserve(m_gridAcross.size() * size_t(std::max(1, Sections.Count())));
    for (int i = 0; i < Sections.Count(); ++i) {
        const TExChartSection* sec = Sections.Item(i);
        if (!sec->ShowGrid || sec->Rect.IsEmpty()) continue;
        for (int pos : m_gridAcross) {
            if (m_direction == 0) lines.push_back(ax.line(pos, sec->Rect.Top, pos, sec->Rect.Bottom - 1));
            else lines.push_back(ax.line(pos, sec->Rect.Left, pos, sec->Rect.Right - 1));
        }
    }
    m_gridAcross.clear();
    p.save();
    p.setPen(dottedPen(Colors.Value(TkxChartInteriorColors::MainGrid)));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(ToQColor(Colors.Value(TkxChartInteriorColors::MainBack)));
    p.drawLines(lines.data(), int(lines.size()));
    p.restore();
}

// The same dotted lines written into the image's rows: an hourly axis over months asks for a line
// every 3-4 px, and a dotted pen then costs more than the rest of the frame. The pen's pixels are
// kept exactly: a line from a to b (b excluded, as the pen leaves the end pixel of a flat-capped
// line) has the grid colour on the even pixels counted from a and MainBack on the odd ones. False
// (nothing written) when the image or the painter is not one this can write into safely.
bool TExChart::writeGridAcross(QPainter& p)
{
    QImage* img = m_bitmap;
    if (!img || p.device() != img || !img->isDetached()) return false;
    const QImage::Format format = img->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (!p.transform().isIdentity() || p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QRect clip = (p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : img->rect()) & img->rect();
    if (clip.isEmpty()) return true;
    const QRgb dot = ToQColor(Colors.Value(TkxChartInteriorColors::MainGrid)).rgba() | 0xFF000000u;
    const QRgb gap = ToQColor(Colors.Value(TkxChartInteriorColors::MainBack)).rgba() | 0xFF000000u;

    // Positions along the time direction inside the clip.
    const int alongLow = m_direction == 0 ? clip.left() : clip.top();
    const int alongHigh = m_direction == 0 ? clip.right() : clip.bottom();
    std::vector<int> at;
    at.reserve(m_gridAcross.size());
    for (int pos : m_gridAcross)
        if (pos >= alongLow && pos <= alongHigh) at.push_back(pos);
    if (at.empty()) return true;

    for (int i = 0; i < Sections.Count(); ++i) {
        const TExChartSection* sec = Sections.Item(i);
        if (!sec->ShowGrid || sec->Rect.IsEmpty()) continue;
        if (m_direction == 0) {
            // Vertical lines: each row gets one colour at every position.
            const int from = sec->Rect.Top;
            const int to = sec->Rect.Bottom - 2;  // the last pixel of the line is left out
            for (int y = std::max(from, clip.top()); y <= std::min(to, clip.bottom()); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
                const QRgb c = (y - from) & 1 ? gap : dot;
                for (int x : at) row[x] = c;
            }
        } else {
            // Horizontal lines: each one a row of alternating pixels.
            const int from = sec->Rect.Left;
            const int to = std::min(sec->Rect.Right - 2, clip.right());
            const int start = std::max(from, clip.left());
            for (int y : at) {
                QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
                for (int x = start; x <= to; ++x) row[x] = (x - from) & 1 ? gap : dot;
            }
        }
    }
    return true;
}

void TExChart::drawAxis(QPainter& p)
{
    TExChartAxisTime& a = AxisTime;
    a.Marks.clear();
    const TAxes ax{m_direction};
    // The band's edge next to the plot, where the axis line runs and the ticks start; ticks grow
    // away from the plot.
    const int edge = m_direction == 0 ? a.AxisRect.Top : a.AxisRect.Right - 1;
    const int out = m_direction == 0 ? 1 : -1;
    auto tickLine = [&](int pos, const TExChartAxisTicks& t) {
        p.setPen(QPen(ToQColor(t.Color), 1));
        p.drawLine(ax.line(pos, edge, pos, edge + out * (t.Size - 1)));
    };

    p.setPen(QPen(ToQColor(Colors.Value(TkxChartInteriorColors::MainAxis)), 1));
    p.drawLine(ax.line(axisStart(), edge, axisEnd() - 1, edge));

    const TChartTime begin = Window.Begin();
    const TChartTime end = Window.End();
    const TExChartAxisTicks& mt = a.MainTicks;
    const TExChartAxisTicks& st = a.SubTicks;
    const int last = axisEnd() - 1;
    // Ticks on round multiples of the step (an hourly step ticks on the hour), spread to a round
    // multiple of it where steps would come closer than the 4 px a tick needs (it is drawn only
    // more than 3 px after the previous one); sub-ticks likewise, when they divide the main stride.
    const TChartTime stride = chartaxis::RoundStride(mt.Step, PixelsPerMs, 4.0);
    TChartTime subStride = 0;
    if (mt.Visible && st.Visible && mt.Step > 0 && st.Step > 0 && stride == mt.Step) {
        subStride = chartaxis::RoundStride(st.Step, PixelsPerMs, 4.0);
        if (subStride >= stride || stride % subStride != 0) subStride = 0;
    }
    int prevTick = -1000000;
    auto mainTick = [&](TChartTime t, int pos) {
        tickLine(pos, mt);
        a.Marks.push_back({t, pos, 0, {}});
        prevTick = pos;
        if (mt.Visible) drawGridAcross(p, pos, false);
    };
    const bool any = begin < end && axisStart() <= last;
    // The axis start next to the scales always has its tick; a step of 0 draws only that one.
    if (any && m_showScales) mainTick(begin, axisStart());
    else if (any && mt.Visible && mt.Step <= 0) mainTick(begin, axisStart());

    if (any && stride > 0) {
        // From the round time before the window, for the sub-ticks ahead of the first tick.
        const TChartTime first = chartaxis::FirstOnStride(begin, stride);
        for (TChartTime t = first > begin ? first - stride : first; t < end; t += stride) {
            if (t >= begin) {
                const int pos = TimeToPixel(t);
                if (pos > last) break;
                if (!(t == begin && m_showScales) && mt.Visible && pos > prevTick + 3) mainTick(t, pos);
            }
            if (subStride <= 0) continue;
            int lastSub = prevTick;
            bool drawn = false;
            for (TChartTime ts = t + subStride; ts < t + stride && ts < end; ts += subStride) {
                if (ts < begin) continue;
                const int sp = TimeToPixel(ts);
                if (sp > last) break;
                if (sp >= prevTick + 4) {
                    tickLine(sp, st);
                    a.Marks.push_back({ts, sp, 1, {}});
                    drawGridAcross(p, sp, true);
                    prevTick = sp;
                    lastSub = sp;
                    drawn = true;
                }
            }
            if (drawn) prevTick = lastSub - 4;
        }
    }
    drawAxisLabels(p, stride);
    flushGridAcross(p);
}

// Time labels and, on the first label and the first of each new day, date labels: on round
// multiples of the tick stride far enough apart for their texts, each kept whole inside the band
// (shifted in at the ends, or left out), the first always drawn where it fits. A window that no
// such time falls into is labelled at its start.
void TExChart::drawAxisLabels(QPainter& p, TChartTime tickStride)
{
    TExChartAxisTime& a = AxisTime;
    const TChartRect& r = a.AxisRect;
    const TChartTime begin = Window.Begin();
    const TChartTime end = Window.End();
    const int last = axisEnd() - 1;
    if ((!a.ShowTime && !a.ShowDate) || !(begin < end) || axisStart() > last) return;
    const int th = TextHeight;
    p.setFont(m_font);
    p.setPen(ToQColor(Colors.Value(TkxChartInteriorColors::MainText)));
    // Label widths by text: an hourly axis has 24 time texts and one date text a day, and
    // measuring (shaping) a text costs far more than formatting it.
    const QFontMetrics fm(m_font);
    QHash<QString, int> widths;
    auto widthOf = [&](const QString& text) {
        if (const auto it = widths.constFind(text); it != widths.cend()) return it.value();
        const int w = fm.horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    };

    // Room a label needs along the axis: the spacing rules below let a label of width w follow
    // the previous one 1.5 w on; on vertical charts a time (and date) block and half a line.
    double room = 0;
    if (m_direction == 0) {
        charttime::TLabelTexts timeProbe(chartaxis::LabelMask(a.MaskTime, tickStride, chartaxis::FirstOnStride(begin, tickStride)));
        int w = 0;
        for (TChartTime t : {begin, end}) {
            if (a.ShowTime) w = std::max(w, widthOf(timeProbe.Text(t)));
            if (a.ShowDate) w = std::max(w, widthOf(charttime::Format(a.MaskDate, t)));
        }
        room = 1.5 * w + 2;
    } else {
        room = th * ((a.ShowTime ? 1 : 0) + (a.ShowDate ? 1 : 0)) + th / 2 + 1;
    }
    const TChartTime stride = tickStride > 0 ? chartaxis::RoundStride(tickStride, PixelsPerMs, room) : 0;
    TChartTime first = stride > 0 ? chartaxis::FirstOnStride(begin, stride) : begin;
    const bool alone = stride <= 0 || first >= end || TimeToPixel(first) > last;
    if (alone) first = begin;
    charttime::TLabelTexts timeTexts(chartaxis::LabelMask(a.MaskTime, alone ? 0 : stride, first));
    charttime::TLabelTexts dateTexts(a.MaskDate);

    bool firstTimeLabel = true, firstDateLabel = true;
    int timeLabelEnd = 0, dateLabelEnd = 0, timeLabelWidth = 0, dateLabelWidth = 0;
    std::int64_t dateDay = 0;
    // When the first label falls on a later day, the window's first day keeps its date at the
    // axis start, where it fits before that label's.
    if (a.ShowDate && !alone && charttime::DayNumber(first) != charttime::DayNumber(begin)) {
        const QString text = dateTexts.Text(begin);
        const int firstPos = TimeToPixel(first);
        if (m_direction == 0) {
            const int w = widthOf(text);
            const int next = widthOf(dateTexts.Text(first));
            if (r.Left + w + next / 2 <= firstPos - next / 2 && w <= r.Width()) {
                p.drawText(QRect(r.Left, r.Top + 10 + (a.ShowTime ? th : 0), w + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
                a.Marks.push_back({begin, r.Left, 3, text});
                dateLabelEnd = r.Left + w;
                dateLabelWidth = w;
                dateDay = charttime::DayNumber(begin);
                firstDateLabel = false;
            }
        } else if (r.Top + th + th / 2 <= firstPos - th / 2 && th <= r.Height()) {
            const int right = r.Right - 1 - std::max(a.MainTicks.Size, a.SubTicks.Size) - 2;
            p.drawText(QRect(r.Left, r.Top, right - r.Left, th), Qt::AlignRight | Qt::AlignTop, text);
            a.Marks.push_back({begin, r.Top, 3, text});
            timeLabelEnd = dateLabelEnd = r.Top + th;
            dateDay = charttime::DayNumber(begin);
            firstDateLabel = false;
        }
    }
    for (TChartTime t = first; t < end; t += stride) {
        const int pos = TimeToPixel(t);
        if (pos > last) break;
        if (m_direction == 0) {
            const int labelTop = r.Top + 10;
            // A label of width w is drawn only when it starts at or after the previous end + w/2;
            // labels of one mask are never narrower than half the first one, so closer ones need
            // no formatting at all.
            if (a.ShowTime && (firstTimeLabel || pos >= timeLabelEnd + timeLabelWidth / 2)) {
                const QString text = timeTexts.Text(t);
                const int w = widthOf(text);
                const std::optional<int> x = chartaxis::PlaceLabel(pos, w, r.Left, r.Right);
                if (x && (firstTimeLabel || *x >= timeLabelEnd + w / 2)) {
                    p.drawText(QRect(*x, labelTop, w + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
                    a.Marks.push_back({t, *x, 2, text});
                    timeLabelEnd = *x + w;
                    if (firstTimeLabel) timeLabelWidth = w;
                    firstTimeLabel = false;
                }
            }
            if (a.ShowDate && (firstDateLabel || (charttime::DayNumber(t) != dateDay && pos >= dateLabelEnd + dateLabelWidth / 2))) {
                const QString text = dateTexts.Text(t);
                const int w = widthOf(text);
                const std::optional<int> x = chartaxis::PlaceLabel(pos, w, r.Left, r.Right);
                if (x && (firstDateLabel || *x >= dateLabelEnd + w / 2)) {
                    p.drawText(QRect(*x, labelTop + (a.ShowTime ? th : 0), w + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
                    a.Marks.push_back({t, *x, 3, text});
                    dateLabelEnd = *x + w;
                    if (firstDateLabel) dateLabelWidth = w;
                    dateDay = charttime::DayNumber(t);
                    firstDateLabel = false;
                }
            }
        } else {
            // Vertical: the labels stand left of the ticks, the date under its time; both spacing
            // memories cover the whole block so that a date never runs into the next time.
            const int right = r.Right - 1 - std::max(a.MainTicks.Size, a.SubTicks.Size) - 2;
            const bool wantDate = a.ShowDate && (firstDateLabel || charttime::DayNumber(t) != dateDay);
            const int block = th * ((a.ShowTime ? 1 : 0) + (wantDate ? 1 : 0));
            // The time centred on the tick, the block kept inside the band.
            const std::optional<int> top = chartaxis::PlaceLabel(pos - th / 2 + block / 2, block, r.Top, r.Bottom);
            if (block > 0 && top) {
                const int y = *top;
                int blockEnd = y;
                if (a.ShowTime && (firstTimeLabel || y >= timeLabelEnd + th / 2)) {
                    const QString text = timeTexts.Text(t);
                    p.drawText(QRect(r.Left, y, right - r.Left, th), Qt::AlignRight | Qt::AlignTop, text);
                    a.Marks.push_back({t, y, 2, text});
                    blockEnd = y + th;
                    timeLabelEnd = blockEnd;
                    firstTimeLabel = false;
                }
                if (wantDate) {
                    const int dy = a.ShowTime ? std::max(blockEnd, y) : y;
                    if (firstDateLabel || dy >= dateLabelEnd + th / 2) {
                        const QString text = dateTexts.Text(t);
                        p.drawText(QRect(r.Left, dy, right - r.Left, th), Qt::AlignRight | Qt::AlignTop, text);
                        a.Marks.push_back({t, dy, 3, text});
                        dateLabelEnd = dy + th;
                        timeLabelEnd = std::max(timeLabelEnd, dateLabelEnd);
                        dateDay = charttime::DayNumber(t);
                        firstDateLabel = false;
                    }
                }
            }
        }
        if (alone) break;
    }
}

void TExChart::drawSections(QPainter& p)
{
    const TAxes ax{m_direction};
    for (int i = 0; i < Sections.Count(); ++i) {
        TExChartSection* sec = Sections.Item(i);
        const TChartRect& r = sec->Rect;
        if (r.IsEmpty()) continue;
        p.setPen(QPen(ToQColor(Colors.Value(TkxChartInteriorColors::MainAxis)), 1));
        if (m_direction == 0) {
            p.drawLine(r.Left, r.Top, r.Left, r.Bottom - 1);
            p.drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
        } else {
            p.drawLine(r.Left, r.Top, r.Right - 1, r.Top);
            p.drawLine(r.Left, r.Top, r.Left, r.Bottom - 1);
        }
        if (sec->ShowGrid) {
            const int n = std::max(1, sec->StepGrid);
            const int size = (m_direction == 0 ? r.Height() : r.Width()) - 10;
            const int step = size / n;
            p.save();
            p.setPen(dottedPen(Colors.Value(TkxChartInteriorColors::MainGrid)));
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(ToQColor(Colors.Value(TkxChartInteriorColors::MainBack)));
            for (int k = 0; k <= n; ++k) {
                if (m_direction == 0) {
                    const int y = r.Bottom - 5 - k * step;
                    p.drawLine(r.Left + 1, y, r.Right - 1, y);
                } else {
                    const int x = r.Left + 5 + k * step;
                    p.drawLine(x, r.Top + 1, x, r.Bottom - 1);
                }
            }
            p.restore();
        }
        sec->Drawn = true;
        (void)ax;
    }
}

void TExChart::drawScales(QPainter& p)
{
    p.save();
    p.setFont(m_scaleFont);
    const QFontMetrics fm(m_scaleFont);
    const int sth = fm.height();
    for (int k = 0; k < Sensors.Count(); ++k) {
        const TExChartSensor* s = Sensors.Item(k);
        const TExChartSection* sec = Sections.Find(s->SectionID);
        if (!s->Visible() || !sec || s->LabelRect.IsEmpty()) continue;
        const TChartRect& lr = s->LabelRect;
        const TChartRect dr = s->DrawRect(m_direction);
        const QColor color = ToQColor(s->Color);
        p.setPen(QPen(color, 1));
        const int n = std::max(1, sec->StepGrid);
        const double low = s->Limits.Low, high = s->Limits.High;

        // Along the column: from the low end (bottom, or left on vertical charts) to the high end.
        const int c0 = m_direction == 0 ? dr.Bottom : dr.Left;
        const int len = m_direction == 0 ? s->DrawHeight : s->DrawWidth;
        auto posOf = [&](int i) { return m_direction == 0 ? c0 - int(std::lround(double(i) * len / n)) : c0 + int(std::lround(double(i) * len / n)); };

        // The line with its end ticks and inner ticks, on the edge next to the section.
        if (m_direction == 0) {
            const int x = lr.Right - 1;
            p.drawLine(x, posOf(n), x, posOf(0));
            for (int i = 0; i <= n; ++i) p.drawLine(x - (i == 0 || i == n ? 4 : 3), posOf(i), x, posOf(i));
        } else {
            const int y = lr.Bottom - 1;
            p.drawLine(posOf(0), y, posOf(n), y);
            for (int i = 0; i <= n; ++i) p.drawLine(posOf(i), y - (i == 0 || i == n ? 4 : 3), posOf(i), y);
        }

        // Text along the column (rotated on horizontal charts), centred at `centre`, taking the
        // extent [from, to) that later texts must not overlap.
        struct Span { int from, to; };
        std::vector<Span> used;
        auto place = [&](const QString& text, int centre, bool force, int clampLow, int clampHigh) {
            const int w = fm.horizontalAdvance(text);
            int from = centre - w / 2;
            from = std::max(from, clampLow);
            if (from + w > clampHigh) from = clampHigh - w;
            const Span sp{from, from + w};
            if (!force)
                for (const Span& u : used)
                    if (sp.from < u.to + 2 && u.from < sp.to + 2) return;
            used.push_back(sp);
            if (m_direction == 0) {
                // Reads upwards: the text's start is at the bottom of its extent.
                p.save();
                p.translate(lr.Left, sp.to);
                p.rotate(-90);
                p.drawText(QRect(0, 0, w + 1, sth), Qt::AlignLeft | Qt::AlignTop, text);
                p.restore();
            } else {
                p.drawText(QRect(sp.from, lr.Top, w + 1, sth), Qt::AlignLeft | Qt::AlignTop, text);
            }
        };
        const int lo = m_direction == 0 ? lr.Top : lr.Left;
        const int hi = m_direction == 0 ? lr.Bottom : lr.Right;

        if (sec->ShowName && s->Has(sensorflag::ShowName)) {
            QString caption = s->Caption;
            if (sec->ShowUOM && s->Has(sensorflag::ShowUOM) && !s->UOM.isEmpty()) caption += QStringLiteral(" (") + s->UOM + QLatin1Char(')');
            caption = fm.elidedText(caption, Qt::ElideRight, std::max(0, hi - lo));
            place(caption, (lo + hi) / 2, true, lo, hi);
        }
        // The low and high values at the ends, then the inner ones where they fit.
        const QStringList texts = chartformat::ScaleLabels(low, high, n, s->ScaleConvert);
        auto valueText = [&](int i) { return texts[i]; };
        if (m_direction == 0) {
            place(valueText(0), posOf(0) - fm.horizontalAdvance(valueText(0)) / 2, false, lo, hi);
            place(valueText(n), posOf(n) + fm.horizontalAdvance(valueText(n)) / 2, false, lo, hi);
        } else {
            place(valueText(0), posOf(0) + fm.horizontalAdvance(valueText(0)) / 2, false, lo, hi);
            place(valueText(n), posOf(n) - fm.horizontalAdvance(valueText(n)) / 2, false, lo, hi);
        }
        for (int i = 1; i < n; ++i) place(valueText(i), posOf(i), false, lo, hi);
    }
    p.restore();
}

void TExChart::drawSensorLines(QPainter& p)
{
    // Raw codes first, physical values over them: a raw code's line has the shape of the value it
    // is converted to and would otherwise cover it.
    for (const bool calibrated : {false, true})
        for (int k = 0; k < Sensors.Count(); ++k) {
            const TExChartSensor& s = *Sensors.Item(k);
            if (s.Has(sensorflag::Calibrated) != calibrated) continue;
            // A series whose points all hold one value (High = Low) is drawn too: flat, across the
            // middle of its area, so that recorded data never leaves its section empty.
            if (!s.Visible() || s.PointCount() == 0) continue;
            if (s.Rect.IsEmpty()) continue;
            if (Lines == LineMode::PerPoint) drawSensorPerPoint(p, s);
            else drawSensor(p, s);
        }
}

namespace {

// What both ways of drawing a sensor share: the mapping of times and values to pixels and the
// batches of lines and point squares.
struct TLineContext {
    const TExChartSensor& s;
    TAxes ax;
    int start;          // first pixel along (the time start edge)
    int last;           // last pixel along (the far edge)
    int acrossLow;      // across: pixel of the range's low end
    int acrossMin, acrossMax;
    double scale;
    TChartTime begin;
    double ppm;
    bool selected;
    std::vector<QLine> lines;
    std::vector<QPoint> points;

    int along(TChartTime t) const { return start + clampPixel(double(t - begin) * ppm); }
    int across(double value) const
    {
        const int d = clampPixel(s.DrawConvert.Apply(value - s.Limits.Low) * scale);
        const int c = ax.direction == 0 ? acrossLow - d : acrossLow + d;
        return std::clamp(c, acrossMin, acrossMax);
    }
    void line(int a1, int c1, int a2, int c2)
    {
        lines.push_back(ax.line(a1, c1, a2, c2));
        if (selected) {
            // Selected lines are three pixels thick: one more line on each side across.
            lines.push_back(ax.line(a1, c1 - 1, a2, c2 - 1));
            lines.push_back(ax.line(a1, c1 + 1, a2, c2 + 1));
        }
    }
};

TLineContext makeContext(const TExChartSensor& s, int direction, TChartTime begin, double ppm)
{
    const TChartRect dr = s.DrawRect(direction);
    const int size = direction == 0 ? s.DrawHeight : s.DrawWidth;
    TLineContext c{s, TAxes{direction}, 0, 0, 0, 0, 0, 0.0, begin, ppm, s.Selected(), {}, {}};
    const double range = s.Limits.High - s.Limits.Low;
    c.scale = range != 0.0 ? size / range : 0.0;
    const int flat = range != 0.0 ? 0 : size / 2;  // one value only: the middle of the area
    if (direction == 0) {
        c.start = dr.Left;
        c.last = dr.Right - 1;
        c.acrossLow = dr.Bottom - flat;
        c.acrossMin = dr.Top;
        c.acrossMax = dr.Bottom;
    } else {
        c.start = dr.Top;
        c.last = dr.Bottom - 1;
        c.acrossLow = dr.Left + flat;
        c.acrossMin = dr.Left;
        c.acrossMax = dr.Right;
    }
    return c;
}

void flush(QPainter& p, TLineContext& c, TColorRef lineColor)
{
    if (!c.lines.empty()) {
        p.setPen(QPen(ToQColor(lineColor), 1));
        p.drawLines(c.lines.data(), int(c.lines.size()));
    }
    if (!c.points.empty()) {
        const int half = c.selected ? 2 : 1;
        const QColor pc = ToQColor(c.s.PointColor);
        for (const QPoint& pt : c.points) p.fillRect(pt.x() - half, pt.y() - half, 2 * half + 1, 2 * half + 1, pc);
    }
}

}  // namespace

// Point by point: each point's pixel; a line from the previous one when the column moved on, or
// when only the value moved and the column is at neither edge.
void TExChart::drawSensorPerPoint(QPainter& p, const TExChartSensor& s)
{
    if ((m_direction == 0 ? s.DrawHeight : s.DrawWidth) <= 0) return;
    TLineContext c = makeContext(s, m_direction, Window.Begin(), PixelsPerMs);
    const auto& times = s.Times();
    const auto& values = s.Values();
    const bool showPoint = s.Has(sensorflag::ShowPoint);
    bool have = false;
    int pa = 0, pc = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        int a = c.along(times[i]);
        if (a > c.last) break;
        a = std::max(a, c.start);
        const int v = c.across(values[i]);
        if (have) {
            if (a != pa) c.line(pa, pc, a, v);
            else if (v != pc && a != c.start && a != c.last) c.line(pa, pc, a, v);
        }
        if (showPoint && a != c.start) c.points.push_back(c.ax.pt(a, v));
        pa = a;
        pc = v;
        have = true;
    }
    flush(p, c, s.Selected() ? Colors.Value(TkxChartInteriorColors::SensorSelect) : s.Color);
}

// From the per-column reduction: in each pixel column only the first, the last, the smallest and
// the largest point matter. The line into the column ends at its first point, the column itself is
// one stroke from the smallest to the largest value, and the line out starts at its last point:
// the same pixels as drawing every point, for the cost of the columns.
void TExChart::drawSensor(QPainter& p, const TExChartSensor& s)
{
    if ((m_direction == 0 ? s.DrawHeight : s.DrawWidth) <= 0) return;
    TLineContext c = makeContext(s, m_direction, Window.Begin(), PixelsPerMs);
    const auto& times = s.Times();
    const auto& values = s.Values();
    const bool showPoint = s.Has(sensorflag::ShowPoint);

    // The first point past the start edge; every earlier point sits on the edge.
    qsizetype idx = qsizetype(std::partition_point(times.begin(), times.end(),
                                                   [&](TChartTime t) { return c.along(t) <= c.start; }) -
                              times.begin());
    // Point squares: every point when there are few enough to tell apart, else the four points of
    // each column that the line passes through.
    const qsizetype endIdx = qsizetype(std::partition_point(times.begin() + idx, times.end(),
                                                            [&](TChartTime t) { return c.along(t) <= c.last; }) -
                                       times.begin());
    const bool everyPoint = showPoint && endIdx - idx <= 4 * qsizetype(c.last - c.start + 1);

    bool have = idx > 0;
    int pa = c.start, pc = have ? c.across(values[size_t(idx - 1)]) : 0;
    qsizetype perColumn = 1;  // points in the previous column
    while (idx < endIdx) {
        const int a = c.along(times[size_t(idx)]);
        // The end of this column: the first point past pixel a. With millions of points the
        // search is a chain of cache misses, so it starts where the previous column's point count
        // says (exact for evenly sampled data, a few probes otherwise) and gallops from there up
        // or down before the final binary search.
        auto inColumn = [&](qsizetype i) { return c.along(times[size_t(i)]) <= a; };
        const qsizetype hint = std::clamp(idx + perColumn, idx + 1, endIdx);
        qsizetype lo = idx + 1, hi = endIdx;  // the end lies in [lo, hi]
        if (hint < endIdx && inColumn(hint)) {
            lo = hint + 1;
            for (qsizetype step = 1;; step *= 2) {
                const qsizetype probe = lo - 1 + step;
                if (probe >= endIdx) break;
                if (!inColumn(probe)) {
                    hi = probe;
                    break;
                }
                lo = probe + 1;
            }
        } else {
            hi = hint;
            for (qsizetype step = 1;; step *= 2) {
                const qsizetype probe = hi - step;
                if (probe <= idx) break;
                if (inColumn(probe)) {
                    lo = probe + 1;
                    break;
                }
                hi = probe;
            }
        }
        const qsizetype j = qsizetype(std::partition_point(times.begin() + lo, times.begin() + hi,
                                                           [&](TChartTime t) { return c.along(t) <= a; }) -
                                      times.begin());
        perColumn = j - idx;
        const int first = c.across(values[size_t(idx)]);
        const int lastV = c.across(values[size_t(j - 1)]);
        if (have) c.line(pa, pc, a, first);
        if (j - idx > 1 && a != c.last) {
            double mn, mx;
            s.RangeMinMax(idx, j, &mn, &mx);
            const int v1 = c.across(mn), v2 = c.across(mx);
            if (v1 != v2) c.line(a, std::min(v1, v2), a, std::max(v1, v2));
            if (showPoint && !everyPoint) {
                c.points.push_back(c.ax.pt(a, v1));
                c.points.push_back(c.ax.pt(a, v2));
            }
        }
        if (showPoint) {
            if (everyPoint) {
                for (qsizetype i = idx; i < j; ++i) c.points.push_back(c.ax.pt(a, c.across(values[size_t(i)])));
            } else {
                c.points.push_back(c.ax.pt(a, first));
                c.points.push_back(c.ax.pt(a, lastV));
            }
        }
        pa = a;
        pc = lastV;
        have = true;
        idx = j;
    }
    flush(p, c, s.Selected() ? Colors.Value(TkxChartInteriorColors::SensorSelect) : s.Color);
}
