/*
 * Turns two ADC codes into a pressure through the sensor's calibration table and formats it for
 * display. CreateValues has to run first, because the other methods find their values by the names
 * it gives. CreateTable decides which table class serves a mode, and Recalculate uses whichever
 * table is attached.
 */
#include "unitSensors_SensorP.h"

#include "unitEmbedded_Calibrate_Vector.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitSensors_Format.h"
#include "unitSensors_Ids.h"

void TSensorP::CreateValues()
{
    values.Clear();
    values.AddValue(svtLongint, QStringLiteral("RAWP"), QStringLiteral("ADC P"));
    values.AddValue(svtLongint, QStringLiteral("RAWPT"), QStringLiteral("ADC PT"));
    values.AddValue(svtFloat, QStringLiteral("Value"), QString::fromUtf8("Давление"));
}

QString TSensorP::SummaryText() const
{
    const TSensorValue* value = Value(QStringLiteral("Value"));
    if (!value) return QStringLiteral("0.000?");
    if (!value->Valid) return QString();
    QString text = sensorsformat::FormatFloat(QStringLiteral("#.##0"), value->AsDouble());
    if (table) text += ' ' + GetTableSensorUOM()->UnitShortName(sensorkind::kP, table->UnitOfTable);
    return text;
}

std::unique_ptr<TCustomCalibrateTable> TSensorPOrlexMD::CreateTable(std::int32_t mode) const
{
    if (mode == kCalibrateModeInterpolate) return std::make_unique<TCalibrateTableInterpolate>();
    if (mode == kCalibrateModeVector) return std::make_unique<TCalibrateTableVector>();
    return nullptr;
}

void TSensorPOrlexMD::Recalculate()
{
    TSensorValue* rawP = Value(QStringLiteral("RAWP"));
    TSensorValue* rawPT = Value(QStringLiteral("RAWPT"));
    TSensorValue* value = Value(QStringLiteral("Value"));
    // Without a table or one of the values, the previous reading and its validity stay as they
    // were.
    if (!rawP || !rawPT || !value || !table) return;
    TCalibrateInput in;
    in.inputs[0] = std::int32_t(rawP->AsInt64());
    in.inputs[1] = std::int32_t(rawPT->AsInt64());
    in.channel = 0;
    value->Valid = table->Calculate(in);
    // Stored even when the table reports failure, so readers must check Valid. A result of 2500
    // becomes 2.5, which SummaryText shows as "2.500".
    value->SetValue(in.result / 1000.0);
}

bool TSensorPOrlexMD::Matches(std::uint32_t kindId, std::uint32_t) const
{
    return kindId == sensorkind::kP.data1 || kindId == sensorkind::kPT.data1;
}
