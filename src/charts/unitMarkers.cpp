#include "unitMarkers.h"

#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kTotal = QStringLiteral("TotalCount");
const QString kPrefix = QStringLiteral("marker.");

// Floor division so negative times (before 2000) split into seconds and a 0..999 remainder.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A time stored as whole seconds ("Begin") and milliseconds ("BeginSS"). nullopt when a value is
// there but is no 64-bit number, or when seconds × 1000 + milliseconds falls outside the times the
// file can hold (kEarliest … INT64 max; below kEarliest the floored seconds × 1000 of the saved form
// no longer fit): checked before the arithmetic. A missing key counts as 0.
std::optional<TChartTime> readTime(const TIniFile& ini, const QString& section, const QString& key)
{
    const auto part = [&](const QString& name) -> std::optional<long long> {
        if (ini.ReadString(section, name).trimmed().isEmpty()) return 0;
        // Two defaults differ in the answer only when the text is not a number.
        const long long a = ini.ReadInt64(section, name, 0);
        if (a != ini.ReadInt64(section, name, 1)) return std::nullopt;
        return a;
    };
    const auto seconds = part(key);
    const auto ms = part(key + QStringLiteral("SS"));
    if (!seconds || !ms) return std::nullopt;
    constexpr TChartTime kMax = std::numeric_limits<TChartTime>::max();
    constexpr TChartTime kEarliest = std::numeric_limits<TChartTime>::min() / 1000 * 1000;
    if (*seconds > kMax / 1000 || *seconds < kEarliest / 1000) return std::nullopt;
    const TChartTime whole = *seconds * 1000;
    if (*ms > 0 ? whole > kMax - *ms : whole < kEarliest - *ms) return std::nullopt;
    return whole + *ms;
}

}  // namespace

TMarkerItem* TMarkerList::Add()
{
    m_items.push_back(std::make_unique<TMarkerItem>());
    return m_items.back().get();
}

void TMarkerList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    // Destroys the item, so pointers to it dangle. Later items move down one place, but their
    // Data.Index keeps its old value.
    m_items.erase(m_items.begin() + index);
}

TMarkerItem* TMarkerList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TMarkerList::IndexOf(const TMarkerItem* item) const
{
    // Compares addresses, not contents: two markers with equal data stay distinct, and a null item
    // gives -1.
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item) return i;
    return -1;
}

int TMarkerList::Load(const QString& path)
{
    Clear();
    if (!QFile::exists(path)) return 0;
    TIniFile ini;
    if (!ini.Load(path)) return 0;
    const long long total = ini.ReadInt64(kCommon, kTotal, 0);
    if (total <= 0) return 0;
    // The sections that exist, by number, in order; a hostile TotalCount does not drive the loop.
    static const QRegularExpression name(QStringLiteral("^marker\\.(\\d{1,10})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<long long, QString>> sections;
    for (const QString& section : ini.ReadSections()) {
        const auto m = name.match(section.trimmed());
        if (!m.hasMatch()) continue;
        const long long n = m.captured(1).toLongLong();
        if (n >= 1 && n <= total) sections.emplace_back(n, section);
    }
    std::sort(sections.begin(), sections.end());
    sections.erase(std::unique(sections.begin(), sections.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   sections.end());
    int leftOut = 0;
    for (const auto& [n, section] : sections) {
        // A marker whose times cannot be held would be one the operator never placed.
        const auto begin = readTime(ini, section, QStringLiteral("Begin"));
        const auto end = readTime(ini, section, QStringLiteral("End"));
        if (!begin || !end) {
            ++leftOut;
            continue;
        }
        TMarkerData& d = Add()->Data;
        d.Index = int(std::min<long long>(n - 1, INT_MAX));
        d.Name = ini.ReadString(section, QStringLiteral("Name"));
        d.Description = ini.ReadString(section, QStringLiteral("Description"));
        d.Begin = *begin;
        d.End = *end;
        d.Status = ini.ReadInteger(section, QStringLiteral("Status"));
    }
    return leftOut;
}

int TMarkerList::Save(const QString& path) const
{
    TIniFile ini;
    ini.WriteInteger(kCommon, kTotal, Count());
    for (int i = 0; i < Count(); ++i) {
        const TMarkerData& d = m_items[size_t(i)]->Data;
        const QString section = kPrefix + QString::number(i + 1);
        ini.WriteString(section, QStringLiteral("Name"), d.Name);
        ini.WriteString(section, QStringLiteral("Description"), d.Description);
        ini.WriteInteger(section, QStringLiteral("Begin"), floorDiv(d.Begin, 1000));
        ini.WriteInteger(section, QStringLiteral("BeginSS"), d.Begin - floorDiv(d.Begin, 1000) * 1000);
        ini.WriteInteger(section, QStringLiteral("End"), floorDiv(d.End, 1000));
        ini.WriteInteger(section, QStringLiteral("EndSS"), d.End - floorDiv(d.End, 1000) * 1000);
        ini.WriteInteger(section, QStringLiteral("Status"), d.Status);
    }
    // 1. The new content, every byte on disk, into a temporary file beside the old one ("<path>.XXXX",
    //    renamed over <path> only on commit).
    TSafeFile file(path);
    if (!file.Open() || !file.Write(ini.ToBytes()) || !file.Flush()) return markercode::kWriteFailed;
    // 2. The previous version kept as ".bak" (a copy, so the marker file itself never goes away).
    if (QFile::exists(path)) {
        const QString bak = path + QStringLiteral(".bak");
        if (QFile::exists(bak) && !QFile::remove(bak)) {
            file.Cancel();
            return markercode::kBackupFailed;
        }
        if (!QFile::copy(path, bak)) {
            file.Cancel();
            return markercode::kBackupFailed;
        }
    }
    // 3. The new file into place in one rename.
    if (!file.Commit()) return markercode::kReplaceFailed;
    return markercode::kOk;
}

namespace markertext {

QString ShortName(const QString& name)
{
    // Spaces at the ends do not count toward the limit. A name of 13 characters becomes its first
    // 12 plus the ellipsis.
    const QString t = name.trimmed();
    if (t.size() <= 12) return t;
    return t.left(12) + QChar(0x2026);
}

}  // namespace markertext
