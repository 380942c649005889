/*
 * Holds the lists of sensor kinds and sensor models, and builds sensors and data series from the
 * model records. The constructor fills in the kinds only, so models have to be registered before
 * anything can be created. Lookups scan the lists in registration order and return copies, with
 * one mutex guarding both lists. The creating methods first copy the matching record under that
 * mutex, then release it and call the record's constructor function. This order matters because
 * make calls FindKind, which locks the same mutex again.
 */
#include "unitEmbedded_Sensors.h"

#include "unitCore_Service.h"
#include "unitSensors_Ids.h"
#include "unitStorage_DataSeries.h"

#include <QMutexLocker>

namespace {

TServiceSlot<IEmbeddedSensors>& slot()
{
    static TServiceSlot<IEmbeddedSensors> s([] { return std::make_shared<TEmbeddedSensors>(); });
    return s;
}

}  // namespace

const std::vector<tagItemEmbeddedMaster>& BuiltInSensorKinds()
{
    // Built once, on the first call. The order of the rows decides the indexes KindItem gives
    // after a fresh start or a Reset.
    static const std::vector<tagItemEmbeddedMaster> kinds = {
        {sensorkind::kSYS, "SYS", QString::fromUtf8("Системные")},
        {sensorkind::kT, "T", QString::fromUtf8("Температура")},
        {sensorkind::kP, "P", QString::fromUtf8("Давление")},
        {sensorkind::kPT, "PT", QString::fromUtf8("Давление (Т)")},
        {sensorkind::kF, "F", QString::fromUtf8("Нагрузка")},
        {sensorkind::kHR, "HR", QString::fromUtf8("Уд.Эл.Проводимость")},
        {sensorkind::kHS, "HS", QString::fromUtf8("Влажность")},
        {sensorkind::kLM, "LM", QString::fromUtf8("Локатор Муфт")},
        {sensorkind::kENC, "ENC", QString::fromUtf8("Энкодер")},
        {sensorkind::kSPD, "SPD", QString::fromUtf8("Скорость")},
        {sensorkind::kLIN, "LIN", QString::fromUtf8("Линейное Перемещение")},
        {sensorkind::kDPTH, "DPTH", QString::fromUtf8("Глубина")},
        {sensorkind::kFLOW, "FLOW", QString::fromUtf8("Расход")},
        {sensorkind::kKBD, "KBD", QString::fromUtf8("Клавиатура")},
        {sensorkind::kJOY, "JOY", QString::fromUtf8("Джойстик")},
        {sensorkind::kLED, "LED", QString::fromUtf8("Индикация")},
        {sensorkind::kPWR, "PWR", QString::fromUtf8("Батарея")},
        {sensorkind::kRTC, "RTC", QString::fromUtf8("Часы")},
        {sensorkind::kMPU, "MPU", QString::fromUtf8("Motion Processing Units")},
        {sensorkind::kACC, "ACC", QString::fromUtf8("Акселерометр")},
        {sensorkind::kGYR, "GYR", QString::fromUtf8("Гироскоп")},
        {sensorkind::k3D, "3D", QString::fromUtf8("Yaw-Pitch-Roll")},
        {sensorkind::kIED, "IED", QString::fromUtf8("Interface Exchange Data")},
    };
    return kinds;
}

// The results are separate bits, so those of several kinds can be combined with OR: temperature
// and pressure give 16 | 32 = 48, and a kind without a bit adds nothing.
std::uint32_t SensorChannelBit(const TEGUID& kind)
{
    if (kind == sensorkind::kPWR) return 8;
    if (kind == sensorkind::kT) return 16;
    if (kind == sensorkind::kP) return 32;
    if (kind == sensorkind::kHR) return 128;
    return 0;
}

// During construction the virtual call runs this class's own version, even if a derived class
// overrides it.
TEmbeddedSensors::TEmbeddedSensors() { RegisterBuiltInKinds(); }

void TEmbeddedSensors::RegisterBuiltInKinds()
{
    // The lock is taken inside RegisterKind for each row, so it must not be held here. Repeating
    // the call adds nothing, because known GUIDs are skipped.
    for (const tagItemEmbeddedMaster& k : BuiltInSensorKinds()) RegisterKind(k);
}

// Removes the built-in kinds too; FindKind finds nothing until kinds are registered again.
void TEmbeddedSensors::ClearAll()
{
    QMutexLocker guard(&m_lock);
    m_models.clear();
    m_kinds.clear();
}

void TEmbeddedSensors::Reset()
{
    // Both calls lock for themselves. Holding m_lock across them would deadlock, as a default
    // QMutex is not recursive.
    ClearAll();
    RegisterBuiltInKinds();
}

void TEmbeddedSensors::RegisterKind(const tagItemEmbeddedMaster& kind)
{
    // The search and the insertion share one lock, so two threads registering the same GUID cannot
    // both add it. The first registration wins, and a later one does not update its name.
    QMutexLocker guard(&m_lock);
    for (const TMasterInfo& k : m_kinds)
        if (k.guid == kind.guid) return;
    m_kinds.push_back(kind);
}

void TEmbeddedSensors::RegisterModel(const tagApplicationSensor& model)
{
    QMutexLocker guard(&m_lock);
    // A duplicate means the same kind and model together, so one model GUID may appear under
    // several kinds.
    for (const tagApplicationSensor& m : m_models)
        if (m.kind == model.kind && m.model == model.model) return;
    m_models.push_back(model);
}

std::optional<TMasterInfo> TEmbeddedSensors::FindKind(const TEGUID& kind) const
{
    QMutexLocker guard(&m_lock);
    for (const TMasterInfo& k : m_kinds)
        if (k.guid == kind) return k;
    return std::nullopt;
}

std::optional<TMasterInfo> TEmbeddedSensors::FindKindById(std::uint32_t kindId) const
{
    QMutexLocker guard(&m_lock);
    // Compares only the first 32 bits of the GUID. If two kinds shared them, the one registered
    // earlier would be returned.
    for (const TMasterInfo& k : m_kinds)
        if (k.guid.data1 == kindId) return k;
    return std::nullopt;
}

std::optional<tagApplicationSensor> TEmbeddedSensors::FindModel(const TEGUID& kind, const TEGUID& model) const
{
    QMutexLocker guard(&m_lock);
    for (const tagApplicationSensor& m : m_models)
        if (m.kind == kind && m.model == model) return m;
    return std::nullopt;
}

// Call without holding m_lock, because FindKind below takes it. An empty record, a missing
// constructor function or a constructor that returns null all give null, so callers can pass on a
// failed lookup unchecked.
std::unique_ptr<TSensor> TEmbeddedSensors::make(const std::optional<tagApplicationSensor>& model) const
{
    if (!model || !model->constructor) return nullptr;
    std::unique_ptr<TSensor> sensor = model->constructor();
    if (!sensor) return nullptr;
    sensor->info.kind = model->kind;
    sensor->info.model = model->model;
    sensor->info.instance = model->instance;
    sensor->info.kindCode = model->kindCode;
    sensor->info.modelName = model->modelName;
    sensor->info.recorded = model->recorded;
    sensor->info.constructor = model->constructor;
    sensor->seriesConstructor = model->series;
    // The GUID is set first so that a sensor whose kind is not registered still carries it; a
    // registered kind then replaces the whole record.
    sensor->kind.guid = model->kind;
    if (const std::optional<TMasterInfo> kind = FindKind(model->kind)) sensor->kind = *kind;
    // Comes last, when info, seriesConstructor and kind are already filled in.
    sensor->CreateValues();
    return sensor;
}

std::unique_ptr<TSensor> TEmbeddedSensors::CreateByModelKey(const TEGUID& model) const
{
    std::optional<tagApplicationSensor> found;
    {
        // The inner block ends the lock before make runs.
        QMutexLocker guard(&m_lock);
        for (const tagApplicationSensor& m : m_models)
            if (m.model == model) {
                found = m;
                break;
            }
    }
    return make(found);
}

std::unique_ptr<TSensor> TEmbeddedSensors::CreateSensor(const TEGUID& kind, const TEGUID& model) const
{
    // FindModel has released the lock by the time make starts.
    return make(FindModel(kind, model));
}

std::unique_ptr<TSensor> TEmbeddedSensors::CreateSensorByIds(std::uint32_t kindId, std::uint32_t modelId) const
{
    std::optional<tagApplicationSensor> found;
    {
        QMutexLocker guard(&m_lock);
        // Both ids must match the same record, and the search stops at the first one that does.
        for (const tagApplicationSensor& m : m_models)
            if (m.kind.data1 == kindId && m.model.data1 == modelId) {
                found = m;
                break;
            }
    }
    return make(found);
}

int TEmbeddedSensors::ModelCount() const
{
    QMutexLocker guard(&m_lock);
    return int(m_models.size());
}

std::optional<tagApplicationSensor> TEmbeddedSensors::ModelItem(int index) const
{
    QMutexLocker guard(&m_lock);
    // The bounds are checked under the same lock as the access, so an index that became stale
    // after ModelCount gives an empty result.
    if (index < 0 || index >= int(m_models.size())) return std::nullopt;
    return m_models[size_t(index)];
}

int TEmbeddedSensors::KindCount() const
{
    QMutexLocker guard(&m_lock);
    return int(m_kinds.size());
}

std::optional<TMasterInfo> TEmbeddedSensors::KindItem(int index) const
{
    QMutexLocker guard(&m_lock);
    if (index < 0 || index >= int(m_kinds.size())) return std::nullopt;
    return m_kinds[size_t(index)];
}

std::unique_ptr<TMeasureDataSeries> TEmbeddedSensors::CreateSeriesByIds(std::uint32_t kindId, std::uint32_t modelId) const
{
    TSensorSeriesConstructor series = nullptr;
    {
        QMutexLocker guard(&m_lock);
        for (const tagApplicationSensor& m : m_models) {
            // Model id 0 acts as a wildcard for the system kind only: the first registered system
            // model supplies the series, whatever its own id.
            const bool systemWithoutModel = kindId == sensorkind::kSYS.data1 && modelId == 0 && m.kind == sensorkind::kSYS;
            if (m.kind.data1 == kindId && (m.model.data1 == modelId || systemWithoutModel)) {
                // The first match ends the search even if it has no series function; the result is
                // then null.
                series = m.series;
                break;
            }
        }
    }
    // Called after the lock is released, so the series function may itself use the registry.
    return series ? series() : nullptr;
}

std::shared_ptr<IEmbeddedSensors> GetEmbeddedSensors() { return slot().Get(); }

namespace services {
// Works on the same slot that GetEmbeddedSensors reads.
void InstallEmbeddedSensors(std::shared_ptr<IEmbeddedSensors> instance) { slot().Install(std::move(instance)); }
void ReleaseEmbeddedSensors() { slot().Release(); }
}  // namespace services
