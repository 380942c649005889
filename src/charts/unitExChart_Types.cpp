/*
 * Rounds chart times to hours and days, works out which part of a time a label mask uses, and
 * keeps colours by name. The rounding goes through floorTo, so times before 2000 land in the right
 * hour and day too. TLabelTexts classifies its mask once with DependenceOf, then caches texts by
 * DayNumber or by the offset from DayStart. Name lookups in the colour list chain IndexOf into
 * Item, so an unknown name ends as nullptr.
 */
#include "unitExChart_Types.h"

#include "unitCore_DateFormat.h"
#include "unitCore_DeviceTime.h"

namespace {

TChartTime floorTo(TChartTime t, TChartTime step)
{
    TChartTime q = t / step;
    // Integer division truncates toward zero, so a negative t with a remainder needs one step
    // down: t = -1 with an hour step gives q = 0, then -1, and the result is -3600000.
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
    // An exact hour moves on as well: 3600000 gives 7200000. At 23:30 of day 0, next is 86400000,
    // a full day past DayStart, so the result is 86399999.
    const TChartTime next = HourStart(t) + kMsPerHour;
    // Hour 23 rounds up to the end of its own day, not to the next day's midnight.
    return next - DayStart(t) >= kMsPerDay ? DayEnd(t) : next;
}

// DayStart is a multiple of the day length, so the division is exact: t = -1 gives day -1, where t
// / kMsPerDay would give 0.
std::int64_t DayNumber(TChartTime t) { return DayStart(t) / kMsPerDay; }

QString Format(const QString& mask, TChartTime t) { return FormatDateTime(mask, devicetime::fromMs(t)); }

MaskDependence DependenceOf(const QString& mask)
{
    bool date = false, time = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar ch = mask[i];
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const qsizetype close = mask.indexOf(ch, i + 1);
            if (close < 0) return MaskDependence::Moment;  // unclosed: no guess about the rest
            i = close;
            continue;
        }
        switch (ch.toUpper().unicode()) {
        case 'D': case 'M': case 'Y': date = true; break;
        case 'H': case 'N': case 'S': case 'Z': case 'T': case 'A': time = true; break;
        case 'C': date = time = true; break;
        default: break;
        }
    }
    // Quoted text sets neither flag, so a mask of plain text ends as Day. "hh:nn" gives TimeOfDay,
    // but "hh:mm" gives Moment because M counts as a date element.
    if (!time) return MaskDependence::Day;
    if (!date) return MaskDependence::TimeOfDay;
    return MaskDependence::Moment;
}

TLabelTexts::TLabelTexts(QString mask) : m_mask(std::move(mask)), m_dependence(DependenceOf(m_mask)) {}

QString TLabelTexts::Text(TChartTime t)
{
    if (m_dependence == MaskDependence::Moment) return Format(m_mask, t);
    const TChartTime key = m_dependence == MaskDependence::Day ? DayNumber(t) : t - DayStart(t);
    // A frame has few distinct keys (24 hours, or the days in view), mostly met in order.
    for (auto it = m_cache.rbegin(); it != m_cache.rend(); ++it)
        if (it->first == key) return it->second;
    QString text = Format(m_mask, t);
    // Drops the entry inserted first, even if it was used recently.
    if (m_cache.size() >= 64) m_cache.erase(m_cache.begin());
    m_cache.emplace_back(key, text);
    return text;
}

}  // namespace charttime

int TExChartInteriorColorList::Add(const QString& name, TColorRef value) { return Add(name, value, value); }

int TExChartInteriorColorList::Add(const QString& name, TColorRef value, TColorRef value2)
{
    // push_back can move the items, so pointers from Item or Find must not be kept across an Add.
    // Duplicate names are accepted, and IndexOf then finds the first.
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
    // The order of these calls must match the enum of the class, whose values are indexes into
    // this list.
    Add(QStringLiteral("MainBack"), 0xFFFFFF);
    Add(QStringLiteral("MainText"), 0x000000);
    Add(QStringLiteral("MainAxis"), 0x000000);
    Add(QStringLiteral("MainGrid"), 0xC0C0C0);
    Add(QStringLiteral("SensorSelect"), 0xFFD199);
}
