/*
 * Turns a finished analysis into pictures: a log-log plot, a semi-log plot and a page that holds
 * both beneath the answers. Each plot first scans the points for its ranges, rounds them to whole
 * decades or even ticks, derives the frame from the font's line height, and then paints grid,
 * labels, title, guides and data in that order, later layers covering earlier ones. The image
 * functions wrap the same drawing code through PlotImage, so a picture depends on the rectangle it
 * is given and not on the kind of device. Painter state is shared along the way, so the drawing
 * functions save it on entry and restore it on exit.
 */
#include "unitWellTest_Plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace welltest {

// Rounds the range outwards to whole powers of ten: 0.02 to 300 has logarithms of about -1.7 and
// 2.48 and gives decades -2 to 3. The bounds may come in either order.
TDecades DecadesOf(double lo, double hi)
{
    TDecades d;
    // Written as !(lo > 0) so that NaN is refused together with zero and negatives; the default
    // decades 0 to 1 come back then.
    if (!(lo > 0) || !(hi > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return d;
    if (hi < lo) std::swap(lo, hi);
    // The 1e-9 absorbs rounding in log10, so a bound that is a power of ten does not pull in an
    // extra decade.
    d.first = int(std::floor(std::log10(lo) + 1e-9));
    d.last = int(std::ceil(std::log10(hi) - 1e-9));
    // Keeps at least one decade, because the axis mappings divide by last - first. With lo = hi =
    // 10 both ends come out as 1, and last becomes 2.
    if (d.last <= d.first) d.last = d.first + 1;
    return d;
}

QString DecadeLabel(int k)
{
    if (k >= 0 && k <= 4) return QString::number(std::pow(10.0, k), 'f', 0);
    // For a negative k, -k decimals are just enough to reach the single non-zero digit.
    if (k < 0 && k >= -4) return QString::number(std::pow(10.0, k), 'f', -k);
    return QStringLiteral("1e%1").arg(k);
}

namespace {

// Splits a 0xRRGGBB constant into its bytes: 0xD03020 gives red 208, green 48, blue 32.
QColor Rgb(unsigned rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }

// Maps log10 of values onto the plot's rectangle.
struct TMap {
    QRectF r;
    TDecades x, y;
    // Needs v > 0, and last must differ from first. With decades 0 to 4, v = 100 lands at (2 - 0)
    // / 4, the middle of the width. Values beyond the decades map outside the rectangle, so
    // callers that draw them rely on clipping.
    double X(double v) const { return r.left() + (std::log10(v) - x.first) / (x.last - x.first) * r.width(); }
    // Subtracted from the bottom because painter coordinates grow downwards.
    double Y(double v) const { return r.bottom() - (std::log10(v) - y.first) / (y.last - y.first) * r.height(); }
};

// What both plots start with: antialiasing, a white area, a font sized to the area; its metrics.
QFontMetricsF PreparePlot(QPainter& painter, const QRectF& area)
{
    // Changes the painter's hints and font without saving them, so the caller must have called
    // save() first. Margins and symbol sizes follow from this font, which makes the whole plot
    // scale with the area: 650 high gives 13 pixels, and 10 is the floor.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, int(area.height() / 50)));
    painter.setFont(font);
    return QFontMetricsF(font);
}

}  // namespace

void DrawLogLog(QPainter& painter, const QRectF& area, const TResult& result, const QString& unit)
{
    painter.save();
    const QFontMetricsF fm = PreparePlot(painter, area);
    const QFont font = painter.font();
    const double line = fm.height();

    // Ranges: every positive Δp and derivative; the values axis at most seven decades deep, so
    // the noise of the first samples does not squeeze the curves.
    double xlo = std::numeric_limits<double>::max(), xhi = 0, ylo = std::numeric_limits<double>::max(), yhi = 0;
    for (const TPoint& p : result.points) {
        // A point without a positive time has no place on a logarithmic axis; the drawing loops
        // below repeat this test.
        if (!(p.xHours > 0)) continue;
        xlo = std::min(xlo, p.xHours);
        xhi = std::max(xhi, p.xHours);
        // A missing derivative is passed as 0.0 and then dropped by the v > 0 test, so it cannot
        // affect the range.
        for (double v : {p.dp, p.hasDerivative ? p.derivative : 0.0})
            if (v > 0) {
                ylo = std::min(ylo, v);
                yhi = std::max(yhi, v);
            }
    }
    TMap map;
    // The maxima start at 0 and only positive values raise them, so a maximum still at 0 means
    // nothing was found and fixed decades keep the empty grid drawable.
    map.x = xhi > 0 ? DecadesOf(xlo, xhi) : TDecades{-3, 2};
    map.y = yhi > 0 ? DecadesOf(ylo, yhi) : TDecades{-3, 1};
    // Cuts from the small end only: decades -6 to 3 become -4 to 3. Since first stays below last,
    // the mapping's divisor remains positive.
    map.y.first = std::max(map.y.first, map.y.last - 7);
    // Room for the widest decade label, plus the rotated axis title and the gaps beside it. The
    // frame depends on these font metrics, so they must be known before the map gets its
    // rectangle.
    const double left = area.left() + fm.horizontalAdvance(QStringLiteral("0.0001")) + 2.5 * line;
    map.r = QRectF(QPointF(left, area.top() + 2.5 * line), QPointF(area.right() - 1.5 * line, area.bottom() - 3 * line));

    // Grid: decades solid, 2…9 light.
    const QPen decadePen(QColor(170, 170, 170), 1);
    const QPen minorPen(QColor(225, 225, 225), 1);
    // Stops before the last decade because the multiples 2 to 9 of 10^k lie between k and k + 1.
    // The light lines go first so that the decade lines are painted over them.
    for (int k = map.x.first; k < map.x.last; ++k)
        for (int m = 2; m <= 9; ++m) {
            painter.setPen(minorPen);
            const double x = map.X(m * std::pow(10.0, k));
            painter.drawLine(QPointF(x, map.r.top()), QPointF(x, map.r.bottom()));
        }
    for (int k = map.y.first; k < map.y.last; ++k)
        for (int m = 2; m <= 9; ++m) {
            painter.setPen(minorPen);
            const double y = map.Y(m * std::pow(10.0, k));
            painter.drawLine(QPointF(map.r.left(), y), QPointF(map.r.right(), y));
        }
    painter.setPen(decadePen);
    // Runs through the last decade inclusive, so both edges get a line. The lines overshoot the
    // frame by 0.3 of a text line and serve as tick marks.
    for (int k = map.x.first; k <= map.x.last; ++k) {
        const double x = map.X(std::pow(10.0, k));
        painter.drawLine(QPointF(x, map.r.top()), QPointF(x, map.r.bottom() + 0.3 * line));
    }
    for (int k = map.y.first; k <= map.y.last; ++k) {
        const double y = map.Y(std::pow(10.0, k));
        painter.drawLine(QPointF(map.r.left() - 0.3 * line, y), QPointF(map.r.right(), y));
    }
    painter.setPen(Qt::black);
    for (int k = map.x.first; k <= map.x.last; ++k) {
        const QString t = DecadeLabel(k);
        const double x = map.X(std::pow(10.0, k));
        painter.drawText(QRectF(x - 3 * line, map.r.bottom() + 0.4 * line, 6 * line, line), Qt::AlignCenter, t);
    }
    for (int k = map.y.first; k <= map.y.last; ++k) {
        const double y = map.Y(std::pow(10.0, k));
        painter.drawText(QRectF(area.left(), y - line / 2, map.r.left() - area.left() - 0.5 * line, line),
                         Qt::AlignRight | Qt::AlignVCenter, DecadeLabel(k));
    }
    painter.drawRect(map.r);
    const QString u = unit.isEmpty() ? QString() : QStringLiteral(", ") + unit;
    painter.drawText(QRectF(map.r.left(), map.r.bottom() + 1.5 * line, map.r.width(), line), Qt::AlignCenter,
                     result.agarwal ? QStringLiteral("Δtₑ, ч") : QStringLiteral("Δt, ч"));
    painter.save();
    // Moving the origin before rotating puts the pivot beside the middle of the frame. After the
    // turn by -90 degrees the text's x axis runs upwards, which is why the rectangle below is as
    // wide as the plot is high. The inner save and restore keep the rotation away from what
    // follows.
    painter.translate(area.left() + 0.2 * line, map.r.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-map.r.height() / 2, 0, map.r.height(), line), Qt::AlignCenter,
                     QStringLiteral("Δp, производная") + u);
    painter.restore();
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(area.left(), area.top() + 0.4 * line, area.width(), line), Qt::AlignCenter,
                     RadialText(result));
    painter.setFont(font);
    // From here on the guides and points may run past the axes, for example below the seven
    // decades kept above, and are cut at the frame.
    painter.setClipRect(map.r);

    // Guides: the unit slope through the start of wellbore storage (or the first point), the
    // radial flow's plateau from where it begins.
    const TPoint* first = nullptr;
    // Takes the first point in stored order with a positive time and pressure change, as both are
    // needed as logarithms. Without one no unit-slope guide is drawn.
    for (const TPoint& p : result.points)
        if (p.dp > 0 && p.xHours > 0) {
            first = &p;
            break;
        }
    QPen guide(QColor(40, 140, 60), 1.5, Qt::DashLine);
    if (first) {
        painter.setPen(guide);
        const double x0 = first->xHours, y0 = first->dp;
        const double x1 = std::pow(10.0, map.x.last);
        // On a unit slope the value grows in proportion to time: from 0.5 at 0.01 h the line
        // reaches 5000 at 100 h, four decades up over four decades across. Two ends are enough
        // because a power law is straight on these axes.
        painter.drawLine(QPointF(map.X(x0), map.Y(y0)), QPointF(map.X(x1), map.Y(y0 * x1 / x0)));
    }
    // Valid() must be checked before radial.first is used as an index into the points, and the
    // plateau must be positive to have a logarithm.
    if (result.radial.Valid() && result.plateau > 0) {
        QPen radial(QColor(120, 60, 160), 1.5, Qt::DashLine);
        painter.setPen(radial);
        const double y = map.Y(result.plateau);
        painter.drawLine(QPointF(map.r.left(), y), QPointF(map.r.right(), y));
        const double xb = map.X(result.points[size_t(result.radial.first)].xHours);
        painter.setPen(QPen(QColor(120, 60, 160), 1, Qt::DotLine));
        painter.drawLine(QPointF(xb, map.r.top()), QPointF(xb, map.r.bottom()));
    }

    // Curves: Δp as open circles, the derivative as filled ones.
    const double radius = std::max(2.0, line / 4);
    painter.setPen(QPen(Rgb(kDeltaPColor), 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const TPoint& p : result.points)
        if (p.dp > 0 && p.xHours > 0) painter.drawEllipse(QPointF(map.X(p.xHours), map.Y(p.dp)), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(kDerivativeColor));
    for (const TPoint& p : result.points)
        if (p.hasDerivative && p.derivative > 0 && p.xHours > 0)
            painter.drawEllipse(QPointF(map.X(p.xHours), map.Y(p.derivative)), radius, radius);

    // Legend.
    painter.setClipping(false);
    const QPointF at = map.r.topLeft() + QPointF(line, line);
    painter.fillRect(QRectF(at - QPointF(0.4 * line, 0.4 * line), QSizeF(11 * line, 4.4 * line)), QColor(255, 255, 255, 230));
    painter.setPen(QPen(Rgb(kDeltaPColor), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at + QPointF(0.5 * line, 0.5 * line), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(kDerivativeColor));
    painter.drawEllipse(at + QPointF(0.5 * line, 1.5 * line), radius, radius);
    painter.setPen(guide);
    painter.drawLine(at + QPointF(0, 2.5 * line), at + QPointF(line, 2.5 * line));
    painter.setPen(QPen(QColor(120, 60, 160), 1.5, Qt::DashLine));
    painter.drawLine(at + QPointF(0, 3.5 * line), at + QPointF(line, 3.5 * line));
    painter.setPen(Qt::black);
    // The order must match the four samples drawn above. Their centres sit at 0.5, 1.5, 2.5 and
    // 3.5 text lines, the middles of the text rows 0 to 3.
    const QStringList names{QStringLiteral("Δp"), QStringLiteral("Производная Бурде"), QStringLiteral("Единичный наклон"),
                            QStringLiteral("Радиальный режим")};
    for (int i = 0; i < names.size(); ++i)
        painter.drawText(QRectF(at + QPointF(1.5 * line, i * line), QSizeF(9 * line, line)), Qt::AlignLeft | Qt::AlignVCenter,
                         names[i]);
    painter.restore();
}

namespace {
// A white picture of at least the given smallest size with `draw` drawing over all of it.
template <typename Draw>
QImage PlotImage(int width, int height, Draw draw, int smallestWidth = 200, int smallestHeight = 150)
{
    // A request for 100 by 100 gives 200 by 150 with the default limits, and `draw` receives the
    // real size, not the requested one.
    QImage image(std::max(width, smallestWidth), std::max(height, smallestHeight), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, image.width(), image.height()));
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}
}  // namespace

QImage LogLogImage(const TResult& result, const QString& pressureUnit, int width, int height)
{
    return PlotImage(width, height, [&](QPainter& p, const QRectF& r) { DrawLogLog(p, r, result, pressureUnit); });
}

// Picks a step of 1, 2, 5 or 10 times a power of ten and widens the range to multiples of it. For
// 12.3 to 47.8 with 6 steps the raw step is about 5.9, so the step becomes 10 and the axis runs
// from 10 to 50 with no decimals. The count is a target: here only four steps result.
TLinearTicks LinearTicksOf(double lo, double hi, int count)
{
    TLinearTicks t;
    // The default axis, 0 to 1 in steps of 1, stands in for bounds that are NaN or infinite.
    if (!std::isfinite(lo) || !std::isfinite(hi)) return t;
    if (hi < lo) std::swap(lo, hi);
    double span = hi - lo;
    if (!(span > 0)) span = std::max(std::abs(lo) * 1e-3, 1e-6);  // one value: a small band around it
    const double raw = span / std::max(count, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // The raw step lies between 1 and 10 times the magnitude, so the factor 10 catches whatever 5
    // does not. The small tolerance lets a raw step that is a round number apart from rounding
    // error keep that number.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw * (1 - 1e-9)) {
            step = m * magnitude;
            break;
        }
    t.step = step;
    t.first = std::floor(lo / step + 1e-9) * step;
    // When both bounds are equal the end is lo + span: a lone 100 gets a band of 0.1, a step of
    // 0.02 and an axis from 100 to 100.1.
    t.last = std::ceil((hi > lo ? hi : lo + span) / step - 1e-9) * step;
    if (t.last <= t.first) t.last = t.first + step;
    // Decimals follow the step's leading digit: a step of 0.2 needs 1 and 0.02 needs 2, while
    // steps of 10 and more come out negative and are clamped to 0.
    t.decimals = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, 12);
    return t;
}

void DrawSemiLog(QPainter& painter, const QRectF& area, const TResult& result, const QString& unit)
{
    painter.save();
    const QFontMetricsF fm = PreparePlot(painter, area);
    const QFont font = painter.font();
    const double line = fm.height();

    // Horner with tp: x = (tp + Δt)/Δt = tp/Δtₑ, growing to the left, the line's p* at x = 1 on the
    // right edge. MDH otherwise: x = Δt growing to the right.
    const bool horner = result.agarwal && result.tpHours > 0;
    auto xOf = [&](const TPoint& p) { return horner ? result.tpHours / p.xHours : p.xHours; };
    // The pressure falls with time in a drawdown and rises otherwise, while the slope is applied
    // here as a magnitude with this sign.
    const double sign = result.kind == TTestKind::Drawdown ? -1.0 : 1.0;
    // The fitted line at x (lg of the derivative's time, Δtₑ or Δt, from 1 h).
    auto lineAt = [&](double x) {
        // Turns Horner time back into hours, since lg(tp/x) = lg Δtₑ. With tp = 100 h and x = 10
        // the time is 10 h, lg is 1, and the line stands one slope away from its value at 1 h.
        const double lg = horner ? std::log10(result.tpHours) - std::log10(x) : std::log10(x);
        return result.lineAt1h + sign * result.semilogSlope * lg;
    };
    const bool hasLine = result.radial.Valid();

    double xlo = std::numeric_limits<double>::max(), xhi = 0;
    double plo = std::numeric_limits<double>::max(), phi = -std::numeric_limits<double>::max();
    for (const TPoint& p : result.points) {
        const double x = xOf(p);
        // A time of zero gives an infinite Horner time, which the finiteness test drops; on the
        // plain Δt axis the same point fails x > 0.
        if (!(x > 0) || !std::isfinite(x)) continue;
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
        plo = std::min(plo, p.pressure);
        phi = std::max(phi, p.pressure);
    }
    // No usable point: the pressure bounds still hold their extreme starting values and must be
    // replaced before they reach the axis.
    if (xhi <= 0) {
        xlo = 0.01;
        xhi = 100;
        plo = phi = result.startPressure;
    }
    if (horner) xlo = std::min(xlo, 1.0);  // down to Horner time 1, where p* is read
    // The start pressure, and p* when there is a fitted line, widen the axis even if no sample
    // comes near them.
    plo = std::min(plo, result.startPressure);
    phi = std::max(phi, result.startPressure);
    if (hasLine && result.pStar) {
        plo = std::min(plo, *result.pStar);
        phi = std::max(phi, *result.pStar);
    }
    TDecades xd = DecadesOf(xlo, xhi);
    xd.first = std::max(xd.first, xd.last - 8);  // the first samples of a long test are not the story
    const TLinearTicks pt = LinearTicksOf(plo, phi);

    // Magnitudes are compared, so a minus sign is not measured; the extra digit added below leaves
    // some width to spare.
    const QString widest = QString::number(std::max(std::abs(pt.first), std::abs(pt.last)), 'f', pt.decimals);
    const double left = area.left() + fm.horizontalAdvance(widest + QStringLiteral("0")) + 2.5 * line;
    const QRectF r(QPointF(left, area.top() + 2.5 * line), QPointF(area.right() - 1.5 * line, area.bottom() - 3 * line));
    // f runs from 0 at the first decade to 1 at the last and is mirrored for Horner time. On
    // decades 0 to 4, x = 10 gives f = 0.25, a quarter of the width in from the right edge.
    auto X = [&](double x) {
        const double f = (std::log10(x) - xd.first) / (xd.last - xd.first);
        return horner ? r.right() - f * r.width() : r.left() + f * r.width();
    };
    auto Y = [&](double p) { return r.bottom() - (p - pt.first) / (pt.last - pt.first) * r.height(); };

    // Grid: time decades solid with 2…9 light; pressure ticks.
    const QPen decadePen(QColor(170, 170, 170), 1);
    const QPen minorPen(QColor(225, 225, 225), 1);
    painter.setPen(minorPen);
    for (int k = xd.first; k < xd.last; ++k)
        for (int m = 2; m <= 9; ++m) {
            const double x = X(m * std::pow(10.0, k));
            painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        }
    painter.setPen(decadePen);
    for (int k = xd.first; k <= xd.last; ++k) {
        const double x = X(std::pow(10.0, k));
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom() + 0.3 * line));
    }
    // Rounded, because the quotient of two doubles can fall just short of a whole number and
    // truncation would lose the last tick. Each tick is computed from its index, so errors do not
    // add up along the axis.
    const int ticks = int(std::llround((pt.last - pt.first) / pt.step));
    for (int i = 0; i <= ticks; ++i) {
        const double y = Y(pt.first + i * pt.step);
        painter.drawLine(QPointF(r.left() - 0.3 * line, y), QPointF(r.right(), y));
    }
    painter.setPen(Qt::black);
    for (int k = xd.first; k <= xd.last; ++k) {
        const double x = X(std::pow(10.0, k));
        painter.drawText(QRectF(x - 3 * line, r.bottom() + 0.4 * line, 6 * line, line), Qt::AlignCenter, DecadeLabel(k));
    }
    for (int i = 0; i <= ticks; ++i) {
        const double v = pt.first + i * pt.step;
        const double y = Y(v);
        painter.drawText(QRectF(area.left(), y - line / 2, r.left() - area.left() - 0.5 * line, line),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', pt.decimals));
    }
    painter.drawRect(r);
    painter.drawText(QRectF(r.left(), r.bottom() + 1.5 * line, r.width(), line), Qt::AlignCenter,
                     horner ? QStringLiteral("Время Хорнера (tp + Δt)/Δt") : QStringLiteral("Δt, ч"));
    painter.save();
    painter.translate(area.left() + 0.2 * line, r.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-r.height() / 2, 0, r.height(), line), Qt::AlignCenter,
                     QStringLiteral("Давление") + (unit.isEmpty() ? QString() : QStringLiteral(", ") + unit));
    painter.restore();
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(area.left(), area.top() + 0.4 * line, area.width(), line), Qt::AlignCenter,
                     SemilogText(result, unit));
    painter.setFont(font);
    painter.setClipRect(r);

    // The straight line over the whole axis, the radial span it was fitted on drawn solid.
    if (hasLine) {
        // The fit is linear in lg x and so is this axis, so joining the two ends draws it exactly.
        const double x0 = std::pow(10.0, xd.first), x1 = std::pow(10.0, xd.last);
        painter.setPen(QPen(Rgb(kLineColor), 1.5, Qt::DashLine));
        painter.drawLine(QPointF(X(x0), Y(lineAt(x0))), QPointF(X(x1), Y(lineAt(x1))));
        // Both indices point into result.points and are usable only because hasLine was checked.
        // On the Horner axis the earlier point a lies to the right in value and to the left on the
        // page.
        const double a = xOf(result.points[size_t(result.radial.first)]), b = xOf(result.points[size_t(result.radial.last)]);
        painter.setPen(QPen(Rgb(kLineColor), 3));
        painter.drawLine(QPointF(X(a), Y(lineAt(a))), QPointF(X(b), Y(lineAt(b))));
    }

    // The data: open circles.
    const double radius = std::max(2.0, line / 4);
    painter.setPen(QPen(Rgb(kPressureColor), 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const TPoint& p : result.points) {
        const double x = xOf(p);
        // The same test as in the range pass, so the points drawn are those the axes were sized
        // from, and X never sees a logarithm of zero.
        if (x > 0 && std::isfinite(x)) painter.drawEllipse(QPointF(X(x), Y(p.pressure)), radius, radius);
    }

    // p* at Horner time 1.
    if (hasLine && horner && result.pStar) {
        // Horner time 1 belongs at the right edge, where clipping would cut the enlarged dot in
        // half. Its label is right-aligned and ends half a text line to the left of the dot, above
        // it.
        painter.setClipping(false);
        const QPointF at(X(1.0), Y(*result.pStar));
        painter.setPen(QPen(Rgb(kLineColor), 1.5));
        painter.setBrush(Rgb(kLineColor));
        painter.drawEllipse(at, radius * 1.5, radius * 1.5);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at.x() - 12 * line, at.y() - 1.6 * line, 11.5 * line, line), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("p* = %1").arg(Number(*result.pStar, 6)));
    }
    painter.restore();
}

QImage SemiLogImage(const TResult& result, const QString& pressureUnit, int width, int height)
{
    return PlotImage(width, height, [&](QPainter& p, const QRectF& r) { DrawSemiLog(p, r, result, pressureUnit); });
}

void DrawAnalysisPage(QPainter& painter, const QRectF& area, const TResult& result, const QString& unit,
                      const QString& heading)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    // Sized from the whole page, so 900 high gives 18 pixels. The two plots choose their own
    // smaller font from the height left to them.
    font.setPixelSize(std::max(10, int(area.height() / 50)));
    painter.setFont(font);
    const double line = QFontMetricsF(font).height();
    // A running top edge: the heading and the answers push it down, and the plots get whatever
    // height remains. An empty heading takes no room.
    double y = area.top() + 0.5 * line;
    painter.setPen(Qt::black);
    if (!heading.isEmpty()) {
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRectF(area.left() + line, y, area.width() - 2 * line, line), Qt::AlignLeft | Qt::AlignVCenter, heading);
        painter.setFont(font);
        y += 1.5 * line;
    }
    // The answers in two columns, the plots below them.
    const QStringList lines = AnswerLines(result, unit);
    // Rounds up so that an odd count leaves the right column shorter: 7 answers give 4 rows, with
    // 0 to 3 on the left and 4 to 6 on the right. With no answers rows is 0, but the loop that
    // divides by it does not run.
    const int rows = int(lines.size() + 1) / 2;
    const double column = (area.width() - 2 * line) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        const double x = area.left() + line + (i / rows) * column;
        painter.drawText(QRectF(x, y + (i % rows) * 1.2 * line, column - line, line), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
    y += rows * 1.2 * line + 0.5 * line;
    const double half = area.width() / 2;
    DrawLogLog(painter, QRectF(area.left(), y, half, area.bottom() - y), result, unit);
    DrawSemiLog(painter, QRectF(area.left() + half, y, half, area.bottom() - y), result, unit);
    painter.restore();
}

QImage AnalysisPageImage(const TResult& result, const QString& pressureUnit, const QString& heading, int width, int height)
{
    // The larger minimum width leaves each of the two side-by-side plots at least 200 pixels.
    return PlotImage(
        width, height, [&](QPainter& p, const QRectF& r) { DrawAnalysisPage(p, r, result, pressureUnit, heading); }, 400, 300);
}

}  // namespace welltest
