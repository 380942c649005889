/*
 * Keeps a flat list of models and their devices in step with the database and counts each device's
 * measurements in small steps. Refresh merges query results into the list and into a key index
 * that points at the same items, so both must change together. StartCounting begins a pass and
 * CountStep advances it by one item; the position is shared with removal, which lets a refresh
 * happen between steps. Database errors are reported and do not leave these methods.
 */
#include "unitDictionary_Items.h"

#include "unitCore_DeadLog.h"

#include <exception>
#include <set>

namespace {
QString modelKey(const TEGUID& model) { return model.toString(); }
// The "/" and serial keep device keys apart from model keys, as both live in one map.
QString deviceKey(const TEGUID& model, std::int64_t serial)
{
    return model.toString() + QLatin1Char('/') + QString::number(serial);
}
QString messageOf(const std::exception_ptr& error)
{
    // An exception_ptr can't be inspected directly; rethrowing it here gives access to the
    // message.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

namespace dictionary {
QString SerialText(std::int64_t serial)
{
    // The sign takes one of the eight places: 42 gives "00000042" and -5 gives "-0000005". Longer
    // numbers are not cut.
    if (serial < 0) return QStringLiteral("-%1").arg(QString::number(-serial), 7, QLatin1Char('0'));
    return QStringLiteral("%1").arg(QString::number(serial), 8, QLatin1Char('0'));
}
QString FreshText(int fresh) { return fresh == 0 ? QStringLiteral("-") : QString::number(fresh); }
}  // namespace dictionary

TDictionaryItems::TDictionaryItems(std::shared_ptr<IApplicationDB> db) : m_db(std::move(db)) {}
TDictionaryItems::~TDictionaryItems() = default;

TDictionaryItem* TDictionaryItems::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TDictionaryItem* TDictionaryItems::FindModel(const TEGUID& model) const
{
    return m_byKey.value(modelKey(model), nullptr);
}

TDictionaryItem* TDictionaryItems::FindDevice(const TEGUID& model, std::int64_t serial) const
{
    return m_byKey.value(deviceKey(model, serial), nullptr);
}

// Compares addresses, so null or an item since removed gives -1.
int TDictionaryItems::IndexOf(const TDictionaryItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == item) return i;
    return -1;
}

// The pointers are borrowed from the list and hold only until a refresh removes the device.
std::vector<TDictionaryItem*> TDictionaryItems::DevicesOf(const TEGUID& model) const
{
    std::vector<TDictionaryItem*> out;
    for (const auto& item : m_items)
        if (item->level == TDictionaryItem::kDeviceLevel && item->model == model) out.push_back(item.get());
    return out;
}

void TDictionaryItems::report(const QString& message, const char* where) const
{
    // Logged before the callback runs, so the entry exists whatever the callback does.
    deadlog::Append(message, QString::fromLatin1(where));
    if (m_onError) m_onError(message, where);
}

void TDictionaryItems::removeAt(int index)
{
    TDictionaryItem* item = m_items[size_t(index)].get();
    // The key is built from the item, so this must come before the erase that frees it.
    m_byKey.remove(item->level == TDictionaryItem::kModelLevel ? modelKey(item->model)
                                                               : deviceKey(item->model, item->serial));
    m_items.erase(m_items.begin() + index);
    // The running count keeps its place in the list.
    if (m_countIndex > index) --m_countIndex;
}

// Adds new models and devices and removes devices the database no longer lists; models are never
// removed here. Known items stay the same objects, so their counts and pointers to them survive.
TDictionaryItems::TChanges TDictionaryItems::Refresh()
{
    TChanges changes;
    if (!m_db) return changes;
    TdbRecordList masters;
    try {
        m_db->Select(QStringLiteral("MASTER"), &masters);
    } catch (...) {
        report(messageOf(std::current_exception()), dictionary::kModelQueryId);
        // A failed model query leaves the list as it was.
        return changes;
    }
    for (int m = 0; m < masters.Count(); ++m) {
        const auto* master = dynamic_cast<const TdbMaster*>(masters.Item(m));
        if (!master) continue;
        TDictionaryItem* modelItem = FindModel(master->model);
        if (!modelItem) {
            auto item = std::make_unique<TDictionaryItem>();
            item->level = TDictionaryItem::kModelLevel;
            item->model = master->model;
            item->master = std::make_unique<TdbMaster>(*master);
            modelItem = item.get();
            m_byKey.insert(modelKey(master->model), modelItem);
            m_items.push_back(std::move(item));
            ++changes.modelsAdded;
        }
        TdbRecordList devices;
        try {
            m_db->Select(QStringLiteral("DEVICE ") + master->model.toString(), &devices);
        } catch (...) {
            report(messageOf(std::current_exception()), dictionary::kDeviceQueryId);
            // Skipping the rest matters: an empty result from a failed query would otherwise
            // remove all devices of this model.
            continue;
        }
        try {
            std::set<std::int64_t> present;
            for (int d = 0; d < devices.Count(); ++d) {
                const auto* device = dynamic_cast<const TdbDevice*>(devices.Item(d));
                if (!device) continue;
                // Recorded before the lookup, so known devices also count as present and escape
                // the removal below.
                present.insert(device->number);
                if (FindDevice(master->model, device->number)) continue;
                auto item = std::make_unique<TDictionaryItem>();
                item->level = TDictionaryItem::kDeviceLevel;
                item->model = master->model;
                item->master = std::make_unique<TdbMaster>(*master);
                item->device = std::make_unique<TdbDevice>(*device);
                item->serial = device->number;
                m_byKey.insert(deviceKey(master->model, device->number), item.get());
                m_items.push_back(std::move(item));
                ++modelItem->deviceCount;
                ++changes.devicesAdded;
            }
            // Backwards, because each removal shifts the later items down; the indexes still to be
            // visited stay valid.
            for (int i = Count() - 1; i >= 0; --i) {
                const TDictionaryItem* item = m_items[size_t(i)].get();
                if (item->level != TDictionaryItem::kDeviceLevel || item->model != master->model) continue;
                if (present.count(item->serial)) continue;
                removeAt(i);
                --modelItem->deviceCount;
                ++changes.devicesRemoved;
            }
        } catch (...) {
            report(messageOf(std::current_exception()), dictionary::kSyncId);
        }
    }
    return changes;
}

// A call during a running pass doesn't restart it but asks for one more full pass afterwards.
// Several such calls still give a single extra pass.
void TDictionaryItems::StartCounting()
{
    if (m_counting) {
        m_countAgain = true;
        return;
    }
    m_counting = true;
    m_countIndex = 0;
}

// Handles one list item and returns whether another call is needed. For three items and no repeat
// request, the calls return true, true and false. Model items use up a step without counting.
bool TDictionaryItems::CountStep()
{
    if (!m_counting) return false;
    // The item can be null when the list is empty or has shrunk since the last step.
    if (TDictionaryItem* item = Item(m_countIndex); item && item->IsDevice()) {
        try {
            if (auto* db = dynamic_cast<TApplicationDB*>(m_db.get())) {
                const TApplicationDB::TCounts counts = db->CountMeasures(item->model, item->serial);
                item->total = counts.total;
                item->fresh = counts.fresh;
            } else if (m_db) {
                // Without the picture rule every measurement counts as new.
                item->total = m_db->Count(QStringLiteral("MEASURE COUNT %1 %2")
                                              .arg(item->model.toString())
                                              .arg(item->serial));
                item->fresh = item->total;
            }
        } catch (...) {
            // After an error the item keeps its earlier figures and the pass goes on.
            report(messageOf(std::current_exception()), dictionary::kSyncId);
        }
        if (m_onCounted) m_onCounted(*item);
    }
    if (m_countIndex < Count() - 1) {
        ++m_countIndex;
        return true;
    }
    // Must be cleared before StartCounting below, which would otherwise only note another request
    // instead of going back to index 0.
    m_counting = false;
    if (m_countAgain) {
        m_countAgain = false;
        StartCounting();
        return true;
    }
    return false;
}

// Blocks until counting ends. If a pass was already running, it is finished first and then a full
// one follows.
void TDictionaryItems::CountAll()
{
    StartCounting();
    while (CountStep()) {
    }
}
