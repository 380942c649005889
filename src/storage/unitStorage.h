#pragma once
// The storage container: a fixed 1024-byte "MSDF" header followed by a flat sequence of tagged
// chunks {int32 Id, int32 Size, Size bytes} up to the end of the file. The container knows nothing
// of what the chunks mean; the stored objects append their chunks on saving and pick them out by Id
// on loading. TStorageBuffer is the same chunk sequence without the header, in a memory stream.
#include "unitCore_DeviceTime.h"
#include "unitCore_SaveFailure.h"
#include "unitStorage_Codes.h"
#include "unitStorage_Stream.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

// One chunk: an Id chosen by the writer and a byte blob with its own read/write position.
class TStorageChunk {
public:
    explicit TStorageChunk(std::int32_t id = 0) : Id(id) {}

    std::int32_t Id = 0;

    // Appends at the current position (overwriting what lies there, then growing).
    void Write(const void* bytes, qsizetype count) { m_data.Write(bytes, count); }
    void Write(const QByteArray& bytes) { m_data.Write(bytes); }
    // Empties the chunk, then writes.
    void SetData(const void* bytes, qsizetype count);
    void SetData(QByteArray bytes) { m_data.SetBytes(std::move(bytes)); m_data.SeekToEnd(); }
    // Appends the whole content of `stream` (whatever its position) at the current position.
    void AppendStream(const TMemoryStream& stream) { m_data.Write(stream.Bytes()); }
    // Empties the chunk, then appends the stream's whole content.
    void SetFromStream(const TMemoryStream& stream) { SetData(stream.Bytes()); }
    // Reads up to `count` bytes from the current position; the number actually read.
    qsizetype Read(void* buffer, qsizetype count) { return m_data.Read(buffer, count); }
    void Seek(qsizetype position) { m_data.Seek(position); }
    qsizetype Position() const { return m_data.Position(); }
    qsizetype Size() const { return m_data.Size(); }
    void Clear() { m_data.Clear(); }

    // The whole blob (decode it with a TByteReader).
    const QByteArray& Bytes() const { return m_data.Bytes(); }
    TMemoryStream& Data() { return m_data; }
    const TMemoryStream& Data() const { return m_data; }

private:
    TMemoryStream m_data;
};

// An ordered list that owns its chunks; Ids need not be unique and the order is kept.
class TStorageChunkList {
public:
    TStorageChunkList() = default;
    TStorageChunkList(const TStorageChunkList&) = delete;
    TStorageChunkList& operator=(const TStorageChunkList&) = delete;
    ~TStorageChunkList() { Clear(); }

    // A new empty chunk, appended and owned by the list.
    TStorageChunk* Add(std::int32_t id = 0);
    int Count() const { return int(m_items.size()); }
    // The chunk at `index`, or nullptr outside 0..Count-1.
    TStorageChunk* Get(int index) const;
    // The first chunk with this Id, or nullptr.
    TStorageChunk* Find(std::int32_t id) const;
    // Frees every chunk, last first.
    void Clear();

private:
    std::vector<std::unique_ptr<TStorageChunk>> m_items;
};

// One container file.
class TStorage {
public:
    static constexpr int kHeaderSize = 1024;
    static constexpr std::uint16_t kHeaderRecordLength = 10;  // the length field, Stamp and Kind

    TStorage() = default;
    virtual ~TStorage() = default;
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    QString FileName;
    std::uint32_t Kind = 0;   // for measurement files: Data1 of the gauge model's GUID
    std::uint32_t Stamp = 0;  // the moment of the last save, seconds since 2000 (local time)
    TStorageChunkList Chunks;

    // Writes the header (with a new Stamp, kept in Stamp) and every chunk to a temporary file in
    // the target's folder, creating missing folders, and renames it over FileName only when every
    // byte was written and flushed. On failure an existing file is left untouched. Result code;
    // SaveFailure() then tells why, when the system said (disk full, no permission, read-only).
    int Save();
    savefailure::TKind SaveFailure() const { return m_saveFailure; }
    // Appends the file's chunks to Chunks and sets Kind and Stamp. On failure the whole chunk list
    // is cleared (chunks that were there before the call included). Result code.
    int Load();
    // Load, keeping only the chunks whose Id lies in firstId..lastId: the others are checked like
    // every chunk (their Size against the bytes left) but passed over unread. For the header
    // fields of a large file (a measurement's info) without reading its data.
    int LoadOnly(std::int32_t firstId, std::int32_t lastId);
    // Load without copying the chunks' bytes: the file is mapped read-only and each chunk views its
    // part of the mapping, which stays mapped while any chunk or stream sharing a part lives. For
    // reading a large measurement once. Saving the file meanwhile is safe (Save puts a new file in
    // its place; the mapping keeps the old one), truncating it in place is not. A file that cannot
    // be mapped is read as Load reads it, and so is every file on Windows, where a mapped file
    // cannot be replaced.
    int LoadMapped();
    void Clear() { Chunks.Clear(); }

    // The same two operations on an open device, for callers that keep the bytes elsewhere.
    // WriteTo: the 1024-byte header (with `stamp`) and the chunks; a result code, no clean-up.
    int WriteTo(QIODevice& device, std::uint32_t stamp) const;
    // ReadFrom: reads a whole container from the device's start; no clean-up on failure.
    int ReadFrom(QIODevice& device);

private:
    savefailure::TKind m_saveFailure = savefailure::TKind::Unknown;
    int load(const std::function<bool(std::int32_t)>& wanted, bool mapped = false);
    // With `mapped` (the device's bytes, kept alive by `keep`) the chunks view them, not copies.
    int readFrom(QIODevice& device, const std::function<bool(std::int32_t)>& wanted, const char* mapped = nullptr,
                 const std::shared_ptr<const void>& keep = {});
};

// A container of a measurement (the gauge measurement files build on it).
class TMeasureStorage : public TStorage {};

// The chunk sequence alone, packed into and out of a memory stream.
class TStorageBuffer {
public:
    TStorageChunkList Chunks;

    // Writes {Id, Size, data} of every chunk at the stream's position.
    void WriteTo(TMemoryStream& stream) const;
    // Reads chunks from the stream's position to its end and appends them. Stops quietly at a
    // short head; a chunk whose data is cut short stays in the list, empty.
    void ReadFrom(TMemoryStream& stream);
};

namespace storage {

// The little-endian value of the first `width` (1, 2, 4 or 8) bytes of a fixed-size chunk, or
// nullopt when the chunk is missing or comes short (a short fixed-size chunk counts as missing).
std::optional<std::uint64_t> FixedValue(const TStorageChunk* chunk, int width);

// Seconds since 2000-01-01 00:00:00 of a local wall time (milliseconds dropped, no zone
// correction), and back. Out-of-range times give 0 or 0xFFFFFFFF.
std::uint32_t SecondsSince2000(const TWallTime& local);
TWallTime WallTimeOfSeconds2000(std::uint32_t seconds);
// The variant that converts between local time and UTC with a zone bias in minutes (UTC = local +
// bias): local time -> UTC seconds since 2000, and UTC seconds -> local time.
std::uint32_t SecondsSince2000Utc(const TWallTime& local, int biasMinutes);
TWallTime WallTimeOfSeconds2000Utc(std::uint32_t utcSeconds, int biasMinutes);

}  // namespace storage
