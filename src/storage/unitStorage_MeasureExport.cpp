/*
 * Turns a stored measurement into columns of physical values and merges them by time into CSV
 * text. Columns pairs the value series with calibration tables and sensor models, and Value
 * converts the point on which a series currently stands. That position lives in the series itself,
 * so two walks over one measurement cannot overlap, and a walk starts with Rewind and ReadNext
 * before it looks at Current. The columns hold bare pointers into the measurement and must not
 * outlive it.
 */
#include "unitStorage_MeasureExport.h"

#include "unitStorage_ExportText.h"

#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Ids.h"
#include "unitStorage.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <QIODevice>

#include <limits>

namespace mfdexport {

namespace {
// Quotes a field when a comma, a quote or a line break would split it: P, "A" becomes "P, ""A""".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
}  // namespace

std::vector<TColumn> Columns(const TMeasureVideMFD& vide)
{
    std::vector<TColumn> columns;
    const auto sensors = GetEmbeddedSensors();
    const auto units = GetTableSensorUOM();
    for (int i = 0; i < vide.Data->Series.Count(); ++i) {
        TMeasureDataSeries* series = vide.Data->Series.Get(i);
        if (series->DataType == 0) continue;  // events are not values
        TColumn c;
        c.series = series;
        // A table is taken when the sensor at the series' LocaleUID also has its MasterUID; on a
        // mismatch the column falls back to the recorded code.
        const TMeasureSensor* ms = vide.Sensors.FindByLocale(series->LocaleUID);
        if (ms && ms->MasterUID == series->MasterUID && ms->Table) c.table = ms->Table.get();
        const std::optional<TMasterInfo> kind = sensors ? sensors->FindKindById(series->MasterUID) : std::nullopt;
        c.caption = kind && !kind->caption.isEmpty() ? kind->caption
                                                     : QStringLiteral("%1").arg(series->MasterUID, 8, 16, QLatin1Char('0'));
        // Without a table the column holds the recorded code: the battery's is in millivolts, the
        // others have no unit to name.
        if (kind && units && c.table) c.unit = units->UnitName(kind->guid, c.table->UnitOfTable);
        else if (series->MasterUID == sensorkind::kPWR.data1) c.unit = QStringLiteral("мВ");
        else if (series->MasterUID == sensorkind::kHR.data1) {
            c.divisor = 10;
            c.unit = units ? units->UnitName(sensorkind::kHR, 1) : QString();
            if (c.unit.isEmpty()) c.unit = QStringLiteral("%");
        }
        if (c.table && sensors) {
            std::shared_ptr<TSensor> sensor = sensors->CreateSensorByIds(series->MasterUID, series->ModelUID);
            // A model without "Value" is not kept, because Value() reads that output without a
            // check.
            if (sensor && sensor->Value(QStringLiteral("Value"))) {
                sensor->table = sensor->CreateTable(c.table->Mode);
                if (sensor->table) {
                    sensor->table->Assign(*c.table);
                    c.raw = sensor->Value(QStringLiteral("RAW"));
                    c.rawP = sensor->Value(QStringLiteral("RAWP"));
                    c.rawPT = sensor->Value(QStringLiteral("RAWPT"));
                    c.value = sensor->Value(QStringLiteral("Value"));
                    // Moved last, so a set sensor means its table and output are in place. The
                    // pointers above belong to the model, which copies of the column share and
                    // keep alive.
                    c.sensor = std::move(sensor);
                }
            }
        }
        columns.push_back(c);
    }
    // Sensors of one kind are told apart by their number on the gauge: every one of them, decided
    // on the captions as they were before any got its number.
    std::vector<bool> repeated(columns.size(), false);
    // Two sensors captioned P with LocaleUID 1 and 2 become "P #1" and "P #2". Renaming inside
    // this loop would hide the first from the second.
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = 0; j < columns.size(); ++j)
            if (i != j && columns[i].caption == columns[j].caption &&
                columns[i].series->LocaleUID != columns[j].series->LocaleUID)
                repeated[i] = true;
    for (size_t i = 0; i < columns.size(); ++i)
        if (repeated[i]) columns[i].caption += QStringLiteral(" #%1").arg(columns[i].series->LocaleUID);
    return columns;
}

// Needs a current point: the last ReadNext on the series must have succeeded.
double Value(const TColumn& column)
{
    const TMeasurePoint& pt = column.series->Current;
    if (!column.table) return double(pt.Value1) / column.divisor;
    if (TSensor* s = column.sensor.get()) {
        // The model's own conversion: RAW (or RAWP with RAWPT) in, Value out.
        if (column.raw) column.raw->SetValue(pt.Value1);
        if (column.rawP) column.rawP->SetValue(pt.Value1);
        if (column.rawPT) column.rawPT->SetValue(pt.Value2);
        // Runs after the inputs are set and before the output is read; otherwise the result would
        // belong to the previous point.
        s->Recalculate();
        return column.value->AsDouble();
    }
    // Reached when there is a table but no usable model; a table that cannot calculate gives 0.
    TCalibrateInput in;
    in.inputs[0] = pt.Value1;
    in.inputs[1] = pt.Value2;
    in.channel = 0;
    return column.table->Calculate(in) ? in.result : 0.0;
}

// 86400123 ms gives 2000-01-02T00:00:00.123. Negative times are clamped to the start of 2000.
QString IsoTime(std::int64_t ms)
{
    if (ms < 0) ms = 0;
    const std::int64_t seconds = ms / 1000;
    // Checked before the cast, which would otherwise wrap to an early date; the caller gets an
    // empty text.
    if (seconds > std::numeric_limits<std::uint32_t>::max()) return {};
    const TWallTime t = storage::WallTimeOfSeconds2000(std::uint32_t(seconds));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'))
        .arg(int(ms % 1000), 3, 10, QLatin1Char('0'));
}

// On false, blocks already handed to the device stay there. `rows` may be null and is set on
// success.
bool WriteCsv(const TMeasureVideMFD& vide, QIODevice& out, qint64* rows)
{
    std::vector<TColumn> columns = Columns(vide);
    QStringList head{QStringLiteral("Time"), QStringLiteral("Device time (s)")};
    for (const TColumn& c : columns) head << csvField(c.unit.isEmpty() ? c.caption : c.caption + QStringLiteral(", ") + c.unit);
    QByteArray text = QByteArrayLiteral("\xEF\xBB\xBF") + head.join(QLatin1Char(',')).toUtf8() + "\r\n";
    text.reserve((1 << 20) + 4096);
    TIsoTimeWriter times;

    std::vector<bool> has(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i].series->Rewind();
        has[i] = columns[i].series->ReadNext();
    }
    qint64 written = 0;
    for (;;) {
        std::int64_t now = std::numeric_limits<std::int64_t>::max();
        for (size_t i = 0; i < columns.size(); ++i)
            if (has[i]) now = std::min(now, columns[i].series->Current.Time);
        if (now == std::numeric_limits<std::int64_t>::max()) break;
        times.Append(text, now);
        text += ',';
        AppendFixed(text, double(now) / 1000.0, 3);
        for (size_t i = 0; i < columns.size(); ++i) {
            text += ',';
            // The comma is already written, so a series without a point leaves an empty cell and
            // later columns keep their place.
            if (!has[i] || columns[i].series->Current.Time != now) continue;
            AppendGeneral10(text, Value(columns[i]));
            // Read after the conversion, since it replaces Current. A time repeated within a
            // series gives another row.
            has[i] = columns[i].series->ReadNext();
        }
        text += "\r\n";
        ++written;
        if (text.size() > (1 << 20)) {
            if (out.write(text) != text.size()) return false;
            text.clear();
        }
    }
    if (out.write(text) != text.size()) return false;
    if (rows) *rows = written;
    return true;
}

}  // namespace mfdexport
