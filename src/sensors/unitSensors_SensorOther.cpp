/*
 * Fills the value lists of these sensors, clearing first so that a repeated call rebuilds the list
 * without duplicates.
 */
#include "unitSensors_SensorOther.h"

void TSensorH::CreateValues()
{
    values.Clear();
    values.AddValue(svtLongword, QStringLiteral("RAW"));
    values.AddValue(svtExtended, QStringLiteral("Value"));
}

void TSensorHSDiel::CreateValues()
{
    values.Clear();
    for (const char* name : {"PSC", "ARR", "RAWLo", "RAWHi", "RAW", "Value"}) values.AddValue(svtLongword, QString::fromLatin1(name));
}
