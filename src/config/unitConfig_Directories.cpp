/*
 * Holds one path per directory slot, along with a fixed lookup name and an optional file
 * extension. The constructor builds defaults under the run folder and the local application data
 * folder and creates some of them on disk. The methods that take an index check it: a bad one
 * reads as an empty string and is ignored on writing, so the -1 of IndexOf can be passed straight
 * on.
 */
#include "unitConfig_Directories.h"

#include "unitCore_Folders.h"

#include <QDir>

namespace {

struct SlotInfo {
    const char* lookup;
    const char* folder;     // default folder name under Run; null for the slots with other defaults
    const char* extension;  // null: none
};

// Row order must follow the slot constants, because the row number is also the index into m_paths.
constexpr SlotInfo kSlots[TConfigItemDirectories::kCount] = {
    {"Run", nullptr, nullptr},
    {"Log", nullptr, nullptr},
    {"Temp", nullptr, nullptr},
    {"Cache", nullptr, "vl.cache"},
    {"Data", "Data", "vl.data"},
    {"Export", "Export", nullptr},
    {"Import", "Import", nullptr},
    {"Images", "Images", "vl.img"},
    {"Sheme", "Sheme", "vl.escf"},
    {"Archive", "Archive", "vl.pack"},
    {"ChartMarker", nullptr, "vl.marker"},
    {"Object", "Object", "vl.lobj"},
    {"Owner", "Owner", "vl.lown"},
    {"Update", "Update", nullptr},
    {"Report", "Report", nullptr},
};

QString withSeparator(const QString& path) { return path.endsWith('/') ? path : path + '/'; }

}  // namespace

TConfigItemDirectories::TConfigItemDirectories(const QString& name, TConfigItem* parent) : TConfigItem(name, parent)
{
    const QString run = withSeparator(folders::RunDir());
    const QString local = folders::ProgramFolder(folders::kLocalAppData);
    m_paths[kRun] = run;
    m_paths[kLog] = withSeparator(local + QStringLiteral("/Log"));
    m_paths[kTemp] = withSeparator(local + QStringLiteral("/Temp"));
    m_paths[kCache] = withSeparator(local + QStringLiteral("/Cache"));
    QDir().mkpath(m_paths[kTemp]);
    QDir().mkpath(m_paths[kCache]);
    for (int i = 0; i < kCount; ++i) {
        // Run, Log, Temp and Cache were set above. ChartMarker has no default, so its path stays
        // empty until SetDirectory gives one.
        if (!kSlots[i].folder) continue;
        m_paths[static_cast<size_t>(i)] = run + QString::fromLatin1(kSlots[i].folder) + '/';
        QDir().mkpath(m_paths[static_cast<size_t>(i)]);
    }
}

QString TConfigItemDirectories::Directory(int index) const
{
    if (index < 0 || index >= kCount) return {};
    return m_paths[static_cast<size_t>(index)];
}

void TConfigItemDirectories::SetDirectory(int index, const QString& path)
{
    if (index < 0 || index >= kCount) return;
    // Stored as given: no "/" is added and no folder is created. Setting kRun does not move the
    // slots whose paths were built from it.
    m_paths[static_cast<size_t>(index)] = path;
}

QString TConfigItemDirectories::LookupName(int index)
{
    if (index < 0 || index >= kCount) return {};
    return QString::fromLatin1(kSlots[index].lookup);
}

QString TConfigItemDirectories::Extension(int index)
{
    if (index < 0 || index >= kCount || !kSlots[index].extension) return {};
    return QString::fromLatin1(kSlots[index].extension);
}

int TConfigItemDirectories::IndexOf(const QString& name)
{
    // Case does not matter: "DATA" and "data" both give 4.
    for (int i = 0; i < kCount; ++i)
        if (name.compare(QLatin1String(kSlots[i].lookup), Qt::CaseInsensitive) == 0) return i;
    return -1;
}
