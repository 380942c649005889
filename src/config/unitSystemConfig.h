#pragma once
// TSystemConfig: the root of the application's settings, "Configuration", kept in
// Configuration.json in the program's folder under the roaming application data. Created and
// loaded by the start-up list, saved and released at exit; it also answers the dotted names other
// areas ask IApplicationSystem to resolve (configured directories and file extensions).
#include "unitConfig_Directories.h"
#include "unitConfig_JSONConfig.h"
#include "unitConfig_Sections.h"

class TSystemConfig : public TConfigJSON {
    Q_OBJECT
    Q_PROPERTY(int UILanguage READ UILanguage WRITE SetUILanguage)
    Q_PROPERTY(TToolbarButtonMode ToolbarButtonMode MEMBER m_toolbarButtonMode)
    Q_PROPERTY(int FontSize MEMBER m_fontSize)
public:
    enum TToolbarButtonMode { tbmSmallIcon, tbmSmallIconTextLabel, tbmBigIcon, tbmBigIconTextLabel };
    Q_ENUM(TToolbarButtonMode)

    TSystemConfig();

    // The user-interface language: read from and written to ISystemLocale (0 is taken as 25).
    int UILanguage() const;
    void SetUILanguage(int language);

    TConfigItem* Options() const { return m_options; }
    TConfigItemOrganization* Organization() const { return m_organization; }
    TConfigItemUpdateServer* UpdateServer() const { return m_updateServer; }
    TConfigItemDirectories* Directories() const { return m_directories; }
    TConfigItemMain* Main() const { return m_main; }
    TConfigItemShemeSetup* ShemeSetup() const { return m_shemeSetup; }
    TConfigItemLocationSetup* ObjectSetup() const { return m_objectSetup; }
    TConfigItemLocationSetup* OwnerSetup() const { return m_ownerSetup; }

    // "Configuration.Directories.<slot>" gives the slot's directory, "Configuration.DirectoriesEXT.
    // <slot>" its extension (names without regard to case); anything else the empty string.
    QString ResolveValue(const QString& name) const;
    // The item at a dotted path (components compared without regard to case), or none.
    TConfigItem* ResolveItem(const QString& path);

    TToolbarButtonMode m_toolbarButtonMode = tbmSmallIcon;
    int m_fontSize = 0;

private:
    TConfigItem* m_options;
    TConfigItemOrganization* m_organization;
    TConfigItemUpdateServer* m_updateServer;
    TConfigItemDirectories* m_directories;
    TConfigItemMain* m_main;
    TConfigItemShemeSetup* m_shemeSetup;
    TConfigItemLocationSetup* m_objectSetup;
    TConfigItemLocationSetup* m_ownerSetup;
};

// The configuration tree of the process; made (not loaded) on first use.
TSystemConfig* GetSystemConfig();

namespace services {
// The start-up row: creates the tree, loads it from its file (a file not in the dialect is kept
// as Configuration.json.bad and logged; defaults stay) and installs the two resolvers into
// IApplicationSystem. Returns the load's code (configresult; kNoFile on a first start).
int LoadSystemConfig();
// Removes the temporary files that saves killed before their rename left in the configuration's
// folder and in every configured directory (not their subfolders; the measurement listing clears
// the data tree's), once they are stale (safefile::RemoveIfStale). Called by LoadSystemConfig.
// The number removed.
int SweepLeftoverSaves();
// The shut-down row: saves the tree (through a temporary file and a rename), removes the
// resolvers and frees the tree. Returns the save's code; a failure is logged.
int SaveSystemConfig();
// Installs / removes the tree's resolvers in IApplicationSystem.
void InstallConfigResolvers();
void RemoveConfigResolvers();
}  // namespace services
