/*
 * Moves location IDs between a plain list and the items of a set, and looks up the items for given
 * IDs in the process's location managers, loading a manager on first need.
 */
#include "unitEDevice_MFD_ZORV_Locations.h"

#include "unitLocation_Services.h"

void TLocationSet::SetIds(const std::vector<std::uint32_t>& ids)
{
    // The list never shrinks: with three items and two IDs, the third item keeps its old ID.
    if (items.size() < ids.size()) items.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) items[i].ID = ids[i];
}

std::vector<std::uint32_t> TLocationSet::Ids() const
{
    std::vector<std::uint32_t> ids;
    for (const TDictItem& i : items) ids.push_back(i.ID);
    return ids;
}

std::vector<TDictItem> zorvlocation::OwnerItems(const std::vector<std::uint32_t>& ids)
{
    auto owners = GetApplicationEmbeddedLocationOwner();
    if (!owners) return {};
    if (!owners->Loaded()) owners->Load();  // a tool that never opened the main window
    return owners->ItemsOf(ids);
}

std::vector<TDictItem> zorvlocation::ObjectItems(const std::vector<std::uint32_t>& ids)
{
    auto objects = GetApplicationEmbeddedLocationObject();
    if (!objects) return {};
    if (!objects->Loaded()) objects->Load();
    return objects->ItemsOf(ids);
}
