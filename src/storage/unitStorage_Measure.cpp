/*
 * Holds a measurement's raw bytes and the list that owns the measurements, signalling additions
 * and clearing through OnChange.
 */
#include "unitStorage_Measure.h"

#include "unitCore_SafeFile.h"

// ---- TMeasure -----------------------------------------------------------------------------------

void TMeasure::AppendRaw(const void* bytes, qsizetype count)
{
    // Moves to the end first, so bytes are added after the existing ones wherever the stream
    // position was left.
    RawImage.SeekToEnd();
    RawImage.Write(bytes, count);
}

bool TMeasure::SaveRawToFile(const QString& fileName) const
{
    if (fileName.isEmpty()) return false;
    return safefile::Save(fileName, RawImage.Bytes());
}

// ---- TMeasureList -------------------------------------------------------------------------------

TMeasureList::~TMeasureList()
{
    // Freed quietly: nobody listens to a list that is going away.
    while (!m_items.empty()) m_items.pop_back();
}

TMeasure* TMeasureList::Add() { return Add(CreateItem()); }

TMeasure* TMeasureList::Add(std::unique_ptr<TMeasure> item)
{
    if (!item) return nullptr;
    m_items.push_back(std::move(item));
    TMeasure* added = m_items.back().get();
    // Signalled only once the list owns the item, so a listener already finds it by Count and Get;
    // a null item is refused without a signal.
    if (OnChange) OnChange(added);
    return added;
}

TMeasure* TMeasureList::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[size_t(index)].get();
}

void TMeasureList::Clear()
{
    while (!m_items.empty()) m_items.pop_back();
    if (OnChange) OnChange(nullptr);
}
