#pragma once
// The calibration records a virtual gauge serves (commands 301/303), copies into its memory images,
// and the raw codes that invert them, so that a client decoding the codes through the served tables
// gets the scenario's values back within code resolution.
#include <QByteArray>
#include <QVector>

#include <cstdint>

namespace vsim {

struct CalibrationPoint {
    std::int32_t key;     // output value of the row (°C, kPa)
    std::uint32_t value;  // raw code at which it is reached
};

struct CalibrationRecord {
    std::uint16_t index = 0;
    std::uint16_t mode = 6;          // 6 interpolation
    std::uint16_t unitOfTable = 1;
    std::uint32_t nominal = 0;
    std::uint16_t storageCount = 0;
    std::uint16_t pointCount = 0;
    std::uint32_t sensorUid = 0;     // kind id
    std::uint16_t localeUid = 0;     // instance id
    std::uint16_t orderMode = 1;     // 1 rising, 2 falling
    std::uint32_t offset = 0;
    std::int32_t minimum = 0;
    std::uint16_t stepByElement = 0;
    QVector<CalibrationPoint> points;

    // The 16-register header as the gauge sends it (32 bytes, big-endian words).
    QByteArray headerBytes() const;
    // The points as pairs (int32 key, uint32 value), 8 bytes each, big-endian words.
    QByteArray pointBytes() const;
};

// A gauge's calibration: the temperature table then the pressure table.
class CalibrationSet {
public:
    enum class RawModel { Exact, Physical };
    // "interp": a T table and a P interpolation table. "vector": the T table, then the pressure
    // sensor's vector table in two records (channel 0 of P, channel 1 addressed to PT) whose
    // polynomial is kPa = a00 + a01·t + a02·t² + (a10 + a11·t)·p with p = RAWP, t = RAWPT.
    enum class Profile { Interp, Vector };

    explicit CalibrationSet(int pressureRangeMPa = 25, Profile profile = Profile::Interp);
    Profile profile() const { return m_profile; }

    const QVector<CalibrationRecord>& records() const { return m_records; }
    const CalibrationRecord& tTable() const { return m_records[0]; }
    const CalibrationRecord& pTable() const { return m_records[1]; }

    void setRawModel(RawModel m) { m_rawModel = m; }
    RawModel rawModel() const { return m_rawModel; }

    // Raw codes for physical values, limited to 24 bits (what a data record holds).
    std::int32_t tCode(double celsius) const;
    std::int32_t pCode(double mpa, double celsius = 25) const;
    static std::int32_t ptCode(double celsius);
    // The NTC divider law itself: 2^23·R/(R + 10 kΩ).
    static double ntcCode(double celsius);

private:
    QVector<CalibrationRecord> m_records;
    RawModel m_rawModel = RawModel::Exact;
    Profile m_profile = Profile::Interp;
    double m_a00 = 0, m_a01 = 0, m_a02 = 0, m_a10 = 0, m_a11 = 0;
};

}  // namespace vsim
