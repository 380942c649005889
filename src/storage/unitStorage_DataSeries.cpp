/*
 * Holds measurement points as packed binary records and moves them between memory and storage
 * chunks. DataType decides the record layout, and AddPoint, ReadNext and the two Recalc methods
 * all derive their offsets from it, so they must change together. On saving, the list numbers its
 * series and each writes a head followed by its raw records; on loading, the list parses the heads
 * itself, asks a creator for the object and lets it share the chunk's bytes. The process-wide
 * creator is the fallback for lists without their own and is guarded by a mutex.
 */
#include "unitStorage_DataSeries.h"

#include "unitCore_Bytes.h"
#include "unitStorage.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <mutex>

namespace {

// Guards g_creator, which may be replaced by one thread while another starts a load.
std::mutex g_creatorLock;
TDataSeriesCreator g_creator;

// Pads to eight digits, so 0x1A2B is shown as 00001A2B.
QString hex8(std::uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

// The layouts: Code only in 0 and 2, Value2 only in 2 and 3, Value1 at byte 10 or 8.
bool hasCode(int dataType) { return dataType == 0 || dataType == 2; }
bool hasValue2(int dataType) { return dataType == 2 || dataType == 3; }

}  // namespace

// ---- TMeasureDataSeries -------------------------------------------------------------------------

TMeasureDataSeries::TMeasureDataSeries(std::uint8_t dataType) : DataType(dataType) {}

// Clears the points and what was derived from them; the ids, DataType and ChunkId stay, so the
// series can be filled again as the same channel. The minimums go back to their empty markers so
// that the first value compared replaces them.
void TMeasureDataSeries::Reset()
{
    Points.Clear();
    PointCount = 0;
    OnTimeMin = kEmptyTimeMin;
    OnTimeMax = 0;
    ValueMin = kEmptyValueMin;
    ValueMax = 0;
    Current = TMeasurePoint{};
}

// Takes one record already in this series' layout and refuses any other size, because a single odd
// record would shift all that follow. The time and value ranges are not updated here; the Recalc
// methods do that.
bool TMeasureDataSeries::AddPoint(const void* record, qsizetype size)
{
    const int recordSize = RecordSize(DataType);
    if (record == nullptr || recordSize == 0 || size != recordSize) return false;
    // Always at the end, and a reader's position (after Rewind / ReadNext) is kept: a new point
    // never overwrites a stored one, and reading and appending may interleave.
    const qsizetype readPosition = Points.Position();
    Points.SeekToEnd();
    Points.Write(record, size);
    Points.Seek(readPosition);
    ++PointCount;
    return true;
}

// Builds the record field by field, low byte first, leaving out what the layout lacks: `code` and
// `value2` are dropped without an error. With DataType 1, time 1000 and value 258 give E8 03 and
// six zeros, then 02 01 00 00, 12 bytes in all. An unknown DataType is refused by the other
// overload, where RecordSize is 0.
bool TMeasureDataSeries::AddPoint(std::int64_t time, std::uint16_t code, std::int32_t value1, std::int32_t value2)
{
    // Encoded on the stack: the decoder appends a point per record and must not allocate per point.
    char record[18];
    int n = 0;
    const auto put = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) record[n++] = char((v >> (8 * i)) & 0xFF);
    };
    put(std::uint64_t(time), 8);
    if (hasCode(DataType)) put(code, 2);
    put(std::uint32_t(value1), 4);
    if (hasValue2(DataType)) put(std::uint32_t(value2), 4);
    return AddPoint(record, n);
}

// Makes room for `count` records at once and returns where they start, for a caller that writes
// them directly. The points are counted immediately, so the caller must fill all count *
// RecordSize bytes in the series' own layout.
char* TMeasureDataSeries::AppendRecords(qsizetype count)
{
    const int recordSize = RecordSize(DataType);
    if (count <= 0 || recordSize == 0) return nullptr;
    char* at = Points.Extend(count * recordSize);
    PointCount += std::int32_t(count);
    return at;
}

bool TMeasureDataSeries::ReadNext()
{
    const int recordSize = RecordSize(DataType);
    // At the end, or with only part of a record left, Current and the position stay as they were.
    if (recordSize == 0 || Points.Remaining() < recordSize) return false;
    // Decoded in place (the whole record is known to be there): this runs once per point of a
    // measurement, millions of times when a chart is filled.
    const uchar* at = reinterpret_cast<const uchar*>(Points.ConstData() + Points.Position());
    const bool code = hasCode(DataType);
    TMeasurePoint p;
    p.Kind = DataType;
    p.Time = qFromLittleEndian<qint64>(at);
    p.Code = code ? qFromLittleEndian<quint16>(at + 8) : 0;
    // After a Code the values start at byte 10, which is not aligned for a 32-bit read;
    // qFromLittleEndian accepts any address, a plain pointer cast would not.
    const uchar* values = at + (code ? 10 : 8);
    p.Value1 = qFromLittleEndian<qint32>(values);
    p.Value2 = hasValue2(DataType) ? qFromLittleEndian<qint32>(values + 4) : 0;
    p.Value1Copy = p.Value1;
    p.Value2Copy = p.Value2;
    Current = p;
    Points.Seek(Points.Position() + recordSize);
    return true;
}

// Walks the stored records and reads only their times. It moves the shared read position and
// leaves it after the last record visited, so a reader must call Rewind before using ReadNext
// again.
void TMeasureDataSeries::RecalcTimeRange()
{
    OnTimeMin = kEmptyTimeMin;
    OnTimeMax = 0;
    const int recordSize = RecordSize(DataType);
    Rewind();
    if (recordSize == 0) return;
    // Bounded by both the count and the bytes present, since PointCount may come from a loaded
    // head and need not match the data.
    for (std::int32_t i = 0; i < PointCount && Points.Remaining() >= recordSize; ++i) {
        const std::int64_t t = TByteReader(Points.ConstData() + Points.Position(), 8).i64();
        OnTimeMin = std::min(OnTimeMin, t);
        OnTimeMax = std::max(OnTimeMax, t);
        Points.Seek(Points.Position() + recordSize);
    }
}

void TMeasureDataSeries::RecalcValueRange()
{
    ValueMin = kEmptyValueMin;
    ValueMax = 0;
    const int recordSize = RecordSize(DataType);
    Rewind();
    if (recordSize == 0) return;
    // Value1 follows the 8-byte time directly, or comes after the 2-byte Code where the layout has
    // one. Value2 takes no part in the range.
    const int offset = hasCode(DataType) ? 10 : 8;
    for (std::int32_t i = 0; i < PointCount && Points.Remaining() >= recordSize; ++i) {
        const std::int32_t v = TByteReader(Points.ConstData() + Points.Position() + offset, 4).i32();
        ValueMin = std::min(ValueMin, v);
        ValueMax = std::max(ValueMax, v);
        Points.Seek(Points.Position() + recordSize);
    }
}

// The order and widths here must match the reads in TMeasureDataSeriesList::LoadFromStorage.
// HeaderSize does not count itself: five 4-byte fields, two 8-byte times and two 4-byte values
// make 44, and the whole head takes 48 bytes.
QByteArray TMeasureDataSeries::HeadBytes() const
{
    QByteArray head;
    head.reserve(kHeadSize);
    TByteWriter w(head);
    w.i32(kHeadFieldsSize);
    w.u32(MasterUID);
    w.u32(ModelUID);
    w.u32(LocaleUID);
    w.i32(std::int32_t(DataType));  // the low byte, the others zero
    w.i32(PointCount);
    w.i64(OnTimeMin);
    w.i64(OnTimeMax);
    w.i32(ValueMin);
    w.i32(ValueMax);
    return head;
}

int TMeasureDataSeries::SaveToStorage(TStorage& storage)
{
    // ChunkId must be set beforehand, as the list does. A new chunk is added each time, even when
    // the storage already holds one with this Id.
    TStorageChunk* chunk = storage.Chunks.Add(ChunkId);
    chunk->Data().Reserve(kHeadSize + Points.Size());
    chunk->SetData(HeadBytes());
    // SetData has left the position at the end of the head, so the records follow it directly,
    // wherever the reader of Points stands.
    chunk->AppendStream(Points);
    return 0;
}

int TMeasureDataSeries::LoadFromStorage(TStorage&) { return storagecode::kSeriesNotLoadedAlone; }

QStringList TMeasureDataSeries::DumpLines() const
{
    return {
        QStringLiteral("| MasterUID  : ") + hex8(MasterUID),
        QStringLiteral("| ModelUID   : ") + hex8(ModelUID),
        QStringLiteral("| LocaleUID  : ") + hex8(LocaleUID),
        QStringLiteral("| DataType   : ") + QString::number(DataType),
        QStringLiteral("| PointCount : ") + QString::number(PointCount),
        QStringLiteral("| OnTimeMin  : ") + QString::number(OnTimeMin),
        QStringLiteral("| OnTimeMax  : ") + QString::number(OnTimeMax),
        QStringLiteral("| ValueMin   : ") + QString::number(ValueMin),
        QStringLiteral("| ValueMax   : ") + QString::number(ValueMax),
    };
}

bool TMeasureDataSeries::Dump(const QString& fileName)
{
    return storage::AppendDumpText(fileName, storage::DumpFrame(ClassName(), DumpLines()));
}

// ---- the series creator -------------------------------------------------------------------------

void SetDataSeriesCreator(TDataSeriesCreator creator)
{
    std::lock_guard lock(g_creatorLock);
    g_creator = std::move(creator);
}

TDataSeriesCreator DataSeriesCreator()
{
    std::lock_guard lock(g_creatorLock);
    // Returns a copy made under the lock, so the caller can run it without holding the mutex.
    return g_creator;
}

TDataSeriesCreator PlainDataSeriesCreator()
{
    // Ignores both ids and never returns null, so a load with this creator keeps every series; the
    // loader then sets the real DataType.
    return [](std::uint32_t, std::uint32_t) { return std::make_unique<TMeasureDataSeries>(); };
}

// ---- TMeasureDataSeriesList ---------------------------------------------------------------------

TMeasureDataSeries* TMeasureDataSeriesList::AddNew(std::uint8_t dataType)
{
    return Add(std::make_unique<TMeasureDataSeries>(dataType));
}

TMeasureDataSeries* TMeasureDataSeriesList::Add(std::unique_ptr<TMeasureDataSeries> series)
{
    if (!series) return nullptr;
    m_items.push_back(std::move(series));
    return m_items.back().get();
}

TMeasureDataSeries* TMeasureDataSeriesList::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)].get();
}

void TMeasureDataSeriesList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}

// Ids are handed out anew from the list order on each save, replacing those a series was loaded
// with. After a failure the chunks already added stay in the storage.
int TMeasureDataSeriesList::SaveToStorage(TStorage& storage)
{
    for (int i = 0; i < Count(); ++i) {
        TMeasureDataSeries* series = m_items[size_t(i)].get();
        series->ChunkId = TMeasureDataSeries::kFirstChunkId + i;
        if (const int rc = series->SaveToStorage(storage); rc != 0) return rc;
    }
    return 0;
}

// Appends a series for each chunk in the Id range and passes over the others. Any malformed head
// fails the whole load and clears the list, including series that were there before the call.
int TMeasureDataSeriesList::LoadFromStorage(TStorage& storage)
{
    using namespace storagecode;
    // The list's own creator takes precedence. The choice is made once, so a change of the global
    // creator during the load has no effect on it.
    const TDataSeriesCreator creator = m_creator ? m_creator : DataSeriesCreator();
    const auto fail = [this](int code) {
        Clear();
        return code;
    };

    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* chunk = storage.Chunks.Get(i);
        if (!chunk || chunk->Id < TMeasureDataSeries::kMinChunkId || chunk->Id > TMeasureDataSeries::kMaxChunkId)
            continue;
        const QByteArray& bytes = chunk->Bytes();
        TByteReader r(bytes);
        const std::int32_t headerSize = r.i32();
        if (!r.ok()) return fail(kSeriesNoHeaderSize);
        // The comparison is signed, so a negative HeaderSize is refused here as well.
        if (headerSize < TMeasureDataSeries::kHeadFieldsSize) return fail(kSeriesBadHead);
        // The head a chunk announces must lie inside it (a longer head is skipped past, unread).
        if (std::int64_t(headerSize) > std::int64_t(r.remaining())) return fail(kSeriesHeadShort);
        const std::uint32_t master = r.u32();
        const std::uint32_t model = r.u32();
        const std::uint32_t locale = r.u32();
        const std::int32_t dataType = r.i32();
        const std::int32_t pointCount = r.i32();
        const std::int64_t timeMin = r.i64();
        const std::int64_t timeMax = r.i64();
        const std::int32_t valueMin = r.i32();
        const std::int32_t valueMax = r.i32();
        if (!r.ok()) return fail(kSeriesHeadShort);
        // Only the low byte carries the layout, so a stored 0x00000101 is read as DataType 1.
        const std::uint8_t layout = std::uint8_t(dataType & 0xFF);
        if (TMeasureDataSeries::RecordSize(layout) == 0) return fail(kSeriesBadHead);

        std::unique_ptr<TMeasureDataSeries> series = creator ? creator(master, model) : nullptr;
        if (!series) continue;  // a sensor kind nobody knows: left out, not an error
        series->ChunkId = chunk->Id;
        series->MasterUID = master;
        series->ModelUID = model;
        series->LocaleUID = locale;
        // The stored layout replaces the one the creator's constructor chose, because the records
        // can only be decoded as they were written.
        series->DataType = layout;
        series->PointCount = pointCount;
        series->OnTimeMin = timeMin;
        series->OnTimeMax = timeMax;
        series->ValueMin = valueMin;
        series->ValueMax = valueMax;
        // Counted from the announced size, not from the fields read: 44 puts the records at byte
        // 48, and a longer head of 52 puts them at byte 56, past 8 extra bytes.
        const qsizetype dataStart = 4 + qsizetype(headerSize);
        const qsizetype dataSize = bytes.size() - dataStart;
        if (dataSize < 0) return fail(kSeriesDataShort);
        // The records are shared with the chunk (or the file mapping it views), not copied: tens
        // of megabytes for a long measurement. Position 0, ready for ReadNext.
        series->Points.ShareBytes(chunk->Data(), dataStart, dataSize);
        Add(std::move(series));
    }
    return kOk;
}

bool TMeasureDataSeriesList::Dump(const QString& fileName)
{
    bool ok = storage::AppendDumpText(
        fileName, storage::DumpFrame(ClassName(), {QStringLiteral("| SeriesCount : ") + QString::number(Count())}));
    // Dump stands before `&& ok` so that the remaining series are still written after one has
    // failed.
    for (const auto& series : m_items) ok = series->Dump(fileName) && ok;
    return ok;
}

// ---- TMeasureData -------------------------------------------------------------------------------

void TMeasureData::RecalcTimeRanges()
{
    // Every series' read position moves, so readers have to rewind afterwards.
    for (int i = 0; i < Series.Count(); ++i) Series.Get(i)->RecalcTimeRange();
}

void TMeasureData::RecalcValueRanges()
{
    for (int i = 0; i < Series.Count(); ++i) Series.Get(i)->RecalcValueRange();
}
