#pragma once
// A section: a band of the plot, across the time direction, that holds sensor lines sharing the
// time axis. Sections are numbered from 1 in order of creation; the first is the lowest band
// (the leftmost one on a vertical chart).
#include "unitExChart_Sensor.h"

#include <memory>
#include <vector>

class TExChartSection {
public:
    int ID = 0;
    int Size = 100;          // percent of the plot taken across the time direction
    bool ShowUOM = true;
    bool ShowName = true;
    bool ShowGrid = true;
    int StepGrid = 3;        // grid divisions (0 draws as 1)
    TChartRect Rect;
    int VisibleCount = 0;    // visible sensors in it (set by the layout)
    bool Drawn = false;
};

class TExChartSectionList {
public:
    // A new section with the next ID (1, 2, ...).
    TExChartSection* AddNew(int size = 100);
    int Count() const { return int(m_items.size()); }
    TExChartSection* Item(int index) const;
    // The section with that ID, or nullptr.
    TExChartSection* Find(int id) const;
    void Clear();
    // Sets one section's size to min(100 - the others' sum, value) (never below 0).
    void SetSize(TExChartSection* section, int value);
    // Gives every section 100 div count.
    void MakeEqual();

private:
    std::vector<std::unique_ptr<TExChartSection>> m_items;
    int m_nextId = 1;
};
