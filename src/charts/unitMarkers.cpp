#include "unitMarkers.h"

#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kTotal = QStringLiteral("TotalCount");
const QString kPrefix = QStringLiteral("marker.");

// Floor division so negative times (before 2000) split into seconds and a 0..999 remainder.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

TMarkerItem* TMarkerList::Add()
{
    m_items.push_back(std::make_unique<TMarkerItem>());
    return m_items.back().get();
}

void TMarkerList::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    m_items.erase(m_items.begin() + index);
}

TMarkerItem* TMarkerList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

int TMarkerList::IndexOf(const TMarkerItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item) return i;
    return -1;
}

void TMarkerList::Load(const QString& path)
{
    Clear();
    if (!QFile::exists(path)) return;
    TIniFile ini;
    if (!ini.Load(path)) return;
    const long long total = ini.ReadInt64(kCommon, kTotal, 0);
    if (total <= 0) return;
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
    for (const auto& [n, section] : sections) {
        TMarkerData& d = Add()->Data;
        d.Index = int(std::min<long long>(n - 1, INT_MAX));
        d.Name = ini.ReadString(section, QStringLiteral("Name"));
        d.Description = ini.ReadString(section, QStringLiteral("Description"));
        d.Begin = ini.ReadInt64(section, QStringLiteral("Begin")) * 1000 + ini.ReadInt64(section, QStringLiteral("BeginSS"));
        d.End = ini.ReadInt64(section, QStringLiteral("End")) * 1000 + ini.ReadInt64(section, QStringLiteral("EndSS"));
        d.Status = ini.ReadInteger(section, QStringLiteral("Status"));
    }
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
    const QString t = name.trimmed();
    if (t.size() <= 12) return t;
    return t.left(12) + QChar(0x2026);
}

}  // namespace markertext
