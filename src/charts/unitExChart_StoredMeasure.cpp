#include "unitExChart_StoredMeasure.h"

#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensors.h"
#include "unitStorage.h"

namespace {

constexpr std::int32_t kChunkOnTime = 1004;
constexpr std::int32_t kChunkModelGuid = 2004;
constexpr std::int32_t kChunkName = 2007;
constexpr std::int32_t kChunkSerial = 3016;
constexpr std::int32_t kChunkSensor = 5000;
constexpr std::int32_t kSensorHeadLength = 20;

}  // namespace

TChartStoredMeasurement::TChartStoredMeasurement() = default;
TChartStoredMeasurement::~TChartStoredMeasurement() = default;

const TChartMeasureSensor* TChartStoredMeasurement::Sensor(int index) const
{
    return index >= 0 && index < SensorCount() ? &m_sensors[size_t(index)] : nullptr;
}

int TChartStoredMeasurement::Load(const QString& fileName)
{
    TStorage storage;
    storage.FileName = fileName;
    // Mapped, not read: the series view the file's bytes until the chart has taken its points
    // (the window then releases them), so a measurement of weeks is never copied in memory.
    if (storage.LoadMapped() != 0) return chartsetcode::kNotLoaded;

    // Identification: the model GUID must be there; the name is shown in the tree.
    const TStorageChunk* model = storage.Chunks.Find(kChunkModelGuid);
    if (!model || model->Size() == 0) return chartsetcode::kNoIdentify;
    if (const TStorageChunk* c = storage.Chunks.Find(kChunkName)) m_name = cp1251::decode(c->Bytes());
    if (const TStorageChunk* c = storage.Chunks.Find(kChunkSerial)) {
        TByteReader r(c->Bytes());
        const std::uint32_t serial = r.u32();
        if (r.ok()) m_number = QString::number(serial);
    }

    // Info: the start of recording (a later chunk with the same Id wins, as the info reads them).
    bool haveOnTime = false;
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* c = storage.Chunks.Get(i);
        if (c->Id != kChunkOnTime) continue;
        TByteReader r(c->Bytes());
        const std::uint32_t t = r.u32();
        if (r.ok()) {
            m_onTime = t;
            haveOnTime = true;
        }
    }
    if (!haveOnTime) return chartsetcode::kNoInfo;

    // Sensors: a head of 24 bytes and, with flag bit 0, the calibration table. Sensors that cannot
    // be read are dropped silently.
    auto registry = GetEmbeddedSensors();
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* c = storage.Chunks.Get(i);
        if (c->Id != kChunkSensor) continue;
        TByteReader r(c->Bytes());
        const std::int32_t headLength = r.i32();
        const std::int32_t flags = r.i32();
        TChartMeasureSensor s;
        s.MasterUID = r.u32();
        s.ModelUID = r.u32();
        s.LocaleUID = r.u32();
        s.TableKind = r.i32();
        if (!r.ok() || headLength != kSensorHeadLength) continue;
        std::unique_ptr<TSensor> owner = registry ? registry->CreateSensorByIds(s.MasterUID, s.ModelUID) : nullptr;
        if (!owner) continue;
        if (flags & 1) {
            std::unique_ptr<TCustomCalibrateTable> table = owner->CreateTable(s.TableKind);
            if (!table) continue;
            if (table->LoadFromBytes(c->Bytes().mid(r.pos())) != 0) continue;
            owner->table = std::move(table);
            s.Table = owner->table.get();
        }
        m_owners.push_back(std::move(owner));
        m_sensors.push_back(s);
    }

    if (m_series.LoadFromStorage(storage) != 0) return chartsetcode::kNoData;
    return chartsetcode::kOk;
}

int OpenStoredMeasurement(const QString& fileName, std::unique_ptr<IChartMeasurement>* out)
{
    auto m = std::make_unique<TChartStoredMeasurement>();
    const int rc = m->Load(fileName);
    if (rc != chartsetcode::kOk) return rc;
    *out = std::move(m);
    return chartsetcode::kOk;
}
