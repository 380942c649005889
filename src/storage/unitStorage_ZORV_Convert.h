#pragma once
// Decoding a gauge's raw memory image (header, sensor calibration, the scheme it ran, the data
// records) into the parts a gauge measurement file stores: info, measurement sensors with their
// tables, the scheme query and the data object with its series.
#include "unitApplicationDB.h"
#include "unitStorage_MeasureInfoMFD.h"
#include "unitStorage_Measure.h"
#include "unitStorage_ZORV_Codes.h"
#include "unitStorage_ZORV_Data.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCustomCalibrateTable;
class TSensorList;

// What the decoder needs of the connected gauge.
struct TZORVGaugeSource {
    const TSensorList* sensors = nullptr;  // the gauge's sensors with their current tables
    std::uint32_t validSensor = 0;         // the model's channel mask (for the scheme query)
    std::uint32_t writePosition = 0;       // the measurement list's current write position
    // The gauge's location IDs with the captions the locations give them (empty when unknown).
    TMeasureInfoItem shop, crew;           // owner location
    TMeasureInfoItem area, brush, pore;    // object location
};

// The info of a decoded measurement.
struct TZORVMeasureInfo {
    int Status = 1;  // New
    std::uint32_t OnTime = 0;
    std::uint32_t Size = 0;
    std::uint32_t DataSize = 0;
    std::uint32_t MeasureCount = 0;
    TMeasureInfoItem Shop, Crew, Area, Brush, Pore;
    QString Name, Description;
};

// One sensor of the measurement, made for each sensor of the gauge.
struct TZORVMeasureSensor {
    std::uint32_t MasterUID = 0;
    std::uint32_t ModelUID = 0;
    std::uint32_t LocaleUID = 0;
    std::unique_ptr<TCustomCalibrateTable> Table;

    TZORVMeasureSensor();
    TZORVMeasureSensor(TZORVMeasureSensor&&) noexcept;
    TZORVMeasureSensor& operator=(TZORVMeasureSensor&&) noexcept;
    ~TZORVMeasureSensor();
};

// The decoded parts, in the order the measurement bundle stores them (the identification goes
// between the info and the query).
struct TZORVDecoded {
    TZORVMeasureInfo Info;
    std::unique_ptr<TEDeviceZORVQuery> Query;
    std::vector<TZORVMeasureSensor> Sensors;
    TMeasureDataZORV Data;
};

// The decoder itself is TMeasureStorageMFD::ConvertRaw (unitStorage_MeasureStorageMFD.h).
