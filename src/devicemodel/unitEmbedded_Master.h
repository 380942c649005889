#pragma once
// Master classes: families of instruments reached the same way. A master registers itself with the
// master registry (IApplicationMasters) when it is made and leaves it when it is destroyed. The
// system has one, the multifunctional device master TEDeviceMasterMFD.
#include "unitCore_GUID.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

class TEDevice;
class TEDeviceIdentify;
class TEDeviceLocateList;
class TDeviceSocketParam;
class TDeviceSocketParamList;
struct TOperationContext;

class TEMaster {
public:
    TEMaster(const TEGUID& guid, const QString& name);  // registers itself
    virtual ~TEMaster();                                 // unregisters itself
    TEMaster(const TEMaster&) = delete;
    TEMaster& operator=(const TEMaster&) = delete;

    TEGUID guid;
    QString name;
    // The caller's progress and abort for the probes of a search (not owned; none: the process's
    // panel and no abort); the device manager sets it around LocateOnPoints. Its stop, once
    // requested, stays requested for the rest of the search.
    const TOperationContext* locateContext = nullptr;

    virtual void LocateOnKind(const TEDeviceIdentify& type, TEDeviceLocateList& list) = 0;
    virtual void LocateOnPoints(const TEDeviceIdentify& type, TDeviceSocketParamList& points, TEDeviceLocateList& list) = 0;
    virtual void ProbePoint(const TEDeviceIdentify& type, const TDeviceSocketParam& point, TEDeviceLocateList& list) = 0;
    virtual int CreateLinkFor(TEDevice* device) = 0;
};

class IApplicationMasters {
public:
    virtual ~IApplicationMasters() = default;
    virtual void RegisterMaster(TEMaster* master) = 0;
    virtual void UnregisterMaster(TEMaster* master) = 0;
    // Frees the registered masters (they unregister themselves on the way).
    virtual void ClearMasters() = 0;
    virtual TEMaster* FindMaster(const TEGUID& guid) const = 0;
    virtual int MasterCount() const = 0;
    virtual TEMaster* MasterItem(int index) const = 0;
};

class TApplicationMasters : public IApplicationMasters {
public:
    TApplicationMasters();
    ~TApplicationMasters() override;
    void RegisterMaster(TEMaster* master) override;
    void UnregisterMaster(TEMaster* master) override;
    void ClearMasters() override;
    TEMaster* FindMaster(const TEGUID& guid) const override;
    int MasterCount() const override;
    TEMaster* MasterItem(int index) const override;

    // Masters the registry made and frees (the MFD master).
    void Own(std::unique_ptr<TEMaster> master);

private:
    mutable QMutex m_lock;
    std::vector<TEMaster*> m_items;
    std::vector<std::unique_ptr<TEMaster>> m_owned;
};

// The master registry; made on first use with the MFD master in it.
std::shared_ptr<IApplicationMasters> GetApplicationMasters();
// The registry without creating it (null when none).
std::shared_ptr<IApplicationMasters> PeekApplicationMasters();
namespace services {
void ReleaseApplicationMasters();
}
