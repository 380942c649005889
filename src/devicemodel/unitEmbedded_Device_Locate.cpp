/*
 * Appends and looks up search results held by unique_ptr, so returned pointers survive list
 * growth, until Clear.
 */
#include "unitEmbedded_Device_Locate.h"

TEDeviceLocate* TEDeviceLocateList::Add(std::unique_ptr<TEDeviceLocate> entry)
{
    if (!entry) return nullptr;
    m_items.push_back(std::move(entry));
    return m_items.back().get();
}

TEDeviceLocate* TEDeviceLocateList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}
