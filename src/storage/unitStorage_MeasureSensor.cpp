/*
 * Stores each sensor of a measurement as one chunk and rebuilds it on loading. A chunk is a head
 * of six 32-bit values, followed by the calibration table's own bytes if there is a table. Reading
 * depends on the sensor registry: the ids select a sensor class, which creates the table object
 * that then parses the rest.
 */
#include "unitStorage_MeasureSensor.h"

#include "unitCore_Bytes.h"
#include "unitEmbedded_Calibrate.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensors.h"
#include "unitStorage.h"

// Constructor and destructor are defined here because the header only forward-declares
// TCustomCalibrateTable, and unique_ptr needs the full type to delete it.
TMeasureSensor::TMeasureSensor() = default;
TMeasureSensor::~TMeasureSensor() = default;

int TMeasureSensor::SaveToStorage(TStorage& storage)
{
    QByteArray bytes;
    TByteWriter out(bytes);
    // The length counts the five values after this one: 4 + 20 = 24 bytes, kHeadSize.
    out.i32(kHeadLength);
    out.i32(Table ? kHasTable : 0);
    out.u32(MasterUID);
    out.u32(ModelUID);
    out.u32(LocaleUID);
    // The mode comes back in ReadChunk as the kind given to CreateTable; without the table flag it
    // is not used.
    out.i32(Table ? Table->Mode : 0);
    if (Table) bytes += Table->SaveToBytes();
    storage.Chunks.Add(kChunkId)->SetData(bytes);
    return 0;
}

int TMeasureSensor::LoadFromStorage(TStorage&)
{
    // Several chunks can share the id, so a single sensor cannot tell which one is its own.
    return -1;
}

bool TMeasureSensor::ReadChunk(const QByteArray& bytes)
{
    TByteReader in(bytes);
    if (!in.need(kHeadSize)) return false;
    if (in.i32() != kHeadLength) return false;
    const std::int32_t flags = in.i32();
    MasterUID = in.u32();
    ModelUID = in.u32();
    LocaleUID = in.u32();
    const std::int32_t kind = in.i32();
    const auto registry = GetEmbeddedSensors();
    if (!registry) return false;
    // This sensor is temporary and serves to create the table. It is required even when no table
    // is stored, so unknown ids are refused either way.
    const std::unique_ptr<TSensor> sensor = registry->CreateSensorByIds(MasterUID, ModelUID);
    if (!sensor) return false;
    Table.reset();
    if (flags & kHasTable) {
        std::unique_ptr<TCustomCalibrateTable> table = sensor->CreateTable(kind);
        if (!table) return false;
        if (table->LoadFromBytes(bytes.mid(kHeadSize)) != 0) return false;
        // Taken over only after the bytes were read successfully; a failed table is never left in
        // the sensor.
        Table = std::move(table);
    }
    return true;
}

QStringList TMeasureSensor::DumpLines() const
{
    QStringList lines;
    lines << QStringLiteral("MasterUID: %1").arg(MasterUID, 8, 16, QLatin1Char('0'))
          << QStringLiteral("ModelUID: %1").arg(ModelUID, 8, 16, QLatin1Char('0'))
          << QStringLiteral("LocaleUID: %1").arg(LocaleUID)
          << QStringLiteral("Table: ") + (Table ? QString::fromLatin1(Table->ClassName()) : QStringLiteral("-"));
    return lines;
}

TMeasureSensor* TMeasureSensorList::Add(std::unique_ptr<TMeasureSensor> sensor)
{
    m_items.push_back(std::move(sensor));
    return m_items.back().get();
}

TMeasureSensor* TMeasureSensorList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TMeasureSensor* TMeasureSensorList::FindByLocale(std::uint32_t localeUID) const
{
    for (const auto& s : m_items)
        if (s->LocaleUID == localeUID) return s.get();
    return nullptr;
}

int TMeasureSensorList::SaveToStorage(TStorage& storage)
{
    for (const auto& s : m_items) s->SaveToStorage(storage);
    return 0;
}

// Existing items stay, so loading twice into one list without Clear doubles the sensors.
int TMeasureSensorList::LoadFromStorage(TStorage& storage)
{
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* chunk = storage.Chunks.Get(i);
        if (chunk->Id != TMeasureSensor::kChunkId) continue;
        auto sensor = std::make_unique<TMeasureSensor>();
        if (sensor->ReadChunk(chunk->Bytes())) m_items.push_back(std::move(sensor));
    }
    return 0;
}

bool TMeasureSensorList::Dump(const QString& fileName)
{
    QStringList lines;
    for (const auto& s : m_items) lines << s->DumpLines() << QString();
    return storage::AppendDumpText(fileName, storage::DumpFrame(ClassName(), lines));
}
