#pragma once
// Exporting a stored gauge measurement as a CSV table: one row per time, a column per recorded
// series in physical units (through the sensor's calibration table when the measurement has one),
// the header naming each column and its unit, the time as ISO text and as device time. UTF-8 with
// a byte-order mark, so spreadsheets read the Cyrillic names; comma-separated, "." for decimals.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TCustomCalibrateTable;
class TSensor;
class TSensorValue;
class TMeasureDataSeries;
class TMeasureVideMFD;

namespace mfdexport {

// One exported column.
struct TColumn {
    TMeasureDataSeries* series = nullptr;
    const TCustomCalibrateTable* table = nullptr;  // none: the raw Value1 is written
    // The sensor model of the series with a copy of the table: its own conversion (scale
    // included) turns the codes into the value the gauge shows. None when the registry has no
    // model for the series or the model has no "Value".
    std::shared_ptr<TSensor> sensor;
    // The model's inputs and output, looked up once (a lookup by name per point costs more than
    // the conversion itself).
    TSensorValue* raw = nullptr;
    TSensorValue* rawP = nullptr;
    TSensorValue* rawPT = nullptr;
    TSensorValue* value = nullptr;
    QString caption;  // the sensor kind's caption
    QString unit;     // empty when unknown
    // A recorded code shown as the gauge shows it: the conductivity is recorded in tenths of a
    // percent and shown divided by 10, as the gauge's own reading is.
    double divisor = 1;
};

// The value series of the measurement (the event series is left out), with their tables and names.
std::vector<TColumn> Columns(const TMeasureVideMFD& vide);
// The physical value of the series' current point.
double Value(const TColumn& column);
// "yyyy-MM-ddTHH:mm:ss.zzz" of milliseconds since 2000 (device wall time).
QString IsoTime(std::int64_t msSince2000);
// Writes the table; false when the device refuses a write. Rows merge the series by time (each
// series is read once, in order), so memory does not grow with the number of points.
bool WriteCsv(const TMeasureVideMFD& vide, QIODevice& out, qint64* rows = nullptr);

}  // namespace mfdexport
