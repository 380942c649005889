#pragma once
// The recorded data of a measurement: one series of time-stamped points per sensor channel.
//
// TMeasureDataSeries holds the point records back to back in a memory stream, in one of four packed
// little-endian layouts (DataType 0..3). Sensor kinds derive their own series classes from it; when
// a list is loaded, a creator (the sensor registry, installed at start-up) makes the series object of
// each stored (MasterUID, ModelUID) pair, and series of kinds nobody knows are left out.
#include "unitStorage_MeasureChunk.h"
#include "unitStorage_Stream.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The current point of a series, as the last ReadNext left it.
struct TMeasurePoint {
    std::uint8_t Kind = 0;      // the DataType of the record
    std::int64_t Time = 0;      // milliseconds since 2000, local time
    std::uint16_t Code = 0;     // 0 for DataType 1 and 3
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;    // 0 for DataType 0 and 1
    std::int32_t Value1Copy = 0;
    std::int32_t Value2Copy = 0;
};

class TMeasureDataSeries : public TMeasureChunk {
public:
    // Record sizes of the four layouts:
    //   0: int64 Time, uint16 Code, int32 Value1                 (14)
    //   1: int64 Time, int32 Value1                              (12)
    //   2: int64 Time, uint16 Code, int32 Value1, int32 Value2   (18)
    //   3: int64 Time, int32 Value1, int32 Value2                (16)
    static constexpr int kRecordSizes[4] = {14, 12, 18, 16};
    // The record size of a layout, 0 for a DataType outside 0..3.
    static int RecordSize(int dataType) { return dataType >= 0 && dataType <= 3 ? kRecordSizes[dataType] : 0; }

    static constexpr std::int64_t kEmptyTimeMin = 0x00FFFFFFFFFFFFFFLL;
    static constexpr std::int32_t kEmptyValueMin = 0x7FFFFFFF;
    // The series chunk's head: HeaderSize (written as 44) and 44 bytes of fields.
    static constexpr int kHeadFieldsSize = 44;
    static constexpr int kHeadSize = 4 + kHeadFieldsSize;
    // Series chunk Ids: written from 100001 upwards, accepted from 100000 to 100999.
    static constexpr std::int32_t kFirstChunkId = 100001;
    static constexpr std::int32_t kMinChunkId = 100000;
    static constexpr std::int32_t kMaxChunkId = 100999;

    explicit TMeasureDataSeries(std::uint8_t dataType = 0);
    QString ClassName() const override { return QStringLiteral("TMeasureDataSeries"); }

    TMemoryStream Points;            // the point records, back to back
    std::int32_t ChunkId = 0;        // the Id used when the series is saved (its list sets it)
    std::uint32_t MasterUID = 0;     // sensor kind id (first 32 bits of the kind GUID)
    std::uint32_t ModelUID = 0;      // sensor model id
    std::uint32_t LocaleUID = 0;     // which sensor of that kind on the gauge
    std::uint8_t DataType = 0;       // record layout 0..3
    std::int32_t PointCount = 0;     // number of records in Points
    std::int64_t OnTimeMin = kEmptyTimeMin;
    std::int64_t OnTimeMax = 0;
    std::int32_t ValueMin = kEmptyValueMin;
    std::int32_t ValueMax = 0;
    TMeasurePoint Current;           // the current point

    // Back to the empty state (no points, empty ranges); the ids and the DataType stay.
    void Reset();
    // Appends one record of the series' layout at the end of Points and counts it; the read
    // position stays where it was. The ranges are not touched (the builder recalculates them at the
    // end). False, and nothing appended, when `size` is not the record size of the DataType.
    bool AddPoint(const void* record, qsizetype size);
    // Encodes a point in the series' layout (Code and Value2 dropped where the layout has none).
    bool AddPoint(std::int64_t time, std::uint16_t code, std::int32_t value1, std::int32_t value2 = 0);
    // Room for `count` more records at the end of Points, counted at once: the caller writes each
    // record in the series' layout at the pointer returned (RecordSize bytes apart). The read
    // position stays. Null (nothing added) for a count below 1 or an unknown DataType. For decoders
    // that know how many points they will append.
    char* AppendRecords(qsizetype count);

    void Rewind() { Points.Seek(0); }
    // Reads the next record into Current; false when a whole record no longer remains.
    bool ReadNext();

    // Fold at most PointCount records, from the start, into the time range / Value1 range.
    // ValueMax starts at 0, so it never drops below 0.
    virtual void RecalcTimeRange();
    virtual void RecalcValueRange();

    // Adds one chunk (ChunkId): the 48-byte head with the current fields, then all of Points.
    int SaveToStorage(TStorage& storage) override;
    // A series is loaded by its list: always storagecode::kSeriesNotLoadedAlone.
    int LoadFromStorage(TStorage& storage) override;
    bool Dump(const QString& fileName) override;

    // The 48-byte head of the series chunk with the current fields.
    QByteArray HeadBytes() const;
    // The Dump lines between the frame's bars; subclasses may add their own after these.
    virtual QStringList DumpLines() const;
};

// Makes the series object for a stored (MasterUID, ModelUID) pair, or nullptr when no sensor class
// is known for it (such series are left out of a loaded list).
using TDataSeriesCreator =
    std::function<std::unique_ptr<TMeasureDataSeries>(std::uint32_t masterUID, std::uint32_t modelUID)>;

// The process-wide creator (the sensor registry installs it at start-up); none by default.
void SetDataSeriesCreator(TDataSeriesCreator creator);
TDataSeriesCreator DataSeriesCreator();
// A creator that makes a plain TMeasureDataSeries for every pair (tools, tests).
TDataSeriesCreator PlainDataSeriesCreator();

class TMeasureDataSeriesList : public TMeasureChunk {
public:
    TMeasureDataSeriesList() = default;
    ~TMeasureDataSeriesList() override { Clear(); }
    QString ClassName() const override { return QStringLiteral("TMeasureDataSeriesList"); }

    // A new plain series of the given layout, appended and owned.
    TMeasureDataSeries* AddNew(std::uint8_t dataType);
    // Takes ownership of an existing series and appends it; returns it.
    TMeasureDataSeries* Add(std::unique_ptr<TMeasureDataSeries> series);
    int Count() const { return int(m_items.size()); }
    // The series at `index`, or nullptr outside the range.
    TMeasureDataSeries* Get(int index) const;
    // Frees every series, last first.
    void Clear();

    // The creator used when loading; when none is set here, the process-wide one.
    void SetSeriesCreator(TDataSeriesCreator creator) { m_creator = std::move(creator); }

    // Sets series i's ChunkId to 100001 + i and saves it, in list order; stops at the first error.
    int SaveToStorage(TStorage& storage) override;
    // Appends a series for every chunk with an Id in 100000..100999, in container order. On any
    // error the list is emptied and the first error code returned (storagecode::kSeries*).
    int LoadFromStorage(TStorage& storage) override;
    bool Dump(const QString& fileName) override;

private:
    std::vector<std::unique_ptr<TMeasureDataSeries>> m_items;
    TDataSeriesCreator m_creator;
};

// The recorded data of one measurement: owns its series list. The gauge family's data class fills
// in Attach and BuildSeries (building the series from a downloaded image).
class TMeasureData : public TMeasureChunk {
public:
    QString ClassName() const override { return QStringLiteral("TMeasureData"); }

    TMeasureDataSeriesList Series;

    void RecalcTimeRanges();
    void RecalcValueRanges();

    // Hands the data object something it needs to build its series (a sensor list, a scheme query,
    // a memory stream... as pointers of their own types); 0 when taken.
    virtual int Attach(const std::any& object) = 0;
    virtual int BuildSeries() = 0;

    // Those of the series list.
    int SaveToStorage(TStorage& storage) override { return Series.SaveToStorage(storage); }
    int LoadFromStorage(TStorage& storage) override { return Series.LoadFromStorage(storage); }
    bool Dump(const QString& fileName) override { return Series.Dump(fileName); }
};
