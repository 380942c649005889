/*
 * Moves child locations in and out of their parent's owning list and copies a location's item into
 * a part.
 */
#include "unitLocation_Tree.h"

#include <iterator>

TLocation* TLocation::Adopt(std::unique_ptr<TLocation> child)
{
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

TLocation* TLocation::FindChild(const TEGUID& guid) const
{
    for (const auto& c : m_children)
        if (c->Item.GUID == guid) return c.get();
    return nullptr;
}

std::unique_ptr<TLocation> TLocation::Release(const TLocation* child)
{
    // From the end: the child taken back is mostly the one just added (and emptying goes last first).
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (it->get() == child) {
            std::unique_ptr<TLocation> out = std::move(*it);
            // A reverse iterator's base() lies one past its element, so next(it) is needed to
            // erase this one; the pointer was moved out before, or erase would destroy the child.
            m_children.erase(std::next(it).base());
            return out;
        }
    return nullptr;
}

TLocationPart PartOf(const TLocation& location)
{
    TLocationPart p;
    p.ID = location.Item.ID;
    p.GUID = location.Item.GUID;
    p.Caption = location.Item.Caption;
    p.Description = location.Item.Description;
    return p;
}
