#pragma once
// TMeasureInfoMFD: the descriptive fields of a stored gauge measurement (chunks 1001-1012) and
// their INI cache.
#include "unitStorage_MeasureChunk.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// A dictionary item bound to the measurement (owner and object locations): its ID and Caption.
struct TMeasureInfoItem {
    std::int32_t ID = 0;
    QString Caption;
    bool operator==(const TMeasureInfoItem&) const = default;
};

class TMeasureInfoMFD : public TMeasureChunk {
public:
    static constexpr std::int32_t kFirstChunk = 1001;
    static constexpr std::int32_t kLastChunk = 1012;
    static constexpr std::int32_t kStatusNew = 0x1;  // set when stored, cleared on the first chart opening

    TMeasureInfoMFD() = default;
    QString ClassName() const override { return QStringLiteral("TMeasureInfoMFD"); }

    QString Name;
    QString Description;
    std::int32_t Status = 0;
    std::uint32_t OnTime = 0;
    std::int32_t Size = 0;
    std::int32_t DataSize = 0;
    std::int32_t MeasureCount = 0;
    TMeasureInfoItem Shop, Crew, Area, Brush, Pore;

    bool IsNew() const { return (Status & kStatusNew) != 0; }

    // The editable part: Name, Description, Status, OnTime, MeasureCount and the five items (never
    // Size and DataSize, which describe the stored image).
    void Assign(const TMeasureInfoMFD& source);

    // Adds chunks 1001..1012 in order.
    int SaveToStorage(TStorage& storage) override;
    // Reads every chunk 1001..1012 of the container (a later one overwrites an earlier one); numbers
    // whose chunk comes short keep their value. Always 0.
    int LoadFromStorage(TStorage& storage) override;
    // Rewrites chunks 1000..1012 in place (1000 is emptied); the chunk order stays.
    void UpdateStorage(TStorage& storage) override;
    // Section "Info" and one "Info.<item>" section per dictionary item. Always 0.
    int ToCache(TIniFile& ini) override;
    int FromCache(TIniFile& ini) override;
    bool Dump(const QString& fileName) override;
    QStringList DumpLines() const;

    // The bytes a chunk of that id holds (empty for an id outside 1001..1012).
    QByteArray ChunkBytes(std::int32_t id) const;
    // Reads one chunk's bytes into its field; false for an id outside 1001..1012.
    bool ReadChunk(std::int32_t id, const QByteArray& bytes);
};
