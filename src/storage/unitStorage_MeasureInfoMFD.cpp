/*
 * Converts a measurement's descriptive fields between container chunks, an INI cache and text
 * lines. ChunkBytes and ReadChunk are the two halves of one byte layout; SaveToStorage,
 * UpdateStorage and LoadFromStorage walk the chunks and hand them to one of the two, so a layout
 * change has to be made in both. The five dictionary items go through the kItems table, which the
 * chunk, cache, dump and copy paths share. Texts are stored as CP1251, numbers as 4 bytes.
 */
#include "unitStorage_MeasureInfoMFD.h"

#include "unitCore_Bytes.h"
#include "unitCore_CP1251.h"
#include "unitStorage.h"

#include <array>

namespace {
// The values run on from 1001 without a gap, so kPore is 1012 and equals kLastChunk. A name
// inserted in the middle would renumber those after it, and existing files would be read into the
// wrong fields.
enum : std::int32_t {
    kName = 1001, kDescription, kStatus, kOnTime, kSize, kDataSize, kMeasureCount,
    kShop, kCrew, kArea, kBrush, kPore
};

struct ItemSlot {
    std::int32_t id;
    const char* name;
    TMeasureInfoItem TMeasureInfoMFD::*field;
};
// The name is part of the cache format: "Shop" becomes section "Info.Shop", so a value cached
// under an old name is not found after renaming.
constexpr std::array<ItemSlot, 5> kItems = {{
    {kShop, "Shop", &TMeasureInfoMFD::Shop},
    {kCrew, "Crew", &TMeasureInfoMFD::Crew},
    {kArea, "Area", &TMeasureInfoMFD::Area},
    {kBrush, "Brush", &TMeasureInfoMFD::Brush},
    {kPore, "Pore", &TMeasureInfoMFD::Pore},
}};

// Signed fields are cast to unsigned on the way in and keep their bits: -1 is written as
// 0xFFFFFFFF, and reading it as i32 gives -1 again.
QByteArray le32(std::uint32_t v)
{
    QByteArray out;
    TByteWriter(out).u32(v);
    return out;
}

QString itemSection(const char* name) { return QStringLiteral("Info.") + QLatin1String(name); }
}  // namespace

// A caller that also needs the two sizes copies them itself afterwards, as decodeAndSerialize does
// for m_savedInfo.
void TMeasureInfoMFD::Assign(const TMeasureInfoMFD& source)
{
    Name = source.Name;
    Description = source.Description;
    Status = source.Status;
    OnTime = source.OnTime;
    MeasureCount = source.MeasureCount;
    for (const ItemSlot& slot : kItems) this->*slot.field = source.*slot.field;
}

QByteArray TMeasureInfoMFD::ChunkBytes(std::int32_t id) const
{
    switch (id) {
    case kName: return cp1251::encode(Name);
    case kDescription: return cp1251::encode(Description);
    case kStatus: return le32(std::uint32_t(Status));
    case kOnTime: return le32(OnTime);
    case kSize: return le32(std::uint32_t(Size));
    case kDataSize: return le32(std::uint32_t(DataSize));
    case kMeasureCount: return le32(std::uint32_t(MeasureCount));
    default: break;
    }
    for (const ItemSlot& slot : kItems) {
        if (slot.id != id) continue;
        const TMeasureInfoItem& item = this->*slot.field;
        // The caption has no length field; it runs to the end of the chunk. ID 7 with the caption
        // "AB" takes 6 bytes.
        return le32(std::uint32_t(item.ID)) + cp1251::encode(item.Caption);
    }
    return {};
}

// True means that the id belongs to this class, not that a value was taken: a number chunk of 3
// bytes also gives true.
bool TMeasureInfoMFD::ReadChunk(std::int32_t id, const QByteArray& bytes)
{
    if (id < kFirstChunk || id > kLastChunk) return false;
    TByteReader in(bytes);
    const bool whole = bytes.size() >= 4;
    switch (id) {
    case kName: Name = cp1251::decode(bytes); return true;
    case kDescription: Description = cp1251::decode(bytes); return true;
    case kStatus: if (whole) Status = in.i32(); return true;
    case kOnTime: if (whole) OnTime = in.u32(); return true;
    case kSize: if (whole) Size = in.i32(); return true;
    case kDataSize: if (whole) DataSize = in.i32(); return true;
    case kMeasureCount: if (whole) MeasureCount = in.i32(); return true;
    default: break;
    }
    for (const ItemSlot& slot : kItems) {
        if (slot.id != id) continue;
        TMeasureInfoItem& item = this->*slot.field;
        // Without a full ID the caption cannot be located either, so both stay as they were.
        if (!whole) return true;
        item.ID = in.i32();
        // A chunk of the ID alone leaves the Caption as it was.
        if (bytes.size() >= 5) item.Caption = cp1251::decode(bytes.constData() + 4, bytes.size() - 4);
        return true;
    }
    return true;
}

int TMeasureInfoMFD::SaveToStorage(TStorage& storage)
{
    // Empty fields get their chunk too, because UpdateStorage rewrites only chunks it finds and
    // adds none.
    for (std::int32_t id = kFirstChunk; id <= kLastChunk; ++id) storage.Chunks.Add(id)->SetData(ChunkBytes(id));
    return 0;
}

int TMeasureInfoMFD::LoadFromStorage(TStorage& storage)
{
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        const TStorageChunk* chunk = storage.Chunks.Get(i);
        // The result is ignored: the container also holds chunks of the identity, sensors and
        // data, which are refused here.
        ReadChunk(chunk->Id, chunk->Bytes());
    }
    return 0;
}

void TMeasureInfoMFD::UpdateStorage(TStorage& storage)
{
    for (int i = 0; i < storage.Chunks.Count(); ++i) {
        TStorageChunk* chunk = storage.Chunks.Get(i);
        if (chunk->Id < kFirstChunk - 1 || chunk->Id > kLastChunk) continue;
        chunk->SetData(ChunkBytes(chunk->Id));  // 1000 gets nothing: it stays empty
    }
}

int TMeasureInfoMFD::ToCache(TIniFile& ini)
{
    const QString info = QStringLiteral("Info");
    ini.WriteString(info, QStringLiteral("Name"), Name);
    ini.WriteString(info, QStringLiteral("Description"), Description);
    ini.WriteInteger(info, QStringLiteral("Status"), Status);
    ini.WriteInteger(info, QStringLiteral("OnTime"), OnTime);
    ini.WriteInteger(info, QStringLiteral("Size"), Size);
    ini.WriteInteger(info, QStringLiteral("DataSize"), DataSize);
    ini.WriteInteger(info, QStringLiteral("MeasureCount"), MeasureCount);
    for (const ItemSlot& slot : kItems) {
        const TMeasureInfoItem& item = this->*slot.field;
        ini.WriteInteger(itemSection(slot.name), QStringLiteral("ID"), item.ID);
        ini.WriteString(itemSection(slot.name), QStringLiteral("Caption"), item.Caption);
    }
    return 0;
}

int TMeasureInfoMFD::FromCache(TIniFile& ini)
{
    const QString info = QStringLiteral("Info");
    Name = ini.ReadString(info, QStringLiteral("Name"));
    Description = ini.ReadString(info, QStringLiteral("Description"));
    Status = std::int32_t(ini.ReadInt64(info, QStringLiteral("Status")));
    // Read as 64 bits and then narrowed, so a value above the signed 32-bit range, such as
    // 3000000000, fits on the way.
    OnTime = std::uint32_t(ini.ReadInt64(info, QStringLiteral("OnTime")));
    Size = std::int32_t(ini.ReadInt64(info, QStringLiteral("Size")));
    DataSize = std::int32_t(ini.ReadInt64(info, QStringLiteral("DataSize")));
    MeasureCount = std::int32_t(ini.ReadInt64(info, QStringLiteral("MeasureCount")));
    for (const ItemSlot& slot : kItems) {
        TMeasureInfoItem& item = this->*slot.field;
        item.ID = std::int32_t(ini.ReadInt64(itemSection(slot.name), QStringLiteral("ID")));
        item.Caption = ini.ReadString(itemSection(slot.name), QStringLiteral("Caption"));
    }
    return 0;
}

QStringList TMeasureInfoMFD::DumpLines() const
{
    QStringList lines;
    lines << QStringLiteral("Name: ") + Name << QStringLiteral("Description: ") + Description
          << QStringLiteral("Status: %1").arg(Status) << QStringLiteral("OnTime: %1").arg(OnTime)
          << QStringLiteral("Size: %1").arg(Size) << QStringLiteral("DataSize: %1").arg(DataSize)
          << QStringLiteral("MeasureCount: %1").arg(MeasureCount);
    for (const ItemSlot& slot : kItems) {
        const TMeasureInfoItem& item = this->*slot.field;
        // The caption goes in last, so a "%1" typed by the user is not taken for a placeholder.
        lines << QStringLiteral("%1: %2 %3").arg(QLatin1String(slot.name)).arg(item.ID).arg(item.Caption);
    }
    return lines;
}

bool TMeasureInfoMFD::Dump(const QString& fileName)
{
    return storage::AppendDumpText(fileName, storage::DumpFrame(ClassName(), DumpLines()));
}
