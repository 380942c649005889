/*
 * Turns the gauge's coefficient pairs into a matrix and computes compensated pressure from it.
 * MergeChannel writes one channel's pairs into the shared Points rows and ends with Prepare, which
 * rebuilds Offset, the parameters and Matrix from those rows. Calculate works from these prepared
 * results: it picks a region with the lines in matrix row 0 and evaluates that region's
 * polynomial. Channel 0 has to be merged first, into an empty row list, because it appends rows
 * while the other channels fill rows by position. A failed Prepare leaves Matrix empty, and
 * Calculate then answers 0.
 */
#include "unitEmbedded_Calibrate_Vector.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kFirstCoefficientRow = 10;  // rows 0..4 hold the counts, rows 5..9 are not used
constexpr int kCountRows = 10;            // pairs carried as plain numbers

// Round half to even, kept inside the int range (the gauge's numbers are small; anything else
// is caught by the range checks).
long long roundedCount(double v)
{
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r > 2147483647.0) return 2147483647LL;
    if (r < -2147483648.0) return -2147483648LL;
    return static_cast<long long>(r);
}

// The high 32 bits of a coefficient, carried as a pair's value: the full unsigned range (a
// double with its sign bit set has a high word above 2^31 - 1); a negative value is taken as the
// signed form of the same word.
std::uint32_t highWord(double v)
{
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r >= 0.0) return r >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(r);
    // Signed and unsigned forms meet here: -1074790400 and 3220176896 both give 0xBFF00000, the
    // high word of -1.0.
    return r <= -2147483648.0 ? 0x80000000u : std::uint32_t(std::int32_t(r));
}

struct TPrepareFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws instead of clamping, so one bad count abandons the whole Prepare; both limits themselves
// are accepted.
int checkedParameter(const char* name, long long value, int minimum, int maximum)
{
    if (value < minimum)
        throw TPrepareFailure(QStringLiteral("%1 == %2. Minumum = %3").arg(name).arg(value).arg(minimum).toStdString());
    if (value > maximum)
        throw TPrepareFailure(QStringLiteral("%1 == %2. Maximum = %3").arg(name).arg(value).arg(maximum).toStdString());
    return int(value);
}

}  // namespace

void TCalibrateTableVector::MergeChannel(std::uint16_t localeUID, const TCalibratePointList& pairs)
{
    const int c = FindChannel(localeUID);
    // An unknown key drops its pairs and skips Prepare, so the earlier matrix stays in force.
    if (c < 0) return;
    if (c == 0) {
        for (int i = 0; i < pairs.Count(); ++i) Points.AddPoint(pairs.Item(i)->key, pairs.Item(i)->values[0]);
    } else {
        for (int j = 0; j < pairs.Count(); ++j) {
            const TCalibratePoint* pair = pairs.Item(j);
            TCalibratePoint* row = Points.Item(j);
            if (!row) row = Points.AddPoint(0, 0.0);
            double value;
            if (j < kCountRows) {
                value = double(pair->key);
            } else {
                const std::uint32_t high = highWord(pair->values[0]);
                // The key is cast to 32 unsigned bits first; a negative key would otherwise
                // sign-extend and fill the high word with ones.
                const std::uint64_t bits = (std::uint64_t(high) << 32) | std::uint32_t(pair->key);
                value = std::bit_cast<double>(bits);
            }
            row->values[size_t(c)] = value;
        }
    }
    // With only channel 0 merged the counts still read 0 and Prepare fails on COUNT_LINE; merging
    // channel 1 runs it again with the counts in place.
    Prepare();
}

void TCalibrateTableVector::Prepare()
{
    m_prepareError.clear();
    try {
        if (ChannelCount < 1) throw TPrepareFailure("ChannelCount == 0. Minumum = 1");
        Offset = double(Channels[0].Offset);
        const int scaled = int(std::min<std::uint32_t>(Channels[0].PointCount, std::uint32_t(Points.Count())));
        for (int r = 0; r < scaled; ++r) {
            TCalibratePoint* p = Points.Item(r);
            // Computed from the key, not from the old value, so repeated calls agree: key 5 gives
            // 5000 + 2147483648 = 2147488648.
            p->values[0] = double(p->key) * 1000.0 + 2147483648.0;
        }

        auto count = [this](int row) {
            const TCalibratePoint* p = Points.Item(row);
            return p ? roundedCount(p->values[1]) : 0LL;
        };
        COUNT_LINE = checkedParameter("COUNT_LINE", count(0), 2, 100);
        COUNT_POLY = checkedParameter("COUNT_POLY", count(1), 1, 100);
        SIZE_POLY = checkedParameter("SIZE_POLY", count(2), 4, 50);
        POWER_POLY_P = checkedParameter("POWER_POLY_P", count(3), 1, 4);
        POWER_POLY_PT = checkedParameter("POWER_POLY_PT", count(4), 1, 6);

        // Every coefficient the parameters promise must be there before any is read.
        const int needed = kFirstCoefficientRow + COUNT_LINE + COUNT_POLY * SIZE_POLY;
        // COUNT_LINE 8, COUNT_POLY 4 and SIZE_POLY 20 ask for 10 + 8 + 80 = 98 rows. The reads
        // below use Item(row++) without a null check and rely on this.
        checkedParameter("ROWS", Points.Count(), needed, 1 << 30);

        std::vector<std::vector<double>> matrix(size_t(COUNT_POLY) + 1);
        int row = kFirstCoefficientRow;
        for (int i = 0; i < COUNT_LINE; ++i) matrix[0].push_back(Points.Item(row++)->values[1]);
        for (int poly = 1; poly <= COUNT_POLY; ++poly)
            for (int i = 0; i < SIZE_POLY; ++i) matrix[size_t(poly)].push_back(Points.Item(row++)->values[1]);
        Matrix = std::move(matrix);
    } catch (const std::exception& e) {
        m_prepareError = QString::fromStdString(e.what());
        Offset = 0.0;
        // Calculate tests Matrix, not the counts, which may have been partly overwritten by the
        // failed run.
        Matrix.clear();
    }
}

double TCalibrateTableVector::Polynomial(int row, double p, double t) const
{
    if (row < 1 || row >= int(Matrix.size())) return 0.0;
    const std::vector<double>& c = Matrix[size_t(row)];
    const int np = POWER_POLY_P;
    const int nt = POWER_POLY_PT;
    const int n = (np + 1) * (nt + 1);
    if (int(c.size()) < n) return 0.0;
    double value = 0.0;
    double pi = 1.0;
    for (int i = 0; i <= np; ++i) {
        double tj = 1.0;
        for (int j = 0; j <= nt; ++j) {
            // Coefficients are stored with the highest powers first: with both powers 1, c[3] is
            // the constant, c[2] belongs to t, c[1] to p and c[0] to p * t.
            value += c[size_t(n - 1 - (i * (nt + 1) + j))] * pi * tj;
            tj *= t;
        }
        pi *= p;
    }
    return value;
}

bool TCalibrateTableVector::Calculate(TCalibrateInput& input) const
{
    const double p = double(std::uint32_t(input.inputs[0]));
    const double t = double(std::uint32_t(input.inputs[1]));
    double value = 0.0;
    if (!Matrix.empty() && !Matrix[0].empty()) {
        const std::vector<double>& lines = Matrix[0];
        // A segment takes 2w numbers: one pair (a, b) for its limit and w - 1 pairs (c, d) that
        // split it into w regions. With POWER_POLY_P 3 and 8 numbers, w is 2, which gives 2
        // segments and regions 0 to 3.
        const int w = 5 - POWER_POLY_P;
        const int segments = w > 0 ? int(lines.size()) / (2 * w) : 0;
        int chosen = -1;
        for (int s = 0; s < segments && chosen < 0; ++s) {
            const double a = lines[size_t(2 * w * s)];
            const double b = lines[size_t(2 * w * s + 1)];
            // The last segment is taken without a test, so a t beyond the earlier limits still
            // gets a region.
            if (s < segments - 1 && t > (p - b) / a) continue;
            // Preset to the segment's last region, which stands when p lies above all its (c, d)
            // lines.
            chosen = w * s + w - 1;
            for (int j = 0; j <= w - 2; ++j) {
                const double c = lines[size_t(2 * w * s + 2 + 2 * j)];
                const double d = lines[size_t(2 * w * s + 3 + 2 * j)];
                if (p <= t * c + d) {
                    chosen = w * s + j;
                    break;
                }
            }
        }
        // A region that points past the polynomials the gauge sent gives 0 (Polynomial checks).
        if (chosen >= 0) value = Polynomial(chosen + 1, p, t);
    }
    double result = value - Offset;
    if (!(result > 0.0)) result = 0.0;  // NaN too
    if (result > 4294967295.0) result = 4294967295.0;
    input.result = result;
    return true;
}
