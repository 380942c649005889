/*
 * Serves twelve version strings that are compiled in as macros and cleaned once, when the service
 * object is built. The getters read fixed positions of one array, and the versioninfo functions
 * give the same strings by number for code that loops over them. The order of the strings is
 * therefore written down in four places that must agree: the raw table, the getters, Names and
 * Value.
 */
#include "unitCore_SystemVersion.h"

#include "unitCore_Service.h"
#include "unitCore_VersionInfo.h"

#include <array>

namespace {

class TSystemVersion : public ISystemVersion {
public:
    TSystemVersion()
    {
        // The block is read once; the build gives one language, so every language reads the same.
        const char* raw[12] = {VORLANE_VI_COMPANYNAME,      VORLANE_VI_FILEDESCRIPTION, VORLANE_VI_FILEVERSION,
                               VORLANE_VI_INTERNALNAME,     VORLANE_VI_LEGALCOPYRIGHT,  VORLANE_VI_LEGALTRADEMARKS,
                               VORLANE_VI_ORIGINALFILENAME, VORLANE_VI_PRODUCTNAME,     VORLANE_VI_PRODUCTVERSION,
                               VORLANE_VI_COMMENTS,         VORLANE_VI_SYSTEM,          VORLANE_VI_SUBSYSTEM};
        for (int i = 0; i < 12; ++i) {
            // The macros hold UTF-8 text. Trimming comes before the empty test, so a string of
            // blanks also reads "N/A".
            const QString v = QString::fromUtf8(raw[i]).trimmed();
            m_values[i] = v.isEmpty() ? QStringLiteral("N/A") : v;
        }
    }

    // Both arguments are ignored, since there is one set of strings to choose from.
    void SelectLanguage(int, int) override {}
    QString CompanyName() const override { return m_values[0]; }
    QString FileDescription() const override { return m_values[1]; }
    QString FileVersion() const override { return m_values[2]; }
    QString InternalName() const override { return m_values[3]; }
    QString LegalCopyright() const override { return m_values[4]; }
    QString LegalTrademarks() const override { return m_values[5]; }
    QString OriginalFilename() const override { return m_values[6]; }
    QString ProductName() const override { return m_values[7]; }
    QString ProductVersion() const override { return m_values[8]; }
    QString Comments() const override { return m_values[9]; }
    QString System() const override { return m_values[10]; }
    QString SubSystem() const override { return m_values[11]; }

private:
    std::array<QString, 12> m_values;
};

TServiceSlot<ISystemVersion>& slot()
{
    // The function-local static is built on the first call, so other static objects can use the
    // service without depending on initialisation order.
    static TServiceSlot<ISystemVersion> s([] { return std::make_shared<TSystemVersion>(); });
    return s;
}

}  // namespace

namespace versioninfo {

const QStringList& Names()
{
    static const QStringList names{"CompanyName",      "FileDescription", "FileVersion",    "InternalName",
                                   "LegalCopyright",   "LegalTrademarks", "OriginalFilename", "ProductName",
                                   "ProductVersion",   "Comments",        "System",         "SubSystem"};
    return names;
}

// Works through the interface, so an installed replacement is read the same way. An index outside
// 0..11 gives "N/A" instead of an error.
QString Value(const ISystemVersion& v, int index)
{
    switch (index) {
    case 0: return v.CompanyName();
    case 1: return v.FileDescription();
    case 2: return v.FileVersion();
    case 3: return v.InternalName();
    case 4: return v.LegalCopyright();
    case 5: return v.LegalTrademarks();
    case 6: return v.OriginalFilename();
    case 7: return v.ProductName();
    case 8: return v.ProductVersion();
    case 9: return v.Comments();
    case 10: return v.System();
    case 11: return v.SubSystem();
    default: return QStringLiteral("N/A");
    }
}

}  // namespace versioninfo

std::shared_ptr<ISystemVersion> GetSystemVersion()
{
    return slot().Get();
}

namespace services {
void InstallSystemVersion(std::shared_ptr<ISystemVersion> instance) { slot().Install(std::move(instance)); }
void ReleaseSystemVersion() { slot().Release(); }
}  // namespace services
