#pragma once
// An IChartMeasurement read straight from a stored measurement container: the start time (info
// chunk 1004), the gauge's name (2007) and serial number (3016), the recorded sensors with their
// calibration tables (chunks 5000) and the data series (100000..100999).
//
// This is the chart's interim reader for files written in the stored measurement layout; the gauge
// measurement file classes give the chart window the same view of their loaded bundle and replace
// it as the opener (SetChartMeasurementOpener). Series are made by the sensor registry's series
// creator; unknown kinds are left out as the series loader does.
#include "unitExChart_Set.h"

#include "unitStorage_DataSeries.h"

#include <memory>
#include <vector>

class TSensor;

class TChartStoredMeasurement : public IChartMeasurement {
public:
    TChartStoredMeasurement();
    ~TChartStoredMeasurement() override;

    // Loads the container and picks its parts; 0 or a chartsetcode.
    int Load(const QString& fileName);

    QString DeviceName() const override { return m_name; }
    QString DeviceNumber() const override { return m_number; }
    std::uint32_t OnTime() const override { return m_onTime; }
    int SensorCount() const override { return int(m_sensors.size()); }
    const TChartMeasureSensor* Sensor(int index) const override;
    TMeasureDataSeriesList* Series() override { return &m_series; }

private:
    QString m_name;
    QString m_number;
    std::uint32_t m_onTime = 0;
    std::vector<TChartMeasureSensor> m_sensors;
    std::vector<std::unique_ptr<TSensor>> m_owners;  // the sensors that own the tables
    TMeasureDataSeriesList m_series;
};

// An opener for SetChartMeasurementOpener / TExChartSet::Opener.
int OpenStoredMeasurement(const QString& fileName, std::unique_ptr<IChartMeasurement>* out);
