#pragma once
// Chart sets: one stored measurement opened for charting. The set loads the file, decides which
// series feed which chart sensors, converts raw codes to physical values through the stored
// calibration and builds the tree of items the chart window lists.
//
// The set reads the measurement through IChartMeasurement, a narrow view of the loaded bundle
// (names, start time, recorded sensors with their tables, the series list). The gauge measurement
// file area provides the view of its bundle and installs an opener; until then the set can open
// any container whose chunks follow the stored measurement layout (unitExChart_StoredMeasure.h).
#include "unitExChart.h"
#include "unitExChart_Codes.h"

#include "unitCore_Status.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCustomCalibrateTable;
class TMeasureDataSeries;
class TMeasureDataSeriesList;

// A sensor the measurement was recorded with.
struct TChartMeasureSensor {
    std::uint32_t MasterUID = 0;
    std::uint32_t ModelUID = 0;
    std::uint32_t LocaleUID = 0;
    std::int32_t TableKind = 0;                  // the stored table kind, 0 without a table
    const TCustomCalibrateTable* Table = nullptr;  // owned by the measurement
};

// What a chart set needs of an opened measurement.
class IChartMeasurement {
public:
    virtual ~IChartMeasurement() = default;
    // The gauge's name and serial number (the tree's root item).
    virtual QString DeviceName() const = 0;
    virtual QString DeviceNumber() const = 0;
    // Start of recording, seconds since 2000.
    virtual std::uint32_t OnTime() const = 0;
    virtual int SensorCount() const = 0;
    virtual const TChartMeasureSensor* Sensor(int index) const = 0;
    // The series list of the measurement's data.
    virtual TMeasureDataSeriesList* Series() = 0;

    // The recorded sensor with these identifiers, or nullptr.
    const TChartMeasureSensor* FindSensor(std::uint32_t master, std::uint32_t model, std::uint32_t locale) const;
};

// Opens a measurement file for viewing and hands back its view; 0 or a chartsetcode (-1 no
// storage class for the file's kind, -2 not loaded, -3..-7 a missing part).
using TChartMeasurementOpener = std::function<int(const QString& fileName, std::unique_ptr<IChartMeasurement>* out)>;
// The process-wide opener (the gauge measurement file area installs it); none by default.
void SetChartMeasurementOpener(TChartMeasurementOpener opener);
TChartMeasurementOpener ChartMeasurementOpener();

// Item kinds of the set's tree.
namespace chartitem {
constexpr int Root = 1;
constexpr int Sensor = 2;
constexpr int RawSensor = 4;
}  // namespace chartitem

struct TExChartSetItem {
    int Kind = 0;
    int Parent = -1;                      // index of the parent item, -1 for the root
    QString Text[2];                      // the root's two columns
    TMeasureDataSeries* Series = nullptr;
    const TChartMeasureSensor* MeasureSensor = nullptr;
    QString KindCaption;                  // the sensor class's kind caption (details node)
    TExChartSensor* ChartSensor = nullptr;
    std::uint32_t MasterUID = 0;
    std::uint32_t ModelUID = 0;
    std::uint32_t LocaleUID = 0;
    std::int32_t TableKind = 0;
    int Input = -1;                       // raw sub-sensors: the table input they show
};

// The window's answer to "which chart sensor shows this": (sensor kind id, raw or main value, table
// input). nullptr: the series gets no line.
using TChartSensorRequest = std::function<TExChartSensor*(std::uint32_t masterUID, bool raw, int input)>;

class TExChartSet {
public:
    explicit TExChartSet(const QString& fileName = {});
    virtual ~TExChartSet();

    QString FileName;
    TEStatus Status;
    std::vector<TExChartSetItem> Items;
    TChartSensorRequest OnSensor;
    TExChartInterval TimeRange;   // of the points loaded
    // Opener for this set; when empty the process-wide one.
    TChartMeasurementOpener Opener;

    // Opens and loads the file; 0 or a chartsetcode.
    int Open();
    // Takes an already opened measurement (tests, tools); the same checks as Open.
    int Open(std::unique_ptr<IChartMeasurement> measurement);
    IChartMeasurement* Measurement() const { return m_measurement.get(); }
    // Fills the chart sensors from the measurement; 0 or a chartsetcode.
    virtual int Fill() = 0;
    // Drops the measurement's own copy of the points once the chart sensors hold them (the items
    // keep their series' identities and counts), so an open chart holds its points once.
    void ReleaseSeriesData();

protected:
    std::unique_ptr<IChartMeasurement> m_measurement;
};

// The gauge family's set.
class TChartSet_MFD_ZORV : public TExChartSet {
public:
    using TExChartSet::TExChartSet;

    // Only points within this many seconds after the measurement's start are loaded; 0 or less
    // loads the whole measurement. The chart configuration may change it.
    static constexpr std::int64_t kDefaultTimeFilterSeconds = 86400;
    std::int64_t TimeFilterSeconds = kDefaultTimeFilterSeconds;
    // When both bounds are set, the points of this span are loaded instead (a chart of a chosen
    // window anywhere in the measurement); TimeFilterSeconds is then not used.
    TExChartInterval LoadWindow;
    // After a filtered Fill: the points of the chart's sensors the filter left out, and the time
    // of the latest stored point (ms), so a window can say how much of the measurement it shows.
    std::int64_t PointsLeftOut = 0;
    std::int64_t StoredEnd = 0;

    int Fill() override;
};

// Owns chart sets.
class TExChartSetList {
public:
    TExChartSet* Add(std::unique_ptr<TExChartSet> set);
    int Count() const { return int(m_items.size()); }
    TExChartSet* Item(int index) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TExChartSet>> m_items;
};
