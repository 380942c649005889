#pragma once
// The well-test quick look: a pressure build-up or drawdown of one period, reduced to a log-spaced
// set, its Bourdet derivative and the answers the operator needs on site (wellbore storage end,
// radial flow reached or not, the semi-log straight line). No GUI, no storage: samples in, values
// out, so the windows, the CLI and the tests share it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace welltest {

enum class TTestKind { Auto, Buildup, Drawdown };

QString KindName(TTestKind kind);                         // "buildup", "drawdown", "auto"
std::optional<TTestKind> KindByName(const QString& name); // the same names

struct TOptions {
    TTestKind kind = TTestKind::Auto;  // Auto: a rising pressure is a build-up, a falling one a drawdown
    double tpHours = 0;                // producing time before a build-up; 0: unknown (no Agarwal, no Horner)
    double smoothing = 0.1;            // Bourdet window L in log cycles
    int pointsPerCycle = 20;           // bins of the reduction per log cycle
    double flatTolerance = 0.05;       // the derivative stays within ±this share of its mid value
    double flatMinCycles = 0.5;        // ... over at least this many log cycles
    double unitSlopeTolerance = 0.1;   // derivative / Δp within 1 ± this: wellbore storage
};

// One point of the reduced set: the mean of its bin.
struct TPoint {
    double dtHours = 0;    // Δt from the period's start
    double xHours = 0;     // the time the derivative is taken against: Agarwal's Δtₑ with tp, else Δt
    double pressure = 0;   // mean pressure of the bin
    double dp = 0;         // Δp = the change from p(Δt = 0), positive in the test's direction
    double derivative = 0; // dΔp / d ln x; valid only when hasDerivative
    bool hasDerivative = false;
    int samples = 0;       // samples in the bin
};

// Collects the samples of one period, one at a time and in any order, into log-spaced bins, so a
// gauge's millions of 1 s samples never need to be held.
class TReducer {
public:
    TReducer(std::int64_t beginMs, std::int64_t endMs, int pointsPerCycle = 20);
    void Add(std::int64_t timeMs, double pressure);
    // p(Δt = 0): the last sample at or before the begin, else the first one after it.
    std::optional<double> StartPressure() const;
    std::int64_t BeginMs() const { return m_begin; }
    std::int64_t EndMs() const { return m_end; }
    qint64 SampleCount() const { return m_count; }
    double LastHours() const { return m_lastDt; }  // Δt of the latest sample: how far the data reach
    // The bins in time order: mean Δt (hours), mean pressure, samples.
    struct TBin {
        double dtHours = 0;
        double pressure = 0;
        int samples = 0;
    };
    std::vector<TBin> Bins() const;

private:
    struct TSum {
        double dt = 0, p = 0;
        int n = 0;
    };
    std::int64_t m_begin, m_end;
    int m_perCycle;
    std::map<int, TSum> m_bins;
    std::optional<std::pair<std::int64_t, double>> m_before;  // latest sample at or before the begin
    std::optional<std::pair<std::int64_t, double>> m_after;   // earliest sample after it
    qint64 m_count = 0;
    double m_lastDt = 0;  // the latest Δt seen (hours)
};

// A span of the reduced set, by point indexes [first, last].
struct TSpan {
    int first = -1, last = -1;
    double beginHours = 0, endHours = 0;  // Δt of its ends
    double cycles = 0;                    // its length in log cycles of x
    bool Valid() const { return first >= 0 && last >= first; }
};

struct TResult {
    int code = 0;                 // 0, or one of welltestcode::
    TTestKind kind = TTestKind::Auto;
    bool kindDetected = false;    // taken from the data, not given
    bool agarwal = false;         // x is Agarwal's equivalent time
    double tpHours = 0;
    double smoothing = 0.1;
    double startPressure = 0;     // p(Δt = 0)
    double endPressure = 0;       // pressure of the last point
    double reachHours = 0;        // Δt of the last point: how far the data reach
    qint64 samples = 0;
    std::vector<TPoint> points;

    TSpan unitSlope;              // wellbore storage from the first point that moved, when found
    double unitSlopeValue = 0;    // log-log slope of Δp over it (1 for pure storage)

    TSpan radial;                 // flat derivative span, when found
    double plateau = 0;           // median derivative over it (pressure unit)
    double semilogSlope = 0;      // m: pressure change per log cycle over the radial span
    // The straight line over the radial span, p = lineAt1h ± m·lg(x / 1 h) (+ rising, − falling):
    // the MDH line; with tp the Horner line, p* its pressure at (tp + Δt)/Δt = 1.
    double lineAt1h = 0;
    std::optional<double> pStar;
};

namespace welltestcode {
inline constexpr int kNoData = -1;         // no sample inside the period (or none after its start)
inline constexpr int kBadPeriod = -2;      // the end is not after the begin
inline constexpr int kNoChange = -3;       // the pressure never left p(Δt = 0): no direction
inline constexpr int kBadSmoothing = -4;   // L outside (0, 1]
inline constexpr int kBadTp = -5;          // tp negative or not a number
}  // namespace welltestcode

// The whole analysis of a reduced period.
TResult Analyse(const TReducer& reduced, const TOptions& options = {});

// Steps that make it, usable on their own.
// Bourdet derivative dy / d ln x with window L log cycles: the neighbours are the nearest points at
// least L away on each side; near an end, the end point when no point lies L away (the window
// shrinks), and at the end points themselves the one-sided difference.
void BourdetDerivative(std::vector<TPoint>& points, double smoothing);
// The longest span (in log cycles; the later one among equals) over which every derivative stays
// within ±tolerance of the span's mid value, when it covers at least minCycles.
TSpan FlatSpan(const std::vector<TPoint>& points, double tolerance, double minCycles);

// Texts for the operator.
QString Number(double value, int significant = 3);  // "0.0123", "12.3", "1230", no exponent
QString RadialText(const TResult& r);   // "Радиальный режим: с Δt = 1.23 ч" / "...: не достигнут (данные до Δt = 4.56 ч)"
QString UnitSlopeText(const TResult& r);
QString SemilogText(const TResult& r, const QString& pressureUnit);
QString KindText(TTestKind kind);       // "КВД" / "КПД"
QString PlateauText(const TResult& r, const QString& pressureUnit);  // "Производная на плато: …"; empty without radial flow
// Every answer of the analysis, one line each, as the analysis window and the report page show
// them: the kind, p(Δt = 0) and the last pressure, Agarwal's time, storage, radial flow, plateau,
// the semi-log line.
QStringList AnswerLines(const TResult& r, const QString& pressureUnit);

}  // namespace welltest
