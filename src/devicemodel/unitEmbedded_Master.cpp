/*
 * Keeps the list of live masters and creates the registry on first demand. Masters enter it in
 * their base constructor and leave in their base destructor. m_items only refers to masters, while
 * m_owned holds those the registry must free. Destroying a master can call back into
 * UnregisterMaster, so owned masters are destroyed with m_lock released.
 */
#include "unitEmbedded_Master.h"

#include "unitCore_Service.h"
#include "unitEmbedded_Master_MFD.h"

#include <QMutexLocker>

#include <algorithm>

namespace {
TServiceSlot<IApplicationMasters>& Slot()
{
    static TServiceSlot<IApplicationMasters> slot([] {
        auto registry = std::make_shared<TApplicationMasters>();
        return std::static_pointer_cast<IApplicationMasters>(registry);
    });
    return slot;
}
// True while the MFD master is built; its base constructor calls GetApplicationMasters again, and
// that nested call must only fetch the registry.
bool g_creatingMfd = false;
// The live registry, for masters that leave it (never through the service slot, which may be in
// the middle of destroying it).
TApplicationMasters* g_registry = nullptr;
}  // namespace

TEMaster::TEMaster(const TEGUID& g, const QString& n) : guid(g), name(n)
{
    GetApplicationMasters()->RegisterMaster(this);
}

TEMaster::~TEMaster()
{
    // Null once the registry's destructor has begun, so masters freed by it skip this call.
    if (g_registry) g_registry->UnregisterMaster(this);
}

TApplicationMasters::TApplicationMasters() { g_registry = this; }

TApplicationMasters::~TApplicationMasters()
{
    g_registry = nullptr;
    // Masters unregister themselves while they go; the list must not be locked meanwhile.
    std::vector<std::unique_ptr<TEMaster>> owned = std::move(m_owned);
    while (!owned.empty()) owned.pop_back();
}

void TApplicationMasters::RegisterMaster(TEMaster* master)
{
    QMutexLocker lock(&m_lock);
    if (master && std::find(m_items.begin(), m_items.end(), master) == m_items.end()) m_items.push_back(master);
}

void TApplicationMasters::UnregisterMaster(TEMaster* master)
{
    QMutexLocker lock(&m_lock);
    m_items.erase(std::remove(m_items.begin(), m_items.end(), master), m_items.end());
}

void TApplicationMasters::ClearMasters()
{
    std::vector<std::unique_ptr<TEMaster>> owned;
    {
        // Only the move is done under the lock: the mutex is not recursive, and a master's
        // destructor locks it again to unregister.
        QMutexLocker lock(&m_lock);
        owned = std::move(m_owned);
        m_owned.clear();
    }
    while (!owned.empty()) owned.pop_back();
    QMutexLocker lock(&m_lock);
    // What is left are masters owned elsewhere; they are dropped from the list but not freed.
    m_items.clear();
}

TEMaster* TApplicationMasters::FindMaster(const TEGUID& guid) const
{
    // The lock covers the search alone; the result is a borrowed pointer, usable only while that
    // master lives.
    QMutexLocker lock(&m_lock);
    for (TEMaster* m : m_items)
        if (m->guid == guid) return m;
    return nullptr;
}

int TApplicationMasters::MasterCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_items.size());
}

TEMaster* TApplicationMasters::MasterItem(int index) const
{
    QMutexLocker lock(&m_lock);
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)] : nullptr;
}

void TApplicationMasters::Own(std::unique_ptr<TEMaster> master)
{
    QMutexLocker lock(&m_lock);
    m_owned.push_back(std::move(master));
}

std::shared_ptr<IApplicationMasters> GetApplicationMasters()
{
    // Must be read before Get, which creates the registry and would hide that it is new.
    const bool fresh = !Slot().Peek();
    auto registry = Slot().Get();
    // The MFD master is made once the registry is in its slot (its constructor registers it).
    if (fresh && !g_creatingMfd) {
        g_creatingMfd = true;
        if (auto* own = dynamic_cast<TApplicationMasters*>(registry.get())) own->Own(std::make_unique<TEDeviceMasterMFD>());
        g_creatingMfd = false;
    }
    return registry;
}

std::shared_ptr<IApplicationMasters> PeekApplicationMasters() { return Slot().Peek(); }

namespace services {
void ReleaseApplicationMasters() { Slot().Release(); }
}  // namespace services
