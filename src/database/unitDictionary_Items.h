#pragma once
// TDictionaryItems: what the dictionary tree shows, without the tree - the models found in the
// measurement database and their devices, kept in step with the folder tree by Refresh(), and the
// measurement counts of each device, counted one device per CountStep() so that a window calling it
// from a timer stays responsive.
#include "unitApplicationDB.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One node's data: a model (level 1) or one of its devices (level 2).
struct TDictionaryItem {
    static constexpr int kModelLevel = 1;
    static constexpr int kDeviceLevel = 2;

    int level = kModelLevel;
    TEGUID model;
    std::unique_ptr<TdbMaster> master;  // both levels: the model's record
    std::unique_ptr<TdbDevice> device;  // devices only
    std::int64_t serial = 0;
    int deviceCount = 0;                // models: devices under it
    int total = 0;                      // devices: measurements
    int fresh = 0;                      // devices: measurements without a picture file
    bool IsDevice() const { return level == kDeviceLevel && master && device; }
};

namespace dictionary {
// Where a failing query failed, as the dead log names it.
inline constexpr const char* kModelQueryId = "{627F9CB5-2F44-4BD7-A1FB-A5C7C86D9743}";
inline constexpr const char* kDeviceQueryId = "{8DF6304A-E60E-49FA-A3D9-8C103FBE565C}";
inline constexpr const char* kSyncId = "{C21B0770-150A-4F5D-9A77-8E422CD86B32}";

// "%8.8d" of a serial number (negative numbers keep their sign, as printf does).
QString SerialText(std::int64_t serial);
// Column "Новых": the number, or "-" when there is none.
QString FreshText(int fresh);
}  // namespace dictionary

class TDictionaryItems {
public:
    // Told of a failing query: the exception's message and where it failed (an identifier above).
    using TErrorSink = std::function<void(const QString& message, const char* where)>;
    // Told when a device's counts were stored (the window repaints its node).
    using TCountedSink = std::function<void(TDictionaryItem& item)>;

    explicit TDictionaryItems(std::shared_ptr<IApplicationDB> db);
    ~TDictionaryItems();
    TDictionaryItems(const TDictionaryItems&) = delete;
    TDictionaryItems& operator=(const TDictionaryItems&) = delete;

    void SetErrorSink(TErrorSink sink) { m_onError = std::move(sink); }
    void SetCountedSink(TCountedSink sink) { m_onCounted = std::move(sink); }

    struct TChanges {
        int modelsAdded = 0;
        int devicesAdded = 0;
        int devicesRemoved = 0;
        bool Any() const { return modelsAdded + devicesAdded + devicesRemoved != 0; }
    };
    // Brings the items in step with the database: new models and devices are added, devices no
    // longer stored are removed; model items stay until the program ends. A failing query is told
    // to the error sink and the refresh goes on with the next model. Errors are also written to the
    // dead log.
    TChanges Refresh();

    int Count() const { return int(m_items.size()); }
    TDictionaryItem* Item(int index) const;
    TDictionaryItem* FindModel(const TEGUID& model) const;
    TDictionaryItem* FindDevice(const TEGUID& model, std::int64_t serial) const;
    int IndexOf(const TDictionaryItem* item) const;
    // The devices of a model, in the order they were added.
    std::vector<TDictionaryItem*> DevicesOf(const TEGUID& model) const;

    // Counting. StartCounting while a pass runs asks for another pass once it ends.
    void StartCounting();
    bool Counting() const { return m_counting; }
    bool CountAgainRequested() const { return m_countAgain; }
    // Counts the item at the current position (when it is a device) and advances. Returns true while
    // the pass (or a requested next pass) has more to do: the caller arms its timer again.
    bool CountStep();
    // Runs the whole pass at once (the CLI, tests).
    void CountAll();

private:
    void report(const QString& message, const char* where) const;
    void removeAt(int index);

    std::shared_ptr<IApplicationDB> m_db;
    std::vector<std::unique_ptr<TDictionaryItem>> m_items;
    QHash<QString, TDictionaryItem*> m_byKey;
    TErrorSink m_onError;
    TCountedSink m_onCounted;
    bool m_counting = false;
    bool m_countAgain = false;
    int m_countIndex = 0;
};
