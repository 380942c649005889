#pragma once
// The owner binding (shop, crew) and the object binding (field, pad, well) a gauge keeps as 32-bit
// location IDs (registers 2304/2306 and 2308/2310/2312). A set carries the locations' items for
// WriteOwner / WriteObject and receives the IDs ReadOwner / ReadObject read; captions come from the
// location managers (ItemsOf), empty for an ID no location has.
#include "unitLocation_Item.h"

#include <QObject>

#include <cstdint>
#include <vector>

class TLocationSet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Items in their order (owner: shop, crew; object: field, pad, well).
    std::vector<TDictItem> items;
    int Count() const { return int(items.size()); }
    // Sets the IDs, growing the list to `count` items; the items' other fields stay.
    void SetIds(const std::vector<std::uint32_t>& ids);
    std::vector<std::uint32_t> Ids() const;
};

class TLocationOwnerSet : public TLocationSet {
    Q_OBJECT
public:
    using TLocationSet::TLocationSet;
};

class TLocationObjectSet : public TLocationSet {
    Q_OBJECT
public:
    using TLocationSet::TLocationSet;
};

namespace zorvlocation {
// The gauge's IDs as items: the ID always, level name, and the caption of the location that has it
// (empty when none is known). Uses the process's location managers.
std::vector<TDictItem> OwnerItems(const std::vector<std::uint32_t>& ids);
std::vector<TDictItem> ObjectItems(const std::vector<std::uint32_t>& ids);
}  // namespace zorvlocation
