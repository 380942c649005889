#include "unitSim_Calibration.h"

#include "unitSim_Frame.h"
#include "unitSim_Model.h"

#include <algorithm>
#include <cmath>

namespace vsim {

namespace {
constexpr double kCodeMax = 16777215.0;  // 24 bits

std::int32_t clampCode(double code) { return std::int32_t(std::llround(std::clamp(code, 0.0, kCodeMax))); }

// The code at which the piecewise-linear table reaches `key`, on the same lines the client
// interpolates on (rows by rising key; outside the table the end segments are extended).
double invert(const QVector<CalibrationPoint>& rows, double key)
{
    if (rows.size() < 2) return 0;
    int a = 0;
    while (a < rows.size() - 2 && key > rows[a + 1].key) ++a;
    const auto& r0 = rows[a];
    const auto& r1 = rows[a + 1];
    const double v0 = r0.value, v1 = r1.value;
    return v0 + (key - r0.key) * (v1 - v0) / double(r1.key - r0.key);
}
}  // namespace

QByteArray CalibrationRecord::headerBytes() const
{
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

double CalibrationSet::ntcCode(double celsius)
{
    const double kelvin = celsius + 273.15;
    const double r = 10000.0 * std::exp(3950.0 * (1.0 / kelvin - 1.0 / 298.15));
    return 8388608.0 * r / (r + 10000.0);
}

CalibrationSet::CalibrationSet(int pressureRangeMPa)
{
    CalibrationRecord t;
    t.index = 0;
    t.sensorUid = sensor::kKindT;
    t.localeUid = sensor::kInstT;
    t.orderMode = 2;  // codes fall as the temperature rises
    for (int c = -40; c <= 150; c += 10) t.points.append({c, std::uint32_t(std::llround(ntcCode(c)))});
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

    m_records = {t, p};
}

std::int32_t CalibrationSet::tCode(double celsius) const
{
    if (m_rawModel == RawModel::Physical) return clampCode(ntcCode(celsius));
    return clampCode(invert(tTable().points, celsius));
}

std::int32_t CalibrationSet::pCode(double mpa) const { return clampCode(invert(pTable().points, mpa * 1000.0)); }

std::int32_t CalibrationSet::ptCode(double celsius) { return clampCode(2000000.0 + 25000.0 * (celsius - 25.0)); }

}  // namespace vsim
