#pragma once
// ISystemVersion: the program's version strings. On Windows they come from the program file's
// version block; here they are fixed at build time from the CMake project version
// (unitCore_VersionInfo.h.in). A string that is missing reads "N/A".
#include <QString>
#include <QStringList>

#include <memory>

class ISystemVersion {
public:
    virtual ~ISystemVersion() = default;

    // Selects the language and code page of the block to read (our block has one language: the
    // strings stay the same).
    virtual void SelectLanguage(int languageId, int codePage) = 0;

    virtual QString CompanyName() const = 0;
    virtual QString FileDescription() const = 0;
    virtual QString FileVersion() const = 0;
    virtual QString InternalName() const = 0;
    virtual QString LegalCopyright() const = 0;
    virtual QString LegalTrademarks() const = 0;
    virtual QString OriginalFilename() const = 0;
    virtual QString ProductName() const = 0;
    virtual QString ProductVersion() const = 0;
    virtual QString Comments() const = 0;
    virtual QString System() const = 0;
    virtual QString SubSystem() const = 0;
};

namespace versioninfo {
// The twelve names in block order (CompanyName first, SubSystem last).
const QStringList& Names();
// The value of the i-th string of `version` (0..11).
QString Value(const ISystemVersion& version, int index);
}  // namespace versioninfo

std::shared_ptr<ISystemVersion> GetSystemVersion();

namespace services {
void InstallSystemVersion(std::shared_ptr<ISystemVersion> instance);
void ReleaseSystemVersion();
}  // namespace services
