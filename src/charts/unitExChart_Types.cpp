#include "unitExChart_Types.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

namespace {

TChartTime floorTo(TChartTime t, TChartTime step)
{
    TChartTime q = t / step;
    if (t % step != 0 && t < 0) --q;
    return q * step;
}

}  // namespace

namespace charttime {

TChartTime HourStart(TChartTime t) { return floorTo(t, kMsPerHour); }
TChartTime DayStart(TChartTime t) { return floorTo(t, kMsPerDay); }
TChartTime DayEnd(TChartTime t) { return DayStart(t) + kMsPerDay - 1; }

TChartTime NextHour(TChartTime t)
{
    const TChartTime next = HourStart(t) + kMsPerHour;
    // Hour 23 rounds up to the end of its own day, not to the next day's midnight.
    return next - DayStart(t) >= kMsPerDay ? DayEnd(t) : next;
}

std::int64_t DayNumber(TChartTime t) { return DayStart(t) / kMsPerDay; }

QString Format(const QString& mask, TChartTime t) { return FormatDateTime(mask, devicetime::fromMs(t)); }

}  // namespace charttime

int TExChartInteriorColorList::Add(const QString& name, TColorRef value) { return Add(name, value, value); }

int TExChartInteriorColorList::Add(const QString& name, TColorRef value, TColorRef value2)
{
    m_items.push_back({name, value, value2});
    return Count() - 1;
}

TExChartInteriorColor* TExChartInteriorColorList::Item(int index)
{
    return index >= 0 && index < Count() ? &m_items[size_t(index)] : nullptr;
}

const TExChartInteriorColor* TExChartInteriorColorList::Item(int index) const
{
    return index >= 0 && index < Count() ? &m_items[size_t(index)] : nullptr;
}

int TExChartInteriorColorList::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TExChartInteriorColor* TExChartInteriorColorList::Find(const QString& name) { return Item(IndexOf(name)); }
const TExChartInteriorColor* TExChartInteriorColorList::Find(const QString& name) const { return Item(IndexOf(name)); }

TColorRef TExChartInteriorColorList::Value(int index, TColorRef fallback) const
{
    const TExChartInteriorColor* c = Item(index);
    return c ? c->Value : fallback;
}

bool TExChartInteriorColorList::SetValue(const QString& name, TColorRef value)
{
    TExChartInteriorColor* c = Find(name);
    if (!c) return false;
    c->Value = c->Value2 = value;
    return true;
}

TkxChartInteriorColors::TkxChartInteriorColors()
{
    Add(QStringLiteral("MainBack"), 0xFFFFFF);
    Add(QStringLiteral("MainText"), 0x000000);
    Add(QStringLiteral("MainAxis"), 0x000000);
    Add(QStringLiteral("MainGrid"), 0xC0C0C0);
    Add(QStringLiteral("SensorSelect"), 0xFFD199);
}
