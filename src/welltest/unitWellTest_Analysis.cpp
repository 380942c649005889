/*
 * Turns the samples of one test period into a log-spaced curve, its logarithmic derivative and the
 * answers read off both. The reducer keeps sums per time bin rather than samples; the analysis
 * takes the bin means, settles the test's direction, builds the points and differentiates them
 * before it looks for wellbore storage and then for a flat derivative. Both spans are index ranges
 * into the points of the same result, so they mean nothing once those points are cut or reordered.
 * The text functions format a finished result and compute nothing new about the test.
 */
#include "unitWellTest_Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace welltest {

namespace {
constexpr double kMsPerHour = 3600000.0;

// Least squares y = a + b·x; false when x does not vary.
bool FitLine(const std::vector<double>& x, const std::vector<double>& y, double* a, double* b)
{
    const size_t n = x.size();
    if (n < 2) return false;
    double sx = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    // Working with deviations from the means gives the slope directly, and the intercept follows
    // because the fitted line passes through the mean point. For (0,1), (1,3), (2,5) the means are
    // 1 and 3, sxx = 2 and sxy = 4, so b = 2 and a = 1.
    const double mx = sx / double(n), my = sy / double(n);
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (sxx <= 0) return false;
    *b = sxy / sxx;
    *a = my - *b * mx;
    return true;
}

// Needs valid indexes and positive x. The ends are given in Δt but the length in log cycles of x,
// and the two scales differ under Agarwal's time; x from 0.5 h to 5 h is one cycle.
TSpan MakeSpan(const std::vector<TPoint>& points, int first, int last)
{
    TSpan s;
    s.first = first;
    s.last = last;
    s.beginHours = points[size_t(first)].dtHours;
    s.endHours = points[size_t(last)].dtHours;
    s.cycles = std::log10(points[size_t(last)].xHours / points[size_t(first)].xHours);
    return s;
}
}  // namespace

QString KindName(TTestKind kind)
{
    switch (kind) {
    case TTestKind::Buildup: return QStringLiteral("buildup");
    case TTestKind::Drawdown: return QStringLiteral("drawdown");
    case TTestKind::Auto: break;
    }
    return QStringLiteral("auto");
}

std::optional<TTestKind> KindByName(const QString& name)
{
    // Compares with what KindName returns, so the spelling lives in one place; an unknown name
    // gives nullopt, not Auto.
    for (TTestKind k : {TTestKind::Auto, TTestKind::Buildup, TTestKind::Drawdown})
        if (name.compare(KindName(k), Qt::CaseInsensitive) == 0) return k;
    return std::nullopt;
}

QString KindText(TTestKind kind)
{
    switch (kind) {
    case TTestKind::Buildup: return QStringLiteral("КВД (восстановление давления)");
    case TTestKind::Drawdown: return QStringLiteral("КПД (падение давления)");
    case TTestKind::Auto: break;
    }
    return QString();
}

// ---- reduction ----

TReducer::TReducer(std::int64_t beginMs, std::int64_t endMs, int pointsPerCycle)
    : m_begin(beginMs), m_end(endMs), m_perCycle(std::clamp(pointsPerCycle, 1, 1000))
{
}

void TReducer::Add(std::int64_t timeMs, double pressure)
{
    // One NaN or infinity would spoil the sums of its whole bin.
    if (!std::isfinite(pressure)) return;
    if (timeMs <= m_begin) {
        // Samples may come in any order, so the latest time is kept; at equal times the one added
        // last wins.
        if (!m_before || timeMs >= m_before->first) m_before = {timeMs, pressure};
        return;
    }
    if (timeMs > m_end) return;
    if (!m_after || timeMs < m_after->first) m_after = {timeMs, pressure};
    const double dt = double(timeMs - m_begin) / kMsPerHour;
    m_lastDt = std::max(m_lastDt, dt);
    // The time is past the begin here, so dt > 0 and the logarithm exists. With 20 bins per cycle,
    // 2 h gives 0.301 · 20 = 6.02, bin 6. Floor rather than truncation matters below 1 h: -0.5
    // must go to bin -1, or the bins on both sides of 1 h would merge into bin 0.
    const int bin = int(std::floor(std::log10(dt) * m_perCycle));
    TSum& s = m_bins[bin];
    s.dt += dt;
    s.p += pressure;
    ++s.n;
    ++m_count;
}

std::optional<double> TReducer::StartPressure() const
{
    if (m_before) return m_before->second;
    if (m_after) return m_after->second;
    return std::nullopt;
}

std::vector<TReducer::TBin> TReducer::Bins() const
{
    std::vector<TBin> out;
    out.reserve(m_bins.size());
    for (auto it = m_bins.begin(); it != m_bins.end(); ++it) {
        // A copy, because the tail may be added to it while the stored sums stay as they are, so
        // more samples can still be added afterwards.
        TSum s = it->second;
        // The period's end cuts its last bin short: when it covers less than half a bin (at the
        // worst one sample), it joins the bin before it, so one noisy sample does not make the
        // derivative's last point.
        const auto next = std::next(it);
        // Applies to the last two bins, and only when they are neighbours; after a gap the last
        // bin stays on its own. With 20 bins per cycle, bin 6 starts at lg Δt = 0.30 (about 2.0
        // h): data ending at 2.05 h cover 0.012 of a cycle, under the half bin of 0.025, and join
        // bin 5, while data ending at 2.2 h cover 0.042 and keep bin 6.
        if (next != m_bins.end() && std::next(next) == m_bins.end() && next->first == it->first + 1 &&
            std::log10(m_lastDt) - double(next->first) / m_perCycle < 0.5 / m_perCycle) {
            // Adding sums, not means, keeps each sample's weight equal in the merged point.
            s.dt += next->second.dt;
            s.p += next->second.p;
            s.n += next->second.n;
            out.push_back({s.dt / s.n, s.p / s.n, s.n});
            break;
        }
        out.push_back({s.dt / s.n, s.p / s.n, s.n});
    }
    return out;
}

// ---- derivative and spans ----

void BourdetDerivative(std::vector<TPoint>& points, double smoothing)
{
    const int n = int(points.size());
    // The window comes in log10 cycles but distances are taken in ln x, hence the factor: 0.1
    // cycle is about 0.23. The points must have positive, strictly ascending x, or the divisions
    // below break down.
    const double window = smoothing * std::log(10.0);
    std::vector<double> lx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) lx[size_t(i)] = std::log(points[size_t(i)].xHours);
    for (int i = 0; i < n; ++i) {
        TPoint& p = points[size_t(i)];
        int left = -1, right = -1;
        // Searching outwards from the point makes the first hit the nearest one. The 1e-9 slack
        // lets a neighbour spaced exactly one window away count despite rounding.
        for (int j = i - 1; j >= 0; --j)
            if (lx[size_t(i)] - lx[size_t(j)] >= window * (1 - 1e-9)) {
                left = j;
                break;
            }
        for (int k = i + 1; k < n; ++k)
            if (lx[size_t(k)] - lx[size_t(i)] >= window * (1 - 1e-9)) {
                right = k;
                break;
            }
        // Near an end the window shrinks to the end point rather than become one-sided.
        if (left < 0 && right >= 0 && i > 0) left = 0;
        // Each side is widened only if the other side found its neighbour, so an inner point with
        // none on either side gets no derivative.
        if (right < 0 && left >= 0 && i < n - 1) right = n - 1;
        p.hasDerivative = left >= 0 || right >= 0;
        if (left >= 0 && right >= 0) {
            const double x1 = lx[size_t(i)] - lx[size_t(left)], x2 = lx[size_t(right)] - lx[size_t(i)];
            const double d1 = (p.dp - points[size_t(left)].dp) / x1, d2 = (points[size_t(right)].dp - p.dp) / x2;
            // Each slope is weighted by the other side's distance, so the nearer neighbour counts
            // more, which is exact for a parabola in ln x. With x1 = 1, x2 = 3, d1 = 2 and d2 = 6
            // the result is (2 · 3 + 6 · 1) / 4 = 3.
            p.derivative = (d1 * x2 + d2 * x1) / (x1 + x2);
        } else if (left >= 0) {
            p.derivative = (p.dp - points[size_t(left)].dp) / (lx[size_t(i)] - lx[size_t(left)]);
        } else if (right >= 0) {
            p.derivative = (points[size_t(right)].dp - p.dp) / (lx[size_t(right)] - lx[size_t(i)]);
        } else {
            p.derivative = 0;
        }
    }
}

TSpan FlatSpan(const std::vector<TPoint>& points, double tolerance, double minCycles)
{
    const int n = int(points.size());
    TSpan best;
    // A zero or negative derivative ends a span; it also keeps nhi + nlo positive in the tolerance
    // test.
    auto usable = [&](int i) { return points[size_t(i)].hasDerivative && points[size_t(i)].derivative > 0; };
    for (int i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        double lo = points[size_t(i)].derivative, hi = lo;
        int last = i;
        for (int j = i + 1; j < n && usable(j); ++j) {
            const double d = points[size_t(j)].derivative;
            const double nlo = std::min(lo, d), nhi = std::max(hi, d);
            // Half the spread is compared with a share of the middle, both doubled. At tolerance
            // 0.05, values from 10 to 11 pass (1 against 1.05), but 10 to 11.1 do not (1.1 against
            // 1.055).
            if (nhi - nlo > tolerance * (nhi + nlo)) break;  // outside ±tolerance of the mid value
            lo = nlo;
            hi = nhi;
            last = j;
        }
        if (last == i) continue;
        const TSpan s = MakeSpan(points, i, last);
        // Among equal spans the later one: radial flow follows wellbore storage.
        if (s.cycles + 1e-9 >= minCycles && (!best.Valid() || s.cycles >= best.cycles - 1e-9)) best = s;
    }
    return best;
}

// ---- the analysis ----

TResult Analyse(const TReducer& reduced, const TOptions& options)
{
    TResult r;
    r.tpHours = options.tpHours;
    r.smoothing = options.smoothing;
    r.samples = reduced.SampleCount();
    if (reduced.EndMs() <= reduced.BeginMs()) {
        r.code = welltestcode::kBadPeriod;
        return r;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(options.smoothing > 0 && options.smoothing <= 1)) {
        r.code = welltestcode::kBadSmoothing;
        return r;
    }
    if (!(options.tpHours >= 0) || !std::isfinite(options.tpHours)) {
        r.code = welltestcode::kBadTp;
        return r;
    }
    const std::vector<TReducer::TBin> bins = reduced.Bins();
    const std::optional<double> p0 = reduced.StartPressure();
    // Samples at or before the begin give a start pressure but no bin, so both must be checked.
    if (bins.empty() || !p0) {
        r.code = welltestcode::kNoData;
        return r;
    }
    r.startPressure = *p0;
    r.endPressure = bins.back().pressure;
    r.reachHours = reduced.LastHours();

    r.kind = options.kind;
    if (r.kind == TTestKind::Auto) {
        // The direction the pressure went by the end of the period (its last tenth of a log cycle,
        // so one noisy sample does not decide).
        const double lastLog = std::log10(bins.back().dtHours);
        double sum = 0;
        int count = 0;
        // Weighting by samples turns the bin means back into one mean over the samples. The last
        // bin always meets the limit, so count is not zero here.
        for (auto it = bins.rbegin(); it != bins.rend() && std::log10(it->dtHours) >= lastLog - 0.1; ++it) {
            sum += (it->pressure - *p0) * it->samples;
            count += it->samples;
        }
        const double change = count ? sum / count : 0;
        // Tested only when the kind is detected; a kind given in the options goes on even with a
        // constant pressure.
        if (change == 0) {
            r.code = welltestcode::kNoChange;
            return r;
        }
        r.kind = change > 0 ? TTestKind::Buildup : TTestKind::Drawdown;
        r.kindDetected = true;
    }
    // Makes Δp positive in the test's direction, so one set of steps serves both kinds; the same
    // sign turns Δp back into pressure for the line below.
    const double sign = r.kind == TTestKind::Buildup ? 1.0 : -1.0;
    r.agarwal = r.kind == TTestKind::Buildup && options.tpHours > 0;

    r.points.reserve(bins.size());
    for (const TReducer::TBin& b : bins) {
        TPoint p;
        p.dtHours = b.dtHours;
        // Agarwal's time grows with Δt but stays below tp: with tp = 10 h, Δt = 10 h gives 5 h and
        // Δt = 90 h gives 9 h. The points therefore keep their order.
        p.xHours = r.agarwal ? options.tpHours * b.dtHours / (options.tpHours + b.dtHours) : b.dtHours;
        p.pressure = b.pressure;
        p.dp = sign * (b.pressure - *p0);
        p.samples = b.samples;
        r.points.push_back(p);
    }
    BourdetDerivative(r.points, options.smoothing);

    // Wellbore storage: from the first point that moved, as long as Δp rises with a unit slope on
    // log-log axes (its local slope, taken as the derivative is, is exact for Δp ∝ x whatever the
    // spacing of the sparse first points, where the derivative's own differences are not).
    int storageBegin = -1, storageEnd = -1;
    {
        std::vector<TPoint> logs;
        std::vector<int> index;
        for (int i = 0; i < int(r.points.size()); ++i) {
            const TPoint& p = r.points[size_t(i)];
            // The logarithm needs a positive Δp. Leading points without one are skipped and a
            // later one ends the stretch, so the collected indexes are consecutive.
            if (p.dp <= 0) {
                if (logs.empty()) continue;  // not moved yet
                break;
            }
            TPoint l = p;
            l.dp = std::log(p.dp);
            logs.push_back(l);
            index.push_back(i);
        }
        BourdetDerivative(logs, options.smoothing);
        for (size_t j = 0; j < logs.size(); ++j) {
            // The first failing point ends the search, so a unit slope that begins later is not
            // taken for storage. With the default tolerance, slopes from 0.9 to 1.1 pass.
            if (!logs[j].hasDerivative || std::abs(logs[j].derivative - 1) > options.unitSlopeTolerance) break;
            if (storageBegin < 0) storageBegin = index[j];
            storageEnd = index[j];
        }
    }
    if (storageBegin >= 0 && storageEnd > storageBegin) {
        std::vector<double> lx, ly;
        for (int i = storageBegin; i <= storageEnd; ++i) {
            lx.push_back(std::log10(r.points[size_t(i)].xHours));
            ly.push_back(std::log10(r.points[size_t(i)].dp));
        }
        double a = 0, b = 0;
        if (FitLine(lx, ly, &a, &b)) {
            r.unitSlope = MakeSpan(r.points, storageBegin, storageEnd);
            r.unitSlopeValue = b;
        }
    }

    r.radial = FlatSpan(r.points, options.flatTolerance, options.flatMinCycles);
    if (r.radial.Valid()) {
        std::vector<double> lx, dp, derivative;
        // The derivatives get their own vector because they are sorted below, while lx and dp must
        // stay paired for the fit.
        for (int i = r.radial.first; i <= r.radial.last; ++i) {
            const TPoint& p = r.points[size_t(i)];
            derivative.push_back(p.derivative);
            lx.push_back(std::log10(p.xHours));
            dp.push_back(p.dp);
        }
        // The median: neither the way into radial flow nor a noisy point moves it.
        std::sort(derivative.begin(), derivative.end());
        const size_t n = derivative.size();
        r.plateau = n % 2 ? derivative[n / 2] : (derivative[n / 2 - 1] + derivative[n / 2]) / 2;
        double a = 0, m = 0;
        if (FitLine(lx, dp, &a, &m)) {
            // This slope is per log10 cycle but the derivative is per unit of ln x, so on a
            // perfect line m = ln 10 · plateau: a plateau of 0.5 goes with m of about 1.15. It
            // comes from Δp, so a steady drawdown also gives a positive m.
            r.semilogSlope = m;
            // lg x is zero at 1 h, so the intercept is Δp there: with p0 = 100 and a = 3, a
            // build-up gives 103 and a drawdown 97.
            r.lineAt1h = *p0 + sign * a;
            // Agarwal's time tends to tp as Δt grows without limit, so p* is the line read at x =
            // tp.
            if (r.agarwal) r.pStar = *p0 + sign * (a + m * std::log10(options.tpHours));
        }
    }
    return r;
}

// ---- texts ----

QString Number(double value, int significant)
{
    if (!std::isfinite(value)) return QStringLiteral("—");
    if (value == 0) return QStringLiteral("0");
    // The magnitude of the value as rounded, so 99.96 becomes "100", not "100.0".
    const double rounded = QString::number(value, 'g', std::max(1, significant)).toDouble();
    const int magnitude = int(std::floor(std::log10(std::abs(rounded))));
    // 0.01234 at three digits has magnitude -2 and gets 4 decimals, "0.0123". For 1234 the count
    // would be -1; the clamp makes it 0 and the whole part is printed in full.
    const int decimals = std::clamp(significant - 1 - magnitude, 0, 12);
    return QString::number(value, 'f', decimals);
}

QString RadialText(const TResult& r)
{
    if (r.radial.Valid()) return QStringLiteral("Радиальный режим: с Δt = %1 ч").arg(Number(r.radial.beginHours));
    return QStringLiteral("Радиальный режим: не достигнут (данные до Δt = %1 ч)").arg(Number(r.reachHours));
}

QString UnitSlopeText(const TResult& r)
{
    if (r.unitSlope.Valid())
        return QStringLiteral("Влияние ствола скважины: до Δt = %1 ч (наклон %2)")
            .arg(Number(r.unitSlope.endHours), Number(r.unitSlopeValue));
    return QStringLiteral("Влияние ствола скважины: не выделено");
}

QString SemilogText(const TResult& r, const QString& pressureUnit)
{
    if (!r.radial.Valid()) return QStringLiteral("Полулогарифмическая прямая: нет радиального режима");
    const QString m = QStringLiteral("m = %1 %2/цикл").arg(Number(r.semilogSlope), pressureUnit);
    // pStar is set only with Agarwal's time, so its presence picks Horner over MDH. Passing the
    // arguments in one call keeps a "%" sequence inside the unit from being replaced.
    if (r.pStar) return QStringLiteral("Прямая Хорнера: %1, p* = %2 %3").arg(m, Number(*r.pStar, 6), pressureUnit);
    return QStringLiteral("Прямая MDH: %1, p(Δt = 1 ч) = %2 %3").arg(m, Number(r.lineAt1h, 6), pressureUnit);
}

QString PlateauText(const TResult& r, const QString& pressureUnit)
{
    if (!r.radial.Valid()) return QString();
    const QString u = pressureUnit.isEmpty() ? QString() : QLatin1Char(' ') + pressureUnit;
    return QStringLiteral("Производная на плато: %1%2 (до Δt = %3 ч, %4 цикла)")
        .arg(Number(r.plateau), u, Number(r.radial.endHours), Number(r.radial.cycles, 2));
}

QStringList AnswerLines(const TResult& r, const QString& pressureUnit)
{
    const QString u = pressureUnit.isEmpty() ? QString() : QLatin1Char(' ') + pressureUnit;
    QStringList lines;
    lines << KindText(r.kind) + (r.kindDetected ? QStringLiteral(", определено по данным") : QString());
    lines << QStringLiteral("p(Δt = 0) = %1%2, в конце %3%2").arg(Number(r.startPressure, 6), u, Number(r.endPressure, 6));
    if (r.agarwal) lines << QStringLiteral("Время Агарвала Δtₑ, tp = %1 ч").arg(Number(r.tpHours));
    lines << UnitSlopeText(r) << RadialText(r);
    // Without radial flow PlateauText is empty and would add a blank line.
    if (r.radial.Valid()) lines << PlateauText(r, pressureUnit);
    lines << SemilogText(r, pressureUnit);
    return lines;
}

}  // namespace welltest
