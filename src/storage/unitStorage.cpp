#include "unitStorage.h"

#include "unitStorage_FileSystem.h"

#include "unitCore_Bytes.h"
#include "unitCore_SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Four characters without a terminating zero, so it must be compared and written by length, not as
// a C string.
constexpr char kSignature[4] = {'M', 'S', 'D', 'F'};
constexpr int kChunkHeadSize = 8;

// A read-only mapping of a whole file, unmapped when the last view of it lets go.
struct TFileMapping {
    explicit TFileMapping(const QString& name) : file(name) {}
    // The destructor body runs before the members are destroyed, so the file object still exists
    // when its mapping is released.
    ~TFileMapping()
    {
        if (data) file.unmap(data);
    }
    QFile file;
    uchar* data = nullptr;
    qint64 size = 0;
};

// Both numbers are little-endian: id 5 with size 3 gives the bytes 05 00 00 00 03 00 00 00.
QByteArray chunkHead(std::int32_t id, std::int32_t size)
{
    QByteArray head;
    head.reserve(kChunkHeadSize);
    TByteWriter w(head);
    w.i32(id);
    w.i32(size);
    return head;
}

}  // namespace

// ---- TStorageChunk ------------------------------------------------------------------------------

void TStorageChunk::SetData(const void* bytes, qsizetype count)
{
    // The old content goes before the new is copied, so the source must not lie inside this
    // chunk's own buffer.
    m_data.Clear();
    m_data.Write(bytes, count);
}

// ---- TStorageChunkList --------------------------------------------------------------------------

TStorageChunk* TStorageChunkList::Add(std::int32_t id)
{
    // Each chunk has its own allocation, so pointers handed out earlier stay valid when the vector
    // grows; they end with Clear or with the list.
    m_items.push_back(std::make_unique<TStorageChunk>(id));
    return m_items.back().get();
}

TStorageChunk* TStorageChunkList::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)].get();
}

TStorageChunk* TStorageChunkList::Find(std::int32_t id) const
{
    for (const auto& c : m_items)
        if (c && c->Id == id) return c.get();
    return nullptr;
}

void TStorageChunkList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
}

// ---- TStorage -----------------------------------------------------------------------------------

int TStorage::WriteTo(QIODevice& device, std::uint32_t stamp) const
{
    QByteArray header;
    header.reserve(kHeaderSize);
    TByteWriter w(header);
    w.bytes(kSignature, 4);
    w.u16(kHeaderRecordLength);
    w.u32(stamp);
    w.u32(Kind);
    // The fields take 4 + 2 + 4 + 4 = 14 bytes, so 1010 zeros follow and the first chunk head
    // lands at offset 1024.
    w.zeros(kHeaderSize - header.size());
    if (device.write(header) != kHeaderSize) return storagecode::kHeaderShort;

    for (int i = 0; i < Chunks.Count(); ++i) {
        const TStorageChunk* chunk = Chunks.Get(i);
        if (!chunk) continue;
        const QByteArray& data = chunk->Bytes();
        // A chunk of 2 GiB or more cannot be described by its int32 Size.
        if (data.size() > std::numeric_limits<std::int32_t>::max()) return storagecode::kChunkData;
        if (device.write(chunkHead(chunk->Id, std::int32_t(data.size()))) != kChunkHeadSize)
            return storagecode::kChunkData;
        if (!data.isEmpty() && device.write(data) != data.size()) return storagecode::kChunkData;
    }
    return storagecode::kOk;
}

int TStorage::Save()
{
    m_saveFailure = savefailure::TKind::Unknown;
    if (FileName.isEmpty()) return storagecode::kNoFileName;
    const QString name = QDir::fromNativeSeparators(FileName);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return storagecode::kNoDirectory;
    const QString dir = slash == 0 ? QStringLiteral("/") : name.left(slash);
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(dir);
        if (!QFileInfo(dir).isDir()) {
            m_saveFailure = savefailure::Classify(dir, QFileDevice::NoError, {});
            return storagecode::kNoDirectory;
        }
    }

    // The new content goes to a temporary file beside the target and replaces it only when every
    // byte was written and flushed to disk; an existing file is never left half-written, and a kill
    // before the rename leaves a hidden ".<name>.vlnew-XXXXXX" that no listing takes.
    TSafeFile file(name);
    // Why the file failed. A short write names no reason (the system took what fitted and Qt
    // reports the count); writing on at the end of the temporary file, which is thrown away, makes
    // the system say why.
    const auto failed = [&](int rc) {
        if (file.Error() == QFileDevice::NoError && file.Device().isOpen()) {
            file.Device().write(QByteArray(1, '\0'));
            file.Flush();
        }
        m_saveFailure = savefailure::Classify(dir, file.Error(), file.ErrorString());
        return rc;
    };
    if (!file.Open()) return failed(storagecode::kFileError);
    const std::uint32_t stamp = devicetime::nowDevice();
    const int rc = WriteTo(file.Device(), stamp);
    if (rc != storagecode::kOk) {
        failed(rc);
        file.Cancel();
        return rc;
    }
    if (!file.Commit()) return failed(storagecode::kFileError);
    Stamp = stamp;
    return storagecode::kOk;
}

int TStorage::ReadFrom(QIODevice& device) { return readFrom(device, {}); }

int TStorage::readFrom(QIODevice& device, const std::function<bool(std::int32_t)>& wanted, const char* mapped,
                       const std::shared_ptr<const void>& keep)
{
    using namespace storagecode;
    if (!device.seek(0)) return kFileError;

    char header[14];
    qint64 n = device.read(header, 4);
    if (n < 0) return kFileError;
    if (n < 4) return kHeaderShort;
    if (std::memcmp(header, kSignature, 4) != 0) return kBadSignature;

    n = device.read(header + 4, 2);
    if (n < 0) return kFileError;
    if (n < 2) return kHeaderLengthShort;
    // The record counts itself and the two fields that follow; a longer record is accepted and
    // read as its first 10 bytes.
    if (TByteReader(header + 4, 2).u16() < kHeaderRecordLength) return kHeaderLengthTooSmall;

    n = device.read(header + 6, 8);
    if (n < 0) return kFileError;
    if (n < 8) return kHeaderRecordShort;
    TByteReader record(header + 6, 8);
    const std::uint32_t stamp = record.u32();
    const std::uint32_t kind = record.u32();
    Stamp = stamp;
    Kind = kind;

    const qint64 size = device.size();
    if (size == kHeaderSize) return kOk;
    // The first chunk head lies at 1024: a shorter file cannot hold it.
    if (size < kHeaderSize) return kChunkHeadShort;
    if (!device.seek(kHeaderSize)) return kFileError;

    qint64 pos = kHeaderSize;
    while (pos < size) {
        if (size - pos < kChunkHeadSize) return kChunkHeadShort;
        char head[kChunkHeadSize];
        n = device.read(head, kChunkHeadSize);
        if (n < 0) return kFileError;
        if (n < kChunkHeadSize) return kChunkHeadShort;
        pos += kChunkHeadSize;
        TByteReader r(head, kChunkHeadSize);
        const std::int32_t id = r.i32();
        const std::int32_t chunkSize = r.i32();
        // Two all-zero heads in a row are the zero fill a power loss leaves past the last write,
        // not chunks: read as empty chunks, a zero tail of gigabytes would cost tens of gigabytes
        // of chunk objects. No writer of the program uses Id 0, so a single empty Id-0 chunk stays.
        if (id == 0 && chunkSize == 0 && size - pos >= kChunkHeadSize) {
            char next[kChunkHeadSize];
            n = device.peek(next, kChunkHeadSize);
            if (n < 0) return kFileError;
            if (n == kChunkHeadSize && std::all_of(next, next + kChunkHeadSize, [](char c) { return c == 0; }))
                return kChunkData;
        }
        // The Size is checked against the bytes left before anything is allocated or skipped.
        if (chunkSize < 0 || chunkSize > size - pos) {
            if (!wanted || wanted(id)) Chunks.Add(id);
            return kChunkData;
        }
        if (wanted && !wanted(id)) {
            // Not kept: its bytes are passed over, not read.
            pos += chunkSize;
            if (chunkSize > 0 && !device.seek(pos)) return kFileError;
            continue;
        }
        TStorageChunk* chunk = Chunks.Add(id);
        if (chunkSize == 0) continue;
        if (mapped) {
            chunk->Data().ViewBytes(mapped + pos, chunkSize, keep);  // position 0, ready to be read
            pos += chunkSize;
            if (!device.seek(pos)) return kFileError;
            continue;
        }
        QByteArray data(chunkSize, Qt::Uninitialized);
        n = device.read(data.data(), chunkSize);
        if (n < 0) return kFileError;
        if (n < chunkSize) return kChunkData;
        chunk->Data().SetBytes(std::move(data));  // position 0, ready to be read
        pos += chunkSize;
    }
    return kOk;
}

int TStorage::Load() { return load({}); }

int TStorage::LoadOnly(std::int32_t firstId, std::int32_t lastId)
{
    // Both ends are included, and a first Id above the last keeps no chunk at all.
    return load([firstId, lastId](std::int32_t id) { return id >= firstId && id <= lastId; });
}

int TStorage::LoadMapped() { return load({}, true); }

int TStorage::load(const std::function<bool(std::int32_t)>& wanted, bool mapped)
{
    if (FileName.isEmpty()) {
        Chunks.Clear();
        return storagecode::kNoFileName;
    }
    const QFileInfo info(FileName);
    if (!info.exists() && !storage::IsDeviceName(FileName)) {
        Chunks.Clear();
        return storagecode::kFileMissing;
    }
    // A mapping that outlives the load would keep the file from being saved again there.
    if (storage::MappingLocksFile()) mapped = false;
    int rc = storagecode::kFileError;
    // Only a regular file is read: a folder, a pipe or a device could block or never end.
    if (info.isFile()) {  // follows a symbolic link to its target
        auto mapping = mapped ? std::make_shared<TFileMapping>(FileName) : nullptr;
        if (mapping && mapping->file.open(QIODevice::ReadOnly)) {
            mapping->size = mapping->file.size();
            if (mapping->size > 0) mapping->data = mapping->file.map(0, mapping->size);
        }
        if (mapping && mapping->data) {
            // The heads are read from the mapping too: its size is the container's size, whatever
            // happens to the file's length meanwhile.
            const char* base = reinterpret_cast<const char*>(mapping->data);
            QBuffer buffer;
            buffer.setData(QByteArray::fromRawData(base, mapping->size));
            if (buffer.open(QIODevice::ReadOnly)) rc = readFrom(buffer, wanted, base, mapping);
        } else {
            QFile file(FileName);
            if (file.open(QIODevice::ReadOnly)) rc = readFrom(file, wanted);
        }
    }
    if (rc != storagecode::kOk) Chunks.Clear();
    return rc;
}

// ---- TStorageBuffer -----------------------------------------------------------------------------

void TStorageBuffer::WriteTo(TMemoryStream& stream) const
{
    for (int i = 0; i < Chunks.Count(); ++i) {
        const TStorageChunk* chunk = Chunks.Get(i);
        if (!chunk) continue;
        const QByteArray& data = chunk->Bytes();
        stream.Write(chunkHead(chunk->Id, std::int32_t(std::min<qsizetype>(data.size(), std::numeric_limits<std::int32_t>::max()))));
        stream.Write(data);
    }
}

void TStorageBuffer::ReadFrom(TMemoryStream& stream)
{
    while (!stream.AtEnd()) {
        if (stream.Remaining() < kChunkHeadSize) return;
        TByteReader r(stream.ConstData() + stream.Position(), kChunkHeadSize);
        const std::int32_t id = r.i32();
        const std::int32_t size = r.i32();
        // The head is consumed before the size is checked, so Remaining() then counts data bytes
        // only.
        stream.Seek(stream.Position() + kChunkHeadSize);
        TStorageChunk* chunk = Chunks.Add(id);
        if (size == 0) continue;
        if (size < 0 || size > stream.Remaining()) return;  // the chunk just added stays, empty
        chunk->Data().SetBytes(stream.ReadBytes(size));
    }
}

// ---- seconds since 2000 -------------------------------------------------------------------------

namespace storage {

// Bytes beyond `width` are ignored: the bytes 34 12 FF read with width 2 give 0x1234. Other widths
// give nullopt.
std::optional<std::uint64_t> FixedValue(const TStorageChunk* chunk, int width)
{
    if (!chunk || (width != 1 && width != 2 && width != 4 && width != 8)) return std::nullopt;
    TByteReader r(chunk->Bytes());
    if (!r.need(width)) return std::nullopt;
    switch (width) {
    case 1: return r.u8();
    case 2: return r.u16();
    case 4: return r.u32();
    // Only width 8 can get here, since the first check has ruled out everything but 1, 2, 4 and 8.
    default: return r.u64();
    }
}

namespace {
// Works on a signed 64-bit count so that both ends are visible before narrowing: -1 becomes 0
// instead of wrapping to 4294967295, and 4294967296 becomes 4294967295.
std::uint32_t clampToDevice(std::int64_t seconds)
{
    if (seconds < 0) return 0;
    if (seconds > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(seconds);
}
}  // namespace

std::uint32_t SecondsSince2000(const TWallTime& local) { return devicetime::toDevice(local); }

TWallTime WallTimeOfSeconds2000(std::uint32_t seconds) { return devicetime::fromDevice(seconds); }

std::uint32_t SecondsSince2000Utc(const TWallTime& local, int biasMinutes)
{
    // With a bias of -180, local 12:00 on the first day is 43200 - 10800 = 32400, which is 09:00
    // UTC. The bias is widened before the multiplication so that the product cannot overflow an
    // int.
    return clampToDevice(devicetime::toSeconds(local) + std::int64_t(biasMinutes) * 60);
}

TWallTime WallTimeOfSeconds2000Utc(std::uint32_t utcSeconds, int biasMinutes)
{
    // The subtraction is signed, so 0 with a bias of 300 gives -18000, a time before 2000, and
    // does not wrap round.
    return devicetime::fromSeconds(std::int64_t(utcSeconds) - std::int64_t(biasMinutes) * 60);
}

}  // namespace storage
