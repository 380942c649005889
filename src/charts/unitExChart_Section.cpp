/*
 * Owns the chart's sections and divides the plot among them by percentage. Each section sits in
 * its own heap object, so a pointer handed out survives later additions and lasts until Clear,
 * which also restarts the numbering.
 */
#include "unitExChart_Section.h"

#include <algorithm>

TExChartSection* TExChartSectionList::AddNew(int size)
{
    auto s = std::make_unique<TExChartSection>();
    s->ID = m_nextId++;
    s->Size = size;
    m_items.push_back(std::move(s));
    return m_items.back().get();
}

TExChartSection* TExChartSectionList::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TExChartSection* TExChartSectionList::Find(int id) const
{
    for (const auto& s : m_items)
        if (s->ID == id) return s.get();
    return nullptr;
}

void TExChartSectionList::Clear()
{
    m_items.clear();
    m_nextId = 1;
}

void TExChartSectionList::SetSize(TExChartSection* section, int value)
{
    int others = 0;
    for (const auto& s : m_items)
        if (s.get() != section) others += s->Size;
    // With others at 70, asking for 50 gives 30; others above 100 give 0.
    section->Size = std::max(0, std::min(100 - others, value));
}

void TExChartSectionList::MakeEqual()
{
    if (m_items.empty()) return;
    // Integer division: three sections get 33 each.
    const int each = 100 / Count();
    for (auto& s : m_items) s->Size = each;
}
