#pragma once
// The location trees and the records exchanged with their managers.
//
// TLocationObject: level 1 field, 2 pad, 3 well; TLocationOwner: level 1 shop, 2 crew. A location
// owns its children; the manager owns the top level.
//
// TLocationObjectData / TLocationOwnerData name a location by the GUIDs of its chain: a record of
// level 2 carries the field's GUID in the field part and the pad (new or changed) in the pad part;
// level 3 adds the well. Each part has an ID, a GUID, a Caption and a Description.
#include "unitLocation_Item.h"

#include <array>
#include <memory>
#include <vector>

class TLocation {
public:
    TLocation(int level, TLocation* parent) : m_level(level), m_parent(parent) {}
    virtual ~TLocation() = default;
    TLocation(const TLocation&) = delete;
    TLocation& operator=(const TLocation&) = delete;

    int Level() const { return m_level; }
    TLocation* Parent() const { return m_parent; }
    TDictItem Item;

    int Count() const { return int(m_children.size()); }
    TLocation* Child(int i) const { return m_children[size_t(i)].get(); }
    const std::vector<std::unique_ptr<TLocation>>& Children() const { return m_children; }
    TLocation* Adopt(std::unique_ptr<TLocation> child);
    TLocation* FindChild(const TEGUID& guid) const;
    // Takes a child out of the list (none when it is not a child of this one).
    std::unique_ptr<TLocation> Release(const TLocation* child);

private:
    int m_level;
    TLocation* m_parent;
    std::vector<std::unique_ptr<TLocation>> m_children;
};

class TLocationObject : public TLocation {
public:
    using TLocation::TLocation;
};

class TLocationOwner : public TLocation {
public:
    using TLocation::TLocation;
};

struct TLocationPart {
    std::uint32_t ID = 0;
    TEGUID GUID;
    QString Caption;
    QString Description;
};

// The parts of a record by level (index 0 = level 1).
template <int N>
struct TLocationData {
    int Level = 0;
    std::array<TLocationPart, N> Parts{};
    TLocationPart& Part(int level) { return Parts[size_t(level - 1)]; }
    const TLocationPart& Part(int level) const { return Parts[size_t(level - 1)]; }
};

struct TLocationObjectData : TLocationData<3> {
    TLocationPart& Field() { return Part(1); }
    TLocationPart& Pad() { return Part(2); }
    TLocationPart& Well() { return Part(3); }
    const TLocationPart& Field() const { return Part(1); }
    const TLocationPart& Pad() const { return Part(2); }
    const TLocationPart& Well() const { return Part(3); }
};

struct TLocationOwnerData : TLocationData<2> {
    TLocationPart& Shop() { return Part(1); }
    TLocationPart& Crew() { return Part(2); }
    const TLocationPart& Shop() const { return Part(1); }
    const TLocationPart& Crew() const { return Part(2); }
};

// A part filled from a location's item.
TLocationPart PartOf(const TLocation& location);
