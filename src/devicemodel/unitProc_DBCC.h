#pragma once
// IDBCC: the device-interface path parser. Splits a symbolic device-interface path
// ("\\?\USB#VID_0483&PID_5740#<instance>#{GUID}") into its parts, reads the vendor and product
// numbers and names the interface class: a standard device class (ignored by the program), one of
// the program's master classes, or neither.
#include "unitCore_GUID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TDBCCDeviceInterface {
    bool Valid = false;
    std::int32_t NamespaceKind = 0;  // 0 unknown, 1 "?", 2 "."
    QString NamespaceName;
    QString Enumerator;
    std::uint32_t VendorId = 0;
    std::uint32_t ProductId = 0;
    QString Instance;
    TEGUID ClassGuid;
    QString ClassName;
    bool KnownClass = false;
};

class IDBCC {
public:
    virtual ~IDBCC() = default;
    // Never fails: a path that does not parse gives Valid false.
    virtual TDBCCDeviceInterface ParseDevicePath(const QString& path) const = 0;
};

class TDBCC : public IDBCC {
public:
    struct TClassEntry {
        TEGUID guid;
        QString name;  // at most 240 characters
    };
    TDBCC();
    TDBCCDeviceInterface ParseDevicePath(const QString& path) const override;
    const std::vector<TClassEntry>& Classes() const { return m_classes; }

    // The hexadecimal reading of the vendor and product numbers.
    static std::uint32_t ReadHex(const QString& text);
    // The GUID text reading (braces ignored, groups split at "-"); false when it cannot be read.
    static bool ReadGuid(const QString& text, TEGUID& guid);

private:
    std::vector<TClassEntry> m_classes;
};

std::shared_ptr<IDBCC> GetDBCC();
namespace services {
void ReleaseDBCC();
}
