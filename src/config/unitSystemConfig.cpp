/*
 * Owns the process's one settings tree from creation to release. GetSystemConfig makes it on first
 * use, LoadSystemConfig fills it from its file and connects it to the application system, and
 * SaveSystemConfig writes it, disconnects it and frees it. The installed resolvers fetch the tree
 * anew at each call instead of holding a pointer. Pointers obtained from GetSystemConfig, or from
 * the tree's accessors, end with SaveSystemConfig.
 */
#include "unitSystemConfig.h"

#include "unitConfig_Result.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_Folders.h"
#include "unitCore_SafeFile.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitCore_SystemVersion.h"

#include <QFileInfo>

#include <memory>

namespace {

constexpr std::uint32_t kLogCode = 0x80020001;

// The name becomes part of the configuration's path, so an empty one or the "N/A" placeholder is
// replaced by a fixed name.
QString internalName()
{
    QString name = GetSystemVersion()->InternalName();
    if (name.isEmpty() || name == QLatin1String("N/A")) name = QStringLiteral("Vorlane");
    return name;
}

// Returned by reference so that callers can fill or empty the holder; it is null before the first
// GetSystemConfig and again after a save.
std::unique_ptr<TSystemConfig>& instance()
{
    static std::unique_ptr<TSystemConfig> config;
    return config;
}

}  // namespace

// Members are initialised in the order the class declares them, so m_options must stay declared
// before m_organization and m_updateServer, which take it as their parent.
TSystemConfig::TSystemConfig()
    : TConfigJSON(QStringLiteral("Configuration"), folders::kRoamingAppData, internalName() + "\\Configuration"),
      m_options(new TConfigItem(QStringLiteral("Options"), this)),
      m_organization(new TConfigItemOrganization(QStringLiteral("Organization"), m_options)),
      m_updateServer(new TConfigItemUpdateServer(QStringLiteral("UpdateServer"), m_options)),
      m_directories(new TConfigItemDirectories(QStringLiteral("Directories"), this)),
      m_main(new TConfigItemMain(QStringLiteral("Main"), this)),
      m_shemeSetup(new TConfigItemShemeSetup(QStringLiteral("ShemeSetup"), this)),
      m_objectSetup(new TConfigItemLocationSetup(QStringLiteral("ObjectSetup"), this)),
      m_ownerSetup(new TConfigItemLocationSetup(QStringLiteral("OwnerSetup"), this))
{
}

// Without a locale service this reads 25, the same language the setter selects for 0, and a value
// set meanwhile is dropped.
int TSystemConfig::UILanguage() const
{
    const auto locale = GetSystemLocale();
    return locale ? locale->CurrentLanguage().primary : 25;
}

void TSystemConfig::SetUILanguage(int language)
{
    if (const auto locale = GetSystemLocale()) locale->SelectLanguage(language == 0 ? 25 : language);
}

QString TSystemConfig::ResolveValue(const QString& name) const
{
    static const QString root = QStringLiteral("Configuration");
    const qsizetype at = name.indexOf(root, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    // For "Configuration.Directories.X" the root is found at 0 and 13 + 1 characters are skipped,
    // leaving "Directories.X"; the dot at 11 then parts section from slot. Text before the root
    // name is ignored, and the skipped separator may be any character.
    const QString rest = name.mid(at + root.size() + 1);  // after the name and its separator
    const qsizetype dot = rest.indexOf('.');
    if (dot < 0) return {};
    const QString section = rest.left(dot);
    const int slot = TConfigItemDirectories::IndexOf(rest.mid(dot + 1));
    if (section.compare(QLatin1String("Directories"), Qt::CaseInsensitive) == 0) return m_directories->Directory(slot);
    if (section.compare(QLatin1String("DirectoriesEXT"), Qt::CaseInsensitive) == 0)
        return TConfigItemDirectories::Extension(slot);
    return {};
}

TConfigItem* TSystemConfig::ResolveItem(const QString& path)
{
    TConfigItem* current = this;
    for (const QString& part : path.toUpper().split('.')) {
        // A part equal to the current item's own name stays on that item, so "Configuration.Main"
        // and "Main" both lead from the root to the same section.
        if (current->Name().compare(part, Qt::CaseInsensitive) == 0) continue;
        current = current->ChildNamed(part);
        if (!current) return nullptr;
    }
    return current;
}

TSystemConfig* GetSystemConfig()
{
    auto& config = instance();
    if (!config) config = std::make_unique<TSystemConfig>();
    return config.get();
}

namespace services {

void InstallConfigResolvers()
{
    auto system = GetApplicationSystem();
    if (!system) return;
    system->SetValueResolver([](const QString& name) { return GetSystemConfig()->ResolveValue(name); });
    system->SetItemResolver([](const QString& name) { return GetSystemConfig()->ResolveItem(name); });
}

void RemoveConfigResolvers()
{
    auto system = GetApplicationSystem();
    if (!system) return;
    system->SetValueResolver({});
    system->SetItemResolver({});
}

int LoadSystemConfig()
{
    TSystemConfig* config = GetSystemConfig();
    const int rc = config->Load();
    // Done whatever the load returned, so that names resolve from the defaults too. The sweep must
    // come after the load, since the configured directories tell it where to look.
    InstallConfigResolvers();
    SweepLeftoverSaves();
    return rc;
}

int SweepLeftoverSaves()
{
    TSystemConfig* config = GetSystemConfig();
    // Paths are made absolute so that a folder reached through several slots compares equal as
    // text and is swept once.
    QStringList folders{QFileInfo(config->ResolvedFile()).absolutePath()};
    for (int slot = 0; slot < TConfigItemDirectories::kCount; ++slot) {
        const QString folder = config->Directories()->Directory(slot);
        if (!folder.isEmpty()) folders << QFileInfo(folder).absoluteFilePath();
    }
    folders.removeDuplicates();
    int removed = 0;
    for (const QString& folder : folders) removed += safefile::RemoveStaleTemporaries(folder);
    if (removed > 0)
        if (auto log = GetSystemLog())
            log->Write(kLogCode, QStringLiteral("%1 temporary file(s) left by interrupted saves removed").arg(removed));
    return removed;
}

int SaveSystemConfig()
{
    auto& config = instance();
    // Looks at the holder directly, because GetSystemConfig would create a tree just to save its
    // defaults. A second call therefore does nothing and reports success.
    if (!config) return configresult::kOk;
    const int rc = config->Save();
    if (rc != configresult::kOk) {
        if (auto log = GetSystemLog())
            log->Write(kLogCode, QStringLiteral("Configuration file %1 cannot be written (%2); the old file is kept")
                                     .arg(config->ResolvedFile())
                                     .arg(rc));
    }
    // This happens after a failed save as well, so the unsaved values are lost with the tree. The
    // resolvers go first: one called after the reset would make a new, unloaded tree.
    RemoveConfigResolvers();
    config.reset();
    return rc;
}

}  // namespace services
