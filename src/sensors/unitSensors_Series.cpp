/*
 * Fixes the identity and record layout of each series at construction: the layout number goes to
 * the base constructor, and the body then sets the two ids from the data1 part of the matching
 * constants. The Create functions wrap these constructors and return the base type, so that a
 * caller can make a series without knowing its class.
 */
#include "unitSensors_Series.h"

#include "unitSensors_Ids.h"

TSensorSYSDataSeries::TSensorSYSDataSeries() : TMeasureDataSeries(0)
{
    MasterUID = sensorkind::kSYS.data1;
    ModelUID = 0;
}

TSensorTDataSeries::TSensorTDataSeries() : TMeasureDataSeries(1)
{
    MasterUID = sensorkind::kT.data1;
    ModelUID = sensormodel::kEpcosB57861S.data1;
}

// Two 32-bit values follow the 8-byte time, so a record takes 16 bytes here against 12 with
// DataType 1.
TSensorPDataSeries::TSensorPDataSeries() : TMeasureDataSeries(3)
{
    MasterUID = sensorkind::kP.data1;
    ModelUID = sensormodel::kOrlexMD.data1;
}

TSensorHRDataSeries::TSensorHRDataSeries() : TMeasureDataSeries(1)
{
    MasterUID = sensorkind::kHR.data1;
    ModelUID = sensormodel::kElectrode.data1;
}

TSensorBatteryDataSeries::TSensorBatteryDataSeries() : TMeasureDataSeries(1)
{
    MasterUID = sensorkind::kPWR.data1;
    ModelUID = sensormodel::kBattery.data1;
}

std::unique_ptr<TMeasureDataSeries> CreateSensorSYSDataSeries() { return std::make_unique<TSensorSYSDataSeries>(); }
std::unique_ptr<TMeasureDataSeries> CreateSensorTDataSeries() { return std::make_unique<TSensorTDataSeries>(); }
std::unique_ptr<TMeasureDataSeries> CreateSensorPDataSeries() { return std::make_unique<TSensorPDataSeries>(); }
std::unique_ptr<TMeasureDataSeries> CreateSensorHRDataSeries() { return std::make_unique<TSensorHRDataSeries>(); }
std::unique_ptr<TMeasureDataSeries> CreateSensorBatteryDataSeries() { return std::make_unique<TSensorBatteryDataSeries>(); }
