/*
 * Converts a temperature sensor's ADC code through an interpolation table and formats the result.
 * CreateValues supplies the RAW and Value entries that the other methods look up by name.
 */
#include "unitSensors_SensorT.h"

#include "unitEmbedded_Sensor_UOM.h"
#include "unitSensors_Format.h"
#include "unitSensors_Ids.h"

void TSensorT::CreateValues()
{
    values.Clear();
    values.AddValue(svtLongint, QStringLiteral("RAW"), QStringLiteral("ADC"));
    values.AddValue(svtExtended, QStringLiteral("Value"), QString::fromUtf8("Температура"));
}

QString TSensorT::SummaryText() const
{
    const TSensorValue* value = Value(QStringLiteral("Value"));
    if (!value) return QStringLiteral("0.000?");
    // An invalid reading shows as dashes, still followed by the unit when there is a table.
    QString text = value->Valid ? sensorsformat::FormatFloat(QStringLiteral("#.##0"), value->AsDouble()) : QStringLiteral("---");
    if (table) text += ' ' + GetTableSensorUOM()->UnitShortName(sensorkind::kT, table->UnitOfTable);
    return text;
}

void TSensorTEpcosB57861S::Recalculate()
{
    TSensorValue* raw = Value(QStringLiteral("RAW"));
    TSensorValue* value = Value(QStringLiteral("Value"));
    // The cast gives null both for a missing table and for one of another class, so either leaves
    // Value untouched.
    if (!raw || !value || !dynamic_cast<const TCalibrateTableInterpolate*>(table.get())) return;
    TCalibrateInput in;
    in.inputs[0] = std::int32_t(raw->AsInt64());
    in.channel = 0;
    value->Valid = table->Calculate(in);
    // The table's result is used unscaled and is stored even when Valid is false.
    value->SetValue(in.result);
}

// No mode yields a calibration table for these two models.
std::unique_ptr<TCustomCalibrateTable> TSensorTHonywellHEL700::CreateTable(std::int32_t) const { return nullptr; }
std::unique_ptr<TCustomCalibrateTable> TSensorTTMP61::CreateTable(std::int32_t) const { return nullptr; }
