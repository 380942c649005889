#pragma once
// TEDeviceIdentify: a device type (one per gauge model, registered at start-up) or the identity of
// one device; IApplicationDevices: the device-type registry.
#include "unitCore_GUID.h"
#include "unitCore_Name.h"
#include "unitEmbedded_FactoryParams.h"

#include <QMutex>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TEDevice;
class TEDeviceLocateList;
class TMeasureChunk;
class TStorage;
class TMeasureListMFD;

struct TGuidName {
    TEGUID guid;
    QString name;
    bool operator==(const TGuidName&) const = default;
};

// Creates the device object of a model.
using TEDeviceConstructor = std::function<TEDevice*()>;
// A further constructor of the device class (opaque here; each device class says what its slots hold).
using TEClassHook = std::function<void*()>;

class TEDeviceIdentify {
public:
    static constexpr int kRecordSize = 32;

    TEDeviceIdentify() = default;
    explicit TEDeviceIdentify(const TEGUID& masterGuid) { master.guid = masterGuid; }
    virtual ~TEDeviceIdentify() = default;
    TEDeviceIdentify(const TEDeviceIdentify&) = default;
    TEDeviceIdentify& operator=(const TEDeviceIdentify&) = default;

    virtual QString ClassName() const { return QStringLiteral("TEDeviceIdentify"); }
    virtual std::unique_ptr<TEDeviceIdentify> Clone() const { return std::make_unique<TEDeviceIdentify>(*this); }

    TGuidName master;
    TGuidName group;
    TGuidName model;
    TGuidName vendor;
    TName name;
    std::uint8_t linkClass = 0;
    std::uint8_t connectionKind = 0;
    TEDeviceConstructor deviceConstructor;
    std::array<TEClassHook, 7> hooks;
    TFactoryParams factory;

    // The device type code: the first 32 bits of the model GUID.
    std::uint32_t TypeCode() const { return model.guid.data1; }

    void Assign(const TEDeviceIdentify& source) { *this = source; }
    void AssignHooks(const TEDeviceIdentify& source)
    {
        deviceConstructor = source.deviceConstructor;
        hooks = source.hooks;
    }

    // Chunks 2001-2010 then the factory chunks 3001-3017.
    void SaveToStorage(TStorage& storage) const;
    // Reads the factory chunks back (the identity chunks are written for the record only).
    int LoadFromStorage(const TStorage& storage);
    // Appends the diagnostic block to a text file; false when it cannot be written.
    bool Dump(const QString& fileName) const;
};

// The identity of the multifunctional device family: slot 0 of the hooks makes the measurement
// object, slot 1 the measurement list.
class TEDeviceIdentifyMFD : public TEDeviceIdentify {
public:
    using TEDeviceIdentify::TEDeviceIdentify;
    QString ClassName() const override { return QStringLiteral("TEDeviceIdentifyMFD"); }
    std::unique_ptr<TEDeviceIdentify> Clone() const override { return std::make_unique<TEDeviceIdentifyMFD>(*this); }

    static constexpr int kMeasureHook = 0;
    static constexpr int kMeasureListHook = 1;
};

class IApplicationDevices {
public:
    virtual ~IApplicationDevices() = default;
    // The registry takes the type.
    virtual void RegisterType(std::unique_ptr<TEDeviceIdentify> type) = 0;
    virtual TEDeviceIdentify* FindType(const TEGUID& model) const = 0;
    virtual TEDeviceIdentify* FindTypeByCode(std::uint32_t code) const = 0;
    virtual std::unique_ptr<TEDeviceIdentify> NewIdentity(const TEGUID& model) const = 0;
    virtual int TypeCount() const = 0;
    virtual TEDeviceIdentify* TypeItem(int index) const = 0;
    virtual void ResolveLocateList(TEDeviceLocateList& list) const = 0;
};

class TApplicationDevices : public IApplicationDevices {
public:
    ~TApplicationDevices() override { ClearTypes(); }
    void RegisterType(std::unique_ptr<TEDeviceIdentify> type) override;
    TEDeviceIdentify* FindType(const TEGUID& model) const override;
    TEDeviceIdentify* FindTypeByCode(std::uint32_t code) const override;
    std::unique_ptr<TEDeviceIdentify> NewIdentity(const TEGUID& model) const override;
    int TypeCount() const override;
    TEDeviceIdentify* TypeItem(int index) const override;
    void ResolveLocateList(TEDeviceLocateList& list) const override;
    // Frees the types from the last to the first.
    void ClearTypes();

private:
    mutable QMutex m_lock;
    std::vector<std::unique_ptr<TEDeviceIdentify>> m_items;
};

std::shared_ptr<IApplicationDevices> GetApplicationDevices();
namespace services {
void ReleaseApplicationDevices();
}
