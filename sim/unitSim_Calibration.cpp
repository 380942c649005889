/*
 * Builds the calibration tables of a virtual gauge and computes the raw codes that lead back to
 * given temperatures and pressures. The constructor fills the records for one of two profiles,
 * temperature first; the code functions then invert the same tables or the same polynomial, so
 * tables and codes have to change together. The records also serialise themselves to the byte
 * layout the gauge sends.
 */
#include "unitSim_Calibration.h"

#include "unitSim_Frame.h"
#include "unitSim_Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vsim {

namespace {
constexpr double kCodeMax = 16777215.0;  // 24 bits

std::int32_t clampCode(double code) { return std::int32_t(std::llround(std::clamp(code, 0.0, kCodeMax))); }

// The code at which the piecewise-linear table reaches `key`, on the same lines the client
// interpolates on (rows by rising key; outside the table the end segments are extended).
double invert(const QVector<CalibrationPoint>& rows, double key)
{
    // Fewer than two rows define no line, so the code is 0. Neighbouring rows must have different
    // keys, because the slope divides by their difference.
    if (rows.size() < 2) return 0;
    int a = 0;
    while (a < rows.size() - 2 && key > rows[a + 1].key) ++a;
    // With a 25 MPa range, 12500 kPa stops at a = 4 (10000 to 12500 kPa), giving 3280000 + 2500 *
    // 720000 / 2500 = 4000000.
    const auto& r0 = rows[a];
    const auto& r1 = rows[a + 1];
    const double v0 = r0.value, v1 = r1.value;
    return v0 + (key - r0.key) * (v1 - v0) / double(r1.key - r0.key);
}
}  // namespace

QByteArray CalibrationRecord::headerBytes() const
{
    // The order of the fields is the wire format: eight words and four longs make up the 16
    // registers.
    QByteArray b;
    putWord(b, index);
    putWord(b, mode);
    putWord(b, unitOfTable);
    putLong(b, nominal);
    putWord(b, storageCount);
    putWord(b, pointCount);
    putLong(b, sensorUid);
    putWord(b, localeUid);
    putWord(b, orderMode);
    putLong(b, offset);
    putLong(b, std::uint32_t(minimum));
    putWord(b, stepByElement);
    return b;
}

QByteArray CalibrationRecord::pointBytes() const
{
    QByteArray b;
    for (const auto& p : points) {
        putLong(b, std::uint32_t(p.key));
        putLong(b, p.value);
    }
    return b;
}

// At 25 °C the exponent is 0, so r = 10000 and the code is half of 2^23, 4194304.
double CalibrationSet::ntcCode(double celsius)
{
    const double kelvin = celsius + 273.15;
    const double r = 10000.0 * std::exp(3950.0 * (1.0 / kelvin - 1.0 / 298.15));
    return 8388608.0 * r / (r + 10000.0);
}

CalibrationSet::CalibrationSet(int pressureRangeMPa, Profile profile) : m_profile(profile)
{
    CalibrationRecord t;
    t.index = 0;
    t.sensorUid = sensor::kKindT;
    t.localeUid = sensor::kInstT;
    t.orderMode = 2;  // codes fall as the temperature rises
    for (int c = -40; c <= 150; c += 10) t.points.append({c, std::uint32_t(std::llround(ntcCode(c)))});
    // The counts are copies of the row number and have to be set after the last append.
    t.storageCount = t.pointCount = std::uint16_t(t.points.size());

    CalibrationRecord p;
    p.index = 1;
    p.nominal = std::uint32_t(pressureRangeMPa);
    p.sensorUid = sensor::kKindP;
    p.localeUid = sensor::kInstP;
    p.orderMode = 1;
    for (int i = 0; i <= 10; ++i)
        p.points.append({pressureRangeMPa * 100 * i, std::uint32_t(400000 + 720000 * i)});
    p.storageCount = p.pointCount = std::uint16_t(p.points.size());

    if (profile == Profile::Interp) {
        m_records = {t, p};
        return;
    }
    // The vector profile: codes 400 000 .. 7 600 000 span the range at t = 2 000 000 (25 °C), with a
    // small temperature term.
    m_a10 = pressureRangeMPa * 1000.0 / 7200000.0;
    m_a11 = m_a10 * 1e-8;
    // The polynomial is fixed here once; pCode solves it for p, and the second record below
    // carries the same coefficients to the client.
    m_a00 = -(m_a10 + m_a11 * 2000000.0) * 400000.0;
    m_a01 = 1e-4;
    m_a02 = 0;
    CalibrationRecord c0;
    c0.index = 1;
    c0.mode = 8;
    c0.nominal = std::uint32_t(pressureRangeMPa);
    c0.sensorUid = sensor::kKindP;
    c0.localeUid = sensor::kInstP;
    for (int i = 0; i < 7; ++i) c0.points.append({10 * i, std::uint32_t(10 * i * 1000) + 2147483648u});
    c0.storageCount = c0.pointCount = 7;
    CalibrationRecord c1;
    c1.index = 2;
    c1.mode = 8;
    c1.nominal = std::uint32_t(pressureRangeMPa);
    c1.sensorUid = sensor::kKindPT;
    c1.localeUid = 0x44;
    // Rows 0..4: COUNT_LINE, COUNT_POLY, SIZE_POLY, POWER_POLY_P, POWER_POLY_PT; 5..9 unused.
    for (int k : {2, 1, 15, 4, 2, 0, 0, 0, 0, 0}) c1.points.append({k, 0});
    // From row 10 doubles: key = low 32 bits, value = high 32 bits. The region line, then the 15
    // coefficients, the one of P^i·T^j at position 14 - (3i + j).
    QVector<double> doubles{1.0, 0.0};
    QVector<double> coef(15, 0.0);
    coef[14] = m_a00;
    coef[13] = m_a01;
    coef[12] = m_a02;
    coef[11] = m_a10;
    coef[10] = m_a11;
    doubles += coef;
    // Each double is split into its raw bits: 1.0 is 0x3FF0000000000000, hence key 0 and value
    // 0x3FF00000. With ten count rows and 17 doubles the record has 27 points.
    for (double d : doubles) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        c1.points.append({std::int32_t(std::uint32_t(bits & 0xFFFFFFFFu)), std::uint32_t(bits >> 32)});
    }
    c1.storageCount = c1.pointCount = std::uint16_t(c1.points.size());
    m_records = {t, c0, c1};
}

std::int32_t CalibrationSet::tCode(double celsius) const
{
    // The physical law is curved, so between rows a client interpolating on the table reads a
    // slightly different temperature; the exact model inverts the table's own line.
    if (m_rawModel == RawModel::Physical) return clampCode(ntcCode(celsius));
    return clampCode(invert(tTable().points, celsius));
}

std::int32_t CalibrationSet::pCode(double mpa, double celsius) const
{
    if (m_profile == Profile::Interp) return clampCode(invert(pTable().points, mpa * 1000.0));
    // The temperature enters as its rounded, clamped code, the same number ptCode gives the
    // client, so both sides evaluate the polynomial with equal t.
    const double t = ptCode(celsius);
    return clampCode((mpa * 1000.0 - m_a00 - m_a01 * t - m_a02 * t * t) / (m_a10 + m_a11 * t));
}

// Falls to 0 at -55 °C and stays there below it, because of the clamp.
std::int32_t CalibrationSet::ptCode(double celsius) { return clampCode(2000000.0 + 25000.0 * (celsius - 25.0)); }

}  // namespace vsim
