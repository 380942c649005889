/*
 * Keeps the registered device types, looks them up by full model GUID or by its first 32 bits, and
 * uses them to complete the identities a search has found. The registry owns its types and hands
 * out plain pointers, so a pointer holds only until ClearTypes runs. One mutex guards the list and
 * each accessor takes it for itself; it is not recursive, so NewIdentity and ResolveLocateList
 * call the lookups without holding it. Identities can also be written to chunk storage or appended
 * to a text dump, both as CP1251 text.
 */
#include "unitEmbedded_Device_Identify.h"

#include "unitCore_CP1251.h"
#include "unitCore_Service.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitStorage.h"

#include <QFile>
#include <QMutexLocker>

namespace {
void AddText(TStorage& storage, int id, const QString& text)
{
    storage.Chunks.Add(id)->SetData(cp1251::encode(text));
}
}  // namespace

void TEDeviceIdentify::SaveToStorage(TStorage& storage) const
{
    AddText(storage, 2001, master.guid.toString());
    AddText(storage, 2002, group.guid.toString());
    AddText(storage, 2003, group.name);
    AddText(storage, 2004, model.guid.toString());
    AddText(storage, 2005, model.name);
    AddText(storage, 2006, vendor.name);
    AddText(storage, 2007, name.Name);
    AddText(storage, 2008, name.ShortName);
    AddText(storage, 2009, name.Description);
    // Chunk 2010 is added without data; it closes the identity block before the factory chunks.
    storage.Chunks.Add(2010);
    factory.SaveToStorage(storage);
}

int TEDeviceIdentify::LoadFromStorage(const TStorage& storage)
{
    return factory.LoadFromStorage(storage);
}

bool TEDeviceIdentify::Dump(const QString& fileName) const
{
    QFile file(fileName);
    // Binary: the lines end with "\n" on every system, as the other dumps write them.
    if (!file.open(QIODevice::Append)) return false;
    // ClassName is virtual, so a multifunctional device's block is headed TEDeviceIdentifyMFD.
    QString text = QStringLiteral("*--- ") + ClassName() + QLatin1Char('\n') + QStringLiteral("|\n");
    const std::pair<const char*, QString> lines[] = {
        {"| Master       : ", master.guid.toString()}, {"| Group        : ", group.guid.toString()},
        {"|              : ", group.name},             {"| DeviceModel  : ", model.guid.toString()},
        {"|              : ", model.name},             {"| DeviceVendor : ", vendor.name},
        {"| Name         : ", name.Name},              {"| ShortName    : ", name.ShortName},
        {"| Description  : ", name.Description},       {"| Path         : ", QString()},
    };
    for (const auto& [label, value] : lines) text += QString::fromLatin1(label) + value + QLatin1Char('\n');
    const QByteArray bytes = cp1251::encode(text);
    // A short write counts as failure too, not just an error result.
    return file.write(bytes) == bytes.size();
}

void TApplicationDevices::RegisterType(std::unique_ptr<TEDeviceIdentify> type)
{
    if (!type) return;
    QMutexLocker lock(&m_lock);
    // Duplicates are not checked: a second type with the same model GUID is counted by TypeCount,
    // but both lookups stop at the first one registered.
    m_items.push_back(std::move(type));
}

TEDeviceIdentify* TApplicationDevices::FindType(const TEGUID& model) const
{
    QMutexLocker lock(&m_lock);
    for (const auto& t : m_items)
        if (t->model.guid == model) return t.get();
    return nullptr;
}

TEDeviceIdentify* TApplicationDevices::FindTypeByCode(std::uint32_t code) const
{
    QMutexLocker lock(&m_lock);
    // Only data1 is compared, so a model GUID beginning 00000012 matches code 0x12 whatever its
    // remaining fields hold.
    for (const auto& t : m_items)
        if (t->model.guid.data1 == code) return t.get();
    return nullptr;
}

std::unique_ptr<TEDeviceIdentify> TApplicationDevices::NewIdentity(const TEGUID& model) const
{
    const TEDeviceIdentify* type = FindType(model);
    // Clone is virtual and keeps the concrete class of the type; the caller owns the copy, or gets
    // null for an unregistered model.
    return type ? type->Clone() : nullptr;
}

int TApplicationDevices::TypeCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_items.size());
}

TEDeviceIdentify* TApplicationDevices::TypeItem(int index) const
{
    QMutexLocker lock(&m_lock);
    // Count and item are separate locked calls, so the list may change between them; an index of
    // -1 or one equal to the count gives null.
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)].get() : nullptr;
}

void TApplicationDevices::ResolveLocateList(TEDeviceLocateList& list) const
{
    for (int i = 0; i < list.Count(); ++i) {
        TEDeviceLocate* entry = list.Item(i);
        if (entry->resolved) continue;
        // Set before the lookup, so an entry with an unknown code is not tried again on the next
        // pass, even if its type is registered later.
        entry->resolved = true;
        TEDeviceIdentify& id = *entry->identity;
        const std::uint32_t code = id.factory.typeCode;
        if (const TEDeviceIdentify* type = FindTypeByCode(code)) {
            // Copied field by field because Assign would also replace factory, which holds the
            // device's own data and the code just used.
            id.master = type->master;
            id.group = type->group;
            id.model = type->model;
            id.vendor = type->vendor;
            id.name = type->name;
            id.linkClass = type->linkClass;
            id.connectionKind = type->connectionKind;
            id.AssignHooks(*type);
        } else if (id.model.guid.data1 == 0) {
            // With no registered type and no model yet, the code itself becomes the model: 0x1234
            // gives a GUID starting 00001234 with the rest zero, so TypeCode() still returns the
            // code.
            id.model.guid = TEGUID(code, 0, 0, {});
            id.vendor.guid = TEGUID();
            id.name = TName();
        }
    }
}

void TApplicationDevices::ClearTypes()
{
    // Popping from the back fixes the order of destruction, which vector::clear does not promise.
    QMutexLocker lock(&m_lock);
    while (!m_items.empty()) m_items.pop_back();
}

namespace {
TServiceSlot<IApplicationDevices>& Slot()
{
    // A function-local static exists from its first use, so callers do not depend on the
    // initialisation order of other files' statics.
    static TServiceSlot<IApplicationDevices> slot([] { return std::make_shared<TApplicationDevices>(); });
    return slot;
}
}  // namespace

std::shared_ptr<IApplicationDevices> GetApplicationDevices() { return Slot().Get(); }
namespace services {
// Anyone still holding the shared pointer keeps that registry and its types alive after this.
void ReleaseApplicationDevices() { Slot().Release(); }
}  // namespace services
