#include "unitExChart_Set.h"

#include "unitCore_Process.h"
#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitStorage_DataSeries.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <functional>

namespace {

TChartMeasurementOpener& globalOpener()
{
    static TChartMeasurementOpener opener;
    return opener;
}

QString tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    auto locale = GetSystemLocale();
    return locale ? locale->Translate(s) : s;
}

// The registered recorded model of a stored (kind id, model id) pair: the "sensor class" a series
// must have to be charted.
std::optional<tagApplicationSensor> recordedModel(IEmbeddedSensors& registry, std::uint32_t master, std::uint32_t model)
{
    for (int i = 0; i < registry.ModelCount(); ++i) {
        const auto m = registry.ModelItem(i);
        if (m && m->kind.data1 == master && m->model.data1 == model) return m->recorded ? m : std::nullopt;
    }
    return std::nullopt;
}

// Records [first, last) of a series hold every record whose time is inside [begin, end];
// `inside` of them are.
struct TRecordSpan {
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype inside = 0;
    std::int64_t latest = std::numeric_limits<std::int64_t>::min();  // of every record, inside or not
};

// Reads only the time field (the first 8 bytes of a record in every layout) of each record: a
// window of a day in a measurement of weeks decodes the day, not the weeks. `turn` gives the
// event loop a turn every 64 Ki records.
TRecordSpan recordsInWindow(const TMeasureDataSeries& series, std::int64_t begin, std::int64_t end,
                            const std::function<void()>& turn)
{
    TRecordSpan span;
    const int recordSize = TMeasureDataSeries::RecordSize(series.DataType);
    if (recordSize == 0) return span;
    const qsizetype records = series.Points.Size() / recordSize;
    const uchar* base = reinterpret_cast<const uchar*>(series.Points.ConstData());
    span.first = records;
    constexpr qsizetype kBlock = 0x10000;
    for (qsizetype from = 0; from < records; from += kBlock) {
        if (from > 0) turn();
        const qsizetype to = std::min(records, from + kBlock);
        const uchar* at = base + from * recordSize;
        for (qsizetype k = from; k < to; ++k, at += recordSize) {
            const std::int64_t t = qFromLittleEndian<qint64>(at);
            span.latest = std::max(span.latest, t);
            if (t < begin || t > end) continue;
            if (span.inside++ == 0) span.first = k;
            span.last = k + 1;
        }
    }
    if (span.inside == 0) span.first = span.last = 0;
    return span;
}

}  // namespace

void SetChartMeasurementOpener(TChartMeasurementOpener opener) { globalOpener() = std::move(opener); }
TChartMeasurementOpener ChartMeasurementOpener() { return globalOpener(); }

const TChartMeasureSensor* IChartMeasurement::FindSensor(std::uint32_t master, std::uint32_t model, std::uint32_t locale) const
{
    for (int i = 0; i < SensorCount(); ++i) {
        const TChartMeasureSensor* s = Sensor(i);
        if (s && s->MasterUID == master && s->ModelUID == model && s->LocaleUID == locale) return s;
    }
    return nullptr;
}

TExChartSet::TExChartSet(const QString& fileName) : FileName(fileName) {}
TExChartSet::~TExChartSet() = default;

int TExChartSet::Open()
{
    const TChartMeasurementOpener opener = Opener ? Opener : globalOpener();
    if (!opener) return chartsetcode::kNoStorageClass;
    std::unique_ptr<IChartMeasurement> m;
    const int rc = opener(FileName, &m);
    if (rc != chartsetcode::kOk) return rc;
    if (!m) return chartsetcode::kNotLoaded;
    return Open(std::move(m));
}

int TExChartSet::Open(std::unique_ptr<IChartMeasurement> measurement)
{
    m_measurement.reset();
    if (!measurement) return chartsetcode::kNotLoaded;
    if (!measurement->Series()) return chartsetcode::kNoData;
    if (measurement->SensorCount() == 0) return chartsetcode::kNoSensors;
    if (measurement->Series()->Count() == 0) return chartsetcode::kNoSeries;
    m_measurement = std::move(measurement);
    return chartsetcode::kOk;
}

void TExChartSet::ReleaseSeriesData()
{
    TMeasureDataSeriesList* list = m_measurement ? m_measurement->Series() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) list->Get(i)->Points.Clear();
}

int TChartSet_MFD_ZORV::Fill()
{
    if (!m_measurement) return chartsetcode::kNotOpened;
    IChartMeasurement& m = *m_measurement;
    TMeasureDataSeriesList& list = *m.Series();
    Items.clear();
    TimeRange.Unset();
    PointsLeftOut = 0;
    StoredEnd = 0;

    auto process = GetProcess();
    TProcessParams params = process->GetParams();
    params.caption = tr("Загрузка измерения");
    params.subtext.clear();
    params.staticIcon = 3;
    params.animatedIcon = 7;
    params.minimum = 0;
    params.maximum = list.Count();
    params.position = 0;
    process->ShowWith(params);

    // 1. Time filter: the first TimeFilterSeconds of the measurement (all of it when 0 or less).
    //    A load window, when given, takes its place.
    const bool windowed = LoadWindow.BeginSet() && LoadWindow.EndSet();
    const std::int64_t start = windowed ? LoadWindow.Begin() : std::int64_t(m.OnTime()) * 1000;
    const bool filtered = windowed || TimeFilterSeconds > 0;
    const std::int64_t end = windowed ? LoadWindow.End() : (std::int64_t(m.OnTime()) + TimeFilterSeconds) * 1000;

    // 2. The root item.
    TExChartSetItem root;
    root.Kind = chartitem::Root;
    root.Text[0] = m.DeviceName() + tr(" № ") + m.DeviceNumber();
    root.Text[1] = tr("Время");
    Items.push_back(root);

    auto registry = GetEmbeddedSensors();
    auto units = GetTableSensorUOM();

    // 3, 4. An item per series that has a recorded sensor and a chart sensor.
    std::vector<int> sensorItems;
    for (int i = 0; i < list.Count(); ++i) {
        TMeasureDataSeries* series = list.Get(i);
        const TChartMeasureSensor* ms = m.FindSensor(series->MasterUID, series->ModelUID, series->LocaleUID);
        const auto model = registry ? recordedModel(*registry, series->MasterUID, series->ModelUID) : std::nullopt;
        if (!ms || !model) continue;
        TExChartSensor* chartSensor = OnSensor ? OnSensor(series->MasterUID, false, 0) : nullptr;
        if (!chartSensor) continue;
        chartSensor->SetVisible(true);
        const auto kind = registry->FindKindById(series->MasterUID);

        TExChartSetItem item;
        item.Kind = chartitem::Sensor;
        item.Parent = 0;
        item.Series = series;
        item.MeasureSensor = ms;
        item.KindCaption = kind ? kind->caption : QString();
        item.ChartSensor = chartSensor;
        item.MasterUID = series->MasterUID;
        item.ModelUID = series->ModelUID;
        item.LocaleUID = series->LocaleUID;
        item.TableKind = ms->TableKind;
        const int itemIndex = int(Items.size());
        Items.push_back(item);
        sensorItems.push_back(itemIndex);

        const TEGUID kindGuid = kind ? kind->guid : model->kind;
        if (ms->Table) {
            // The unit of a calibrated value is the unit of the table's output.
            if (units) chartSensor->UOM = units->UnitName(kindGuid, ms->Table->UnitOfTable);
            const int inputs = std::min<int>(ms->Table->ChannelCount, kCalibrateChannels);
            if (inputs > 0) {
                chartSensor->SetFlag(sensorflag::Calibrated, true);
                for (int k = 0; k < inputs; ++k) {
                    TExChartSensor* raw = OnSensor(series->MasterUID, true, k);
                    if (!raw) continue;
                    TExChartSetItem sub = item;
                    sub.Kind = chartitem::RawSensor;
                    sub.Parent = itemIndex;
                    sub.ChartSensor = raw;
                    sub.Input = k;
                    Items.push_back(sub);
                }
            }
        } else if (units) {
            const QString unit = units->UnitName(kindGuid, 0xFFFF);
            if (!unit.isEmpty()) chartSensor->UOM = unit;
        }
    }

    // 5. Points.
    for (int i = 0; i < list.Count(); ++i) {
        TMeasureDataSeries* series = list.Get(i);
        for (int itemIndex : sensorItems) {
            const TExChartSetItem& item = Items[size_t(itemIndex)];
            if (item.Series != series) continue;
            TExChartSensor* cs = item.ChartSensor;
            const bool calibrated = cs->Has(sensorflag::Calibrated) && item.MeasureSensor->Table;
            const TCustomCalibrateTable* table = item.MeasureSensor->Table;
            // The raw sub-sensors of this item, by input.
            std::vector<std::pair<int, TExChartSensor*>> raws;
            for (const TExChartSetItem& sub : Items)
                if (sub.Kind == chartitem::RawSensor && sub.Parent == itemIndex) raws.emplace_back(sub.Input, sub.ChartSensor);

            const int recordSize = TMeasureDataSeries::RecordSize(series->DataType);
            const qsizetype stored = recordSize > 0 ? series->Points.Size() / recordSize : 0;
            // The records to decode: all of them, or for a time window the span from the first to
            // the last record inside it, found by their time fields alone (the clock may have been
            // set back, so records inside the window need not be contiguous or come first).
            TRecordSpan span{0, stored, stored};
            if (filtered) {
                span = recordsInWindow(*series, start, end, [&] {
                    process->SetSubText(cs->Caption);
                    QCoreApplication::processEvents();
                });
                PointsLeftOut += stored - span.inside;
                if (stored > 0) StoredEnd = std::max(StoredEnd, span.latest);
            }
            cs->Reserve(cs->PointCount() + span.inside);
            for (auto& r : raws) r.second->Reserve(r.second->PointCount() + span.inside);

            series->Points.Seek(span.first * recordSize);
            qsizetype read = 0;
            for (qsizetype k = span.first; k < span.last && series->ReadNext(); ++k) {
                // The progress line and the event loop every 64 Ki points: often enough to keep
                // the window painting, rare enough to cost nothing against the points.
                if ((++read & 0xFFFF) == 0) {
                    process->SetSubText(cs->Caption + QStringLiteral(" : ") + QString::number(cs->PointCount()));
                    QCoreApplication::processEvents();
                }
                const TMeasurePoint& pt = series->Current;
                if (filtered && (pt.Time < start || pt.Time > end)) continue;
                if (!TimeRange.BeginSet()) TimeRange.Set(pt.Time, pt.Time);
                else TimeRange.Set(std::min(TimeRange.Begin(), pt.Time), std::max(TimeRange.End(), pt.Time));
                if (calibrated) {
                    TCalibrateInput in;
                    in.inputs[0] = pt.Value1;
                    in.inputs[1] = pt.Value2;
                    in.channel = 0;
                    // A conversion that fails plots 0 for the point, not a gap.
                    const double value = table->Calculate(in) ? in.result : 0.0;
                    cs->AddPoint(value, pt.Time);
                    for (auto& r : raws) r.second->AddPoint(double(in.inputs[size_t(r.first)]), pt.Time);
                } else {
                    cs->AddPoint(double(pt.Value1), pt.Time);
                }
            }
        }
        params = process->GetParams();
        params.position = i + 1;
        process->SetParams(params);
    }
    // The level-of-detail index of every filled sensor, once, now that its points are in.
    for (int itemIndex : sensorItems) Items[size_t(itemIndex)].ChartSensor->BuildIndex();
    for (const TExChartSetItem& sub : Items)
        if (sub.Kind == chartitem::RawSensor) sub.ChartSensor->BuildIndex();
    process->Hide();
    return chartsetcode::kOk;
}

TExChartSet* TExChartSetList::Add(std::unique_ptr<TExChartSet> set)
{
    m_items.push_back(std::move(set));
    return m_items.back().get();
}

TExChartSet* TExChartSetList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}
