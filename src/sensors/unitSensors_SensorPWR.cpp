#include "unitSensors_SensorPWR.h"

#include "unitSensors_Format.h"

#include <cmath>

namespace {

// The numbers repeat the bit constants of TStatusSensorValuePWRBattery; a change to one must be
// made in both.
constexpr TSensorStatusFlag kBatteryFlags[] = {
    {1, "OK"},          {256, "CTRL-Sup"}, {512, "DEPASS-Sup"}, {1024, "CHRG-Sup"},
    {4096, "CTRL-On"}, {8192, "DEPASS-On"}, {16384, "CHRG-On"},
};

}  // namespace

std::span<const TSensorStatusFlag> TStatusSensorValuePWRBattery::Flags() const { return kBatteryFlags; }

void TSensorPWRBattery::CreateValues()
{
    values.Clear();
    // Added as an object of its own class, not by type, so that the status carries the battery's
    // flag names.
    values.AddExisting(std::make_unique<TStatusSensorValuePWRBattery>())->Name = QStringLiteral("Status");
    for (const char* name : {"Nominal", "Minimum", "Maximum", "Present", "PresentRAW"})
        values.AddValue(svtLongword, QString::fromLatin1(name));
    values.AddValue(svtFloat, QStringLiteral("PercentRemaining"));
    values.AddValue(svtFloat, QStringLiteral("ValueRemaining"));
}

// True when at least one bit of the mask is set; a missing Status value reads as no flags.
bool TSensorPWRBattery::status(std::uint32_t mask) const
{
    const TSensorValue* s = Value(QStringLiteral("Status"));
    return s && (std::uint32_t(s->AsInt64()) & mask) != 0;
}

void TSensorPWRBattery::Recalculate()
{
    TSensorValue* status = Value(QStringLiteral("Status"));
    TSensorValue* percent = Value(QStringLiteral("PercentRemaining"));
    TSensorValue* remaining = Value(QStringLiteral("ValueRemaining"));
    const TSensorValue* nominal = Value(QStringLiteral("Nominal"));
    const TSensorValue* minimum = Value(QStringLiteral("Minimum"));
    const TSensorValue* present = Value(QStringLiteral("Present"));
    if (!status || !percent || !remaining || !nominal || !minimum || !present) return;

    if ((std::uint32_t(status->AsInt64()) & TStatusSensorValuePWRBattery::kOk) == 0) {
        percent->SetValue(0.0);
        percent->Valid = true;
        remaining->SetValue(0.0);
        return;
    }
    // The voltages compare as signed values: a minimum above the nominal gives no percentage.
    const auto nom = std::int64_t(std::int32_t(nominal->AsInt64()));
    const auto min = std::int64_t(std::int32_t(minimum->AsInt64()));
    const auto now = std::int64_t(std::int32_t(present->AsInt64()));
    if (nom - min <= 0) return;
    const double p = std::nearbyint(double(now - min) * 100.0 / double(nom - min));
    percent->SetValue(std::max(p, 0.0));
    percent->Valid = true;
}

QString TSensorPWRBattery::SummaryText() const
{
    const TSensorValue* percent = Value(QStringLiteral("PercentRemaining"));
    const TSensorValue* present = Value(QStringLiteral("Present"));
    // A value without a reading (never computed, or not read from the gauge) is a missing one.
    QString text = percent && percent->Valid ? QString::number(std::int64_t(std::nearbyint(percent->AsDouble()))) + '%'
                                             : QStringLiteral("---");
    if (!present || !present->Valid) return text + QStringLiteral("/---");
    const double divisor = present->Transform.divisor;
    const double volts = divisor != 0.0 ? present->AsDouble() / divisor : present->AsDouble();
    return text + " (" + sensorsformat::FormatNumber(present->Transform.format, volts) + QString::fromUtf8(" В") + ')';
}

// Status is a plain number here, without flag names.
void TSensorPWRExternal::CreateValues()
{
    values.Clear();
    values.AddValue(svtLongword, QStringLiteral("Status"));
    values.AddValue(svtLongword, QStringLiteral("Nominal"), QString::fromUtf8("Номинал"));
    values.AddValue(svtLongword, QStringLiteral("Minimum"), QString::fromUtf8("Минимум"));
    values.AddValue(svtLongword, QStringLiteral("Maximum"), QString::fromUtf8("Максимум"));
    values.AddValue(svtLongword, QStringLiteral("Present"), QString::fromUtf8("Текущее"));
    values.AddValue(svtLongword, QStringLiteral("PresentRAW"));
}
