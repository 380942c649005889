#pragma once
// TMeasureSensor: one sensor a measurement was recorded with (chunk 5000: ids and, optionally,
// its calibration table); TMeasureSensorList owns them.
#include "unitStorage_MeasureChunk.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCustomCalibrateTable;

class TMeasureSensor : public TMeasureChunk {
public:
    static constexpr std::int32_t kChunkId = 5000;
    static constexpr int kHeadSize = 24;
    static constexpr std::int32_t kHeadLength = 20;
    static constexpr std::int32_t kHasTable = 0x1;

    TMeasureSensor();
    ~TMeasureSensor() override;
    QString ClassName() const override { return QStringLiteral("TMeasureSensor"); }

    std::uint32_t MasterUID = 0;
    std::uint32_t ModelUID = 0;
    std::uint32_t LocaleUID = 0;
    std::unique_ptr<TCustomCalibrateTable> Table;

    // Adds one chunk 5000: the 24-byte head and the table's stream form when there is a table.
    int SaveToStorage(TStorage& storage) override;
    // A sensor is read by its list.
    int LoadFromStorage(TStorage& storage) override;
    // Reads one chunk 5000; false when the sensor must be dropped (short head, head length other
    // than 20, no sensor class for the ids, no table of the stored kind, a table that fails to read).
    bool ReadChunk(const QByteArray& bytes);
    QStringList DumpLines() const;
};

class TMeasureSensorList : public TMeasureChunk {
public:
    QString ClassName() const override { return QStringLiteral("TMeasureSensorList"); }

    TMeasureSensor* Add(std::unique_ptr<TMeasureSensor> sensor);
    int Count() const { return int(m_items.size()); }
    TMeasureSensor* Get(int index) const;
    // The first sensor with that LocaleUID.
    TMeasureSensor* FindByLocale(std::uint32_t localeUID) const;
    void Clear() { m_items.clear(); }

    int SaveToStorage(TStorage& storage) override;
    // Appends a sensor for each readable chunk 5000 in order; unreadable ones are dropped silently.
    int LoadFromStorage(TStorage& storage) override;
    bool Dump(const QString& fileName) override;

private:
    std::vector<std::unique_ptr<TMeasureSensor>> m_items;
};
